#pragma once

#include "support/SpectrumMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The family of a distortion's sound, told from what it does to a sine and
// nothing of the code's numbers. Noise differs between two runs of the same
// input from cleared states. A sample-rate reduction holds and resamples: its
// output is no function of the input, so samples of nearly the same input
// value lie far apart all over. A bit-depth reduction is a function of the
// input with a few steps. A wavefold is a continuous function that turns back
// down while the input still rises. A waveshaper is a continuous function
// that rises with the input, its harmonics falling off (little above the 54th).
namespace tessaly::test::distortion_sound
{
enum class Family
{
    waveshape,
    wavefold,
    noise,
    bitDepth,
    sampleRate,
    unclear
};

// The family names of the distortion's type menu.
inline std::string nameOf(Family family)
{
    switch (family)
    {
    case Family::waveshape:
        return "Waveshape";
    case Family::wavefold:
        return "Wavefold";
    case Family::noise:
        return "Noise";
    case Family::bitDepth:
        return "Bit Depth";
    case Family::sampleRate:
        return "Sample Rate";
    default:
        return "unclear";
    }
}

struct Reading
{
    double repeatDifference = 0.0;  // rms of the two runs' difference over the first run's rms
    int jumps = 0;                  // input-order neighbours more than 5 % of the peak apart
    double jumpShare = 0.0;         // jumps over the neighbour pairs looked at
    double turnBack = 0.0;          // deepest fall below the running top as the input rises, over the peak
    double highShareDecibels = 0.0; // energy above the 54th harmonic over all of it
};

inline std::string describe(const Reading& r)
{
    return "repeat difference " + std::to_string(r.repeatDifference) + ", jumps " + std::to_string(r.jumps) +
           " (" + std::to_string(100.0 * r.jumpShare) + " %), turn back " + std::to_string(r.turnBack) +
           ", above the 54th harmonic " + std::to_string(r.highShareDecibels) + " dB";
}

// `input`: a sine of `cycles` whole or partial periods; `first` and `second`:
// the output of two runs of it. Neighbours in input order are looked at on
// the positive half, above 5 % of the input's peak.
inline Reading read(const std::vector<float>& input, const std::vector<float>& first,
                    const std::vector<float>& second, double cycles)
{
    Reading r;
    const size_t n = std::min({input.size(), first.size(), second.size()});
    double energy = 0.0, difference = 0.0, peak = 0.0, inputPeak = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        energy += static_cast<double>(first[i]) * first[i];
        difference += std::pow(static_cast<double>(first[i]) - second[i], 2.0);
        peak = std::max(peak, static_cast<double>(std::abs(first[i])));
        inputPeak = std::max(inputPeak, static_cast<double>(std::abs(input[i])));
    }
    if (energy <= 0.0 || peak <= 0.0)
        return r;
    r.repeatDifference = std::sqrt(difference / energy);

    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i)
        if (input[i] > 0.05 * inputPeak)
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return input[a] < input[b]; });
    double top = first[order.empty() ? 0 : order.front()];
    for (size_t k = 1; k < order.size(); ++k)
    {
        const double y = first[order[k]];
        if (std::abs(y - first[order[k - 1]]) > 0.05 * peak)
            ++r.jumps;
        top = std::max(top, y);
        r.turnBack = std::max(r.turnBack, (top - y) / peak);
    }
    r.jumpShare =
        order.size() > 1 ? static_cast<double>(r.jumps) / static_cast<double>(order.size() - 1) : 0.0;

    const auto m = spectrum::magnitudes(
        std::vector<double>(first.begin(), first.begin() + static_cast<long>(n)), true, 1);
    double high = 0.0, all = 0.0;
    for (size_t k = 0; k < m.size(); ++k)
    {
        all += m[k] * m[k];
        if (static_cast<double>(k) > 54.5 * cycles)
            high += m[k] * m[k];
    }
    r.highShareDecibels = 10.0 * std::log10(high / all + 1e-30);
    return r;
}

inline Family familyOf(const Reading& r)
{
    if (r.repeatDifference > 1e-3)
        return Family::noise;
    if (r.jumpShare > 0.01)
        return Family::sampleRate;
    if (r.jumps >= 2)
        return Family::bitDepth;
    if (r.turnBack > 0.5)
        return Family::wavefold;
    if (r.turnBack < 0.1 && r.highShareDecibels < -60.0)
        return Family::waveshape;
    return Family::unclear;
}
} // namespace tessaly::test::distortion_sound
