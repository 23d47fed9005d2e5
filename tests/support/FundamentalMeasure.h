#pragma once

// The fundamental of a take as the factory pitch checks measure it (the rule
// of SpectrumPeaks.h, the console host's factory-pitch mode measures alike):
// the power average of half-overlapping Blackman-Harris frames of 16384
// samples, each padded four times.

#include "SpectrumMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tessaly::test::spectrum
{
inline constexpr size_t pitchFrame = 16384;

// Magnitudes of the power average of half-overlapping Blackman-Harris frames of
// `frame` samples, each padded four times.
inline std::vector<double> averagedSpectrum(const std::vector<float>& signal, size_t frame)
{
    std::vector<double> power;
    int frames = 0;
    for (size_t start = 0; start + frame <= signal.size(); start += frame / 2, ++frames)
    {
        const std::vector<double> part(signal.begin() + static_cast<long>(start),
                                       signal.begin() + static_cast<long>(start + frame));
        const auto m = magnitudes(part, true, 4);
        power.resize(m.size(), 0.0);
        for (size_t k = 0; k < m.size(); ++k)
            power[k] += m[k] * m[k];
    }
    for (auto& p : power)
        p = std::sqrt(p / std::max(1, frames)) + 1e-30;
    return power;
}

// The fundamental of a take at `rate`, looked for from an octave and a
// semitone below where it is expected (so that a sound an octave or more too
// low shows its own low partials, and nothing far below counts) up to 8 kHz.
// The Blackman-Harris lobe reaches four bins of the frame either way. 0 when
// no partial is found.
inline double fundamentalOf(const std::vector<float>& signal, double rate, double expectedHz,
                            double rangeDb = 15.0)
{
    const auto frame = static_cast<double>(pitchFrame);
    return fundamentalOfSpectrum(averagedSpectrum(signal, pitchFrame), rate / (4.0 * frame),
                                 expectedHz * std::pow(2.0, -13.0 / 12.0), 8000.0, rangeDb,
                                 4.0 * rate / frame);
}
} // namespace tessaly::test::spectrum
