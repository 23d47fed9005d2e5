#pragma once

// Peaks of magnitude spectra, for the measurements of the tests and of the
// console host: a sound's fundamental from its spectrum.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tessaly::spectrum
{
// The magnitudes with each bin's power averaged over the bins within `cents`
// of it either way: a partial spread by detuning, noise or grains becomes one
// hump whose top lies at its centre.
inline std::vector<double> smoothedOverCents(const std::vector<double>& m, double cents)
{
    std::vector<double> sums(m.size() + 1, 0.0);
    for (size_t k = 0; k < m.size(); ++k)
        sums[k + 1] = sums[k] + m[k] * m[k];
    const double ratio = std::pow(2.0, cents / 1200.0);
    std::vector<double> out(m.size());
    for (size_t k = 0; k < m.size(); ++k)
    {
        const auto low = static_cast<size_t>(std::floor(static_cast<double>(k) / ratio));
        const auto high =
            std::min(m.size() - 1, static_cast<size_t>(std::ceil(static_cast<double>(k) * ratio)));
        out[k] = std::sqrt((sums[high + 1] - sums[low]) / static_cast<double>(high + 1 - low)) + 1e-30;
    }
    return out;
}

// The fundamental of a pitched sound whose partials lie above it: the lowest
// peak between two frequencies that comes within rangeDb of the strongest
// there, followed up its hump (to any louder peak within a semitone above,
// again and again), refined as peakBetween refines. 0 when the band holds no
// peak.
inline double lowestStrongPeak(const std::vector<double>& m, double binHz, double low, double high,
                               double rangeDb)
{
    const size_t first = std::max<size_t>(1, static_cast<size_t>(low / binHz));
    const size_t last = std::min(m.size() - 1, static_cast<size_t>(high / binHz));
    double strongest = 0.0;
    for (size_t k = first; k < last; ++k)
        strongest = std::max(strongest, m[k]);
    const double floor = strongest * std::pow(10.0, -rangeDb / 20.0);
    for (size_t k = first; k < last; ++k)
        if (m[k] > floor && m[k] > m[k - 1] && m[k] >= m[k + 1])
        {
            size_t peak = k;
            for (bool climbed = true; climbed;)
            {
                climbed = false;
                const auto end = std::min(
                    last - 1, static_cast<size_t>(static_cast<double>(peak) * std::pow(2.0, 1.0 / 12.0)));
                for (size_t j = peak + 1; j <= end; ++j)
                    if (m[j] > m[peak])
                    {
                        peak = j;
                        climbed = true;
                    }
            }
            const double a = std::log(m[peak - 1]), b = std::log(m[peak]), c = std::log(m[peak + 1]);
            return (static_cast<double>(peak) + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
        }
    return 0.0;
}
} // namespace tessaly::spectrum
