#pragma once

#include <cmath>

// How a voice hands its filters their cutoff: in hertz, or, while the cutoff
// parameter's active range is above 0, as semitones from the note that the
// voice took when its note started.
namespace QXVVoiceFilterCutoff
{
constexpr bool isRelative(int activeMapping) noexcept
{
    return activeMapping > 0;
}

// 440 x 2^((note + offset - 69) / 12) for a relative cutoff, else the cutoff itself.
inline float hertz(float cutoff, bool relative, int noteAtStart) noexcept
{
    if (!relative)
        return cutoff;
    return 440.0f * std::exp2((static_cast<float>(noteAtStart) + cutoff - 69.0f) / 12.0f);
}
} // namespace QXVVoiceFilterCutoff
