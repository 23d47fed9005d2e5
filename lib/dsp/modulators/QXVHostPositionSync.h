#pragma once

#include <algorithm>
#include <cmath>

// Phases that follow the host's position: a cycle of `period` samples placed
// so that position 0 starts one.
namespace QXVHostPositionSync
{
inline constexpr double maxPhase = 0.9999999999999998;

// fmod(position, period) / period; 0 where that is not finite (a frequency of 0).
inline double cyclesInto(double position, double period) noexcept
{
    const double q = std::fmod(position, period) / period;
    return std::isfinite(q) ? q : 0.0;
}

// A looping LFO's phase: the fractional part of cyclesInto, limited to [0, maxPhase].
// A one-shot LFO whose position is a whole, non-zero number of periods stands at its end, 1.
inline double lfoPhase(double position, double period, bool oneShot) noexcept
{
    const double q = cyclesInto(position, period);
    const double fraction = q - std::floor(q);
    if (oneShot)
    {
        const bool wholeCycles = std::isfinite(period) && std::fmod(position, period) == 0.0;
        return (wholeCycles && position != 0.0) ? 1.0 : fraction;
    }
    return std::clamp(fraction, 0.0, maxPhase);
}
} // namespace QXVHostPositionSync
