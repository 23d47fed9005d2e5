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

// The middle of the hump about `hz`: the power-weighted mean frequency of the
// band either way of it, the band moved onto that mean until it stays. The
// band reaches `cents` or `lobeHz` (half the window's main lobe), whichever is
// wider, so that it holds a lone partial's whole lobe; the bins at its edges
// count by the part of them inside it. A partial gives its frequency; two
// copies detuned either way, or a partial a chorus spreads, the middle of
// their power.
inline double humpCentre(const std::vector<double>& m, double binHz, double hz, double cents, double lobeHz)
{
    if (m.size() < 3 || !(hz > 0.0) || !(binHz > 0.0))
        return 0.0;
    const double spread = std::pow(2.0, cents / 1200.0);
    const double half = std::max(lobeHz, 0.5 * hz * (spread - 1.0 / spread)) / binHz;
    const double top = static_cast<double>(m.size() - 1);
    double centre = hz / binHz;
    for (int step = 0; step < 200; ++step)
    {
        const double low = std::max(0.0, centre - half), high = std::min(top, centre + half);
        double power = 0.0, moment = 0.0;
        for (auto k = static_cast<size_t>(std::floor(low)); k <= static_cast<size_t>(std::ceil(high)); ++k)
        {
            const double bin = static_cast<double>(k);
            const double inside = std::min(high, bin + 0.5) - std::max(low, bin - 0.5);
            if (inside <= 0.0)
                continue;
            const double p = m[k] * m[k] * std::min(1.0, inside);
            power += p;
            moment += p * bin;
        }
        if (!(power > 0.0))
            break;
        const double next = moment / power;
        const bool settled = std::abs(next - centre) < 1.0e-6;
        centre = next;
        if (settled)
            break;
    }
    return centre * binHz;
}

// The fundamental of a pitched sound from its magnitude spectrum: the hump
// lowestStrongPeak finds in the spectrum smoothed over a quarter tone (so that
// a partial spread by detuning, noise or grains counts as one), its middle
// taken in the spectrum itself by humpCentre. The smoothed spectrum's top
// alone can lie a quarter tone off: where the smoothing band is wider than a
// partial's lobe, its top is flat. lobeHz is half the analysis window's main
// lobe. 0 when the band holds no peak.
//
// The partials at two, four and eight times the fundamental then read it more
// finely: a hump as wide in hertz (a grain's lobe, a short note's) is that
// many times narrower in cents there, and the other notes of an equal-tempered
// chord put none of their partials near them (a fifth's second partial lies 2
// cents off the root's third, a major third's fourth 14 cents off its fifth).
// Each one that is there (its power within 20 dB of the strongest of them, its
// middle within a quarter tone of its place) counts by its power and the
// square of its number.
inline double fundamentalOfSpectrum(const std::vector<double>& m, double binHz, double low, double high,
                                    double rangeDb, double lobeHz)
{
    constexpr double quarterTone = 25.0;
    const double hump = lowestStrongPeak(smoothedOverCents(m, quarterTone), binHz, low, high, rangeDb);
    if (!(hump > 0.0))
        return 0.0;
    const double fundamental = humpCentre(m, binHz, hump, quarterTone, lobeHz);
    const double spread = std::pow(2.0, quarterTone / 1200.0);
    struct Partial
    {
        double number, cents, power;
    };
    std::vector<Partial> partials;
    double strongest = 0.0;
    for (double number : {1.0, 2.0, 4.0, 8.0})
    {
        const double place = number * fundamental;
        if (place * spread >= binHz * static_cast<double>(m.size() - 1))
            break;
        const double centre = number == 1.0 ? fundamental : humpCentre(m, binHz, place, quarterTone, lobeHz);
        double power = 0.0;
        const auto last = std::min(m.size() - 1, static_cast<size_t>(centre * spread / binHz));
        for (auto k = static_cast<size_t>(centre / spread / binHz); k <= last; ++k)
            power += m[k] * m[k];
        partials.push_back({number, 1200.0 * std::log2(centre / place), power});
        strongest = std::max(strongest, power);
    }
    double weight = 0.0, cents = 0.0;
    for (const auto& partial : partials)
        if (partial.power >= 0.01 * strongest && std::abs(partial.cents) <= quarterTone)
        {
            const double w = partial.power * partial.number * partial.number;
            weight += w;
            cents += w * partial.cents;
        }
    return weight > 0.0 ? fundamental * std::pow(2.0, cents / weight / 1200.0) : fundamental;
}
} // namespace tessaly::spectrum
