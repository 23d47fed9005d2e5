/*
 * Fills two parallel lists of step and gate lengths in one pass, so a reader never needs more than
 * an index. Pattern 0 takes its own branch and yields a long and a short step; the other patterns
 * multiply the base step by a factor list, fixed or computed by buildExponential. Both routes pass
 * through the sample limiters, which keep the casts to 32 bits in range. The count is written
 * last, and entries beyond it keep stale values.
 */
#include "QXVArpRhythm.h"

#include <algorithm>
#include <cmath>

namespace
{
// The thirds are rounded to single precision before widening, so 2/3 + 1/3 exceeds 1 by about
// 3e-8.
constexpr double third = static_cast<double>(1.0f / 3.0f);
constexpr double twoThirds = static_cast<double>(2.0f / 3.0f);
constexpr double fourThirds = static_cast<double>(4.0f / 3.0f);

// Slots past count are zero. Reading one as a factor would give a step of one sample, so loops
// must stop at count.
struct FactorList
{
    double factors[8];
    int count;
};
// Patterns 1..24.
constexpr FactorList fixedPatterns[] = {
    {{1, 1, 2}, 3},
    {{1, 3}, 2},
    {{1, 0.5, 0.5, 2}, 4},
    {{1, 1, 1.5, 0.5}, 4},
    {{0.5, 1, 0.5, 1, 1}, 5},
    {{1, 0.5, 0.5, 1, 1}, 5},
    {{1.5, 1.5, 1}, 3},
    {{1.5, 1.5, 2, 1, 2}, 5},
    {{1.5, 2, 1.5, 1, 2}, 5},
    {{1, 2, 1.5, 2, 1.5}, 5},
    {{1, 1.5, 1, 2, 1, 1.5}, 6},
    {{1.5, 1.5, 1.5, 1.5, 1, 1}, 6},
    {{1.5, 0.5, 1, 1}, 4},
    {{1, twoThirds, third}, 3},
    {{fourThirds, fourThirds, third, 1}, 4},
    {{fourThirds, twoThirds}, 2},
    {{twoThirds, third, twoThirds, third, 2}, 5},
    {{twoThirds, twoThirds, twoThirds, 2}, 4},
    {{1, twoThirds, fourThirds}, 3},
    {{1, 2, 0.5, 1, 1.5, 3}, 6},
    {{1, 2, 1, 4, 1, 2, 3, 2}, 8},
    {{2, 1, 2, 1, 1.5, 0.5}, 6},
    {{1, 2, 1, 0.75, 0.75, 2.5}, 6},
    {{1, 0.5, 0.5, 0.5, 0.5, 1.5, 0.5, 3}, 8},
};

// A sample count limited to 1..2^30 (NaN gives 1).
std::int32_t stepSamples(double samples) noexcept
{
    // The negated test also catches NaN, which fails every comparison.
    if (!(samples >= 1.0))
        return 1;
    return static_cast<std::int32_t>(std::min(samples, static_cast<double>(QXVArpRhythm::longestStep)));
}

// A gate limited to 0..2^30 (NaN gives 0).
std::int32_t gateSamples(float samples) noexcept
{
    if (!(samples > 0.0f))
        return 0;
    return static_cast<std::int32_t>(std::min(samples, static_cast<float>(QXVArpRhythm::longestStep)));
}
} // namespace

void QXVArpRhythm::buildExponential(int pattern, float curve) noexcept
{
    // expBuilt starts at 0, so the first call always computes; later calls with the same pattern
    // and curve reuse the factors.
    if (pattern == expPattern && expBuilt == expCount && curve == expCurve)
        return;
    const double c = static_cast<double>(curve) * 3.0;
    double sum = 0.0;
    for (int i = 0; i < maxSteps; ++i)
    {
        double exponent = 0.0;
        // Patterns 25 and 26 run over all 16 steps; 27 and 28 climb over steps 0..7 and mirror
        // back over 8..15. With curve 1, c is 3, so pattern 26 goes from 2^0 to 2^3 and its last
        // step is 8 times its first.
        if (pattern <= 26)
            exponent = c * i / 15.0;
        else
            exponent = i < 8 ? c * i / 7.0 : c * (1.0 - (i - 8) / 7.0);
        const double rising = std::exp2(exponent);
        const double f = (pattern == 25 || pattern == 27) ? 1.0 / rising : rising;
        expFactors[static_cast<size_t>(i)] = f;
        sum += f;
    }
    // Dividing by the mean makes the 16 factors sum to 16, so the curve changes the shape of the
    // cycle but not its length, apart from rounding to samples.
    const double mean = sum / maxSteps;
    if (mean > 0.0)
        for (auto& f : expFactors)
            f /= mean;
    expPattern = pattern;
    expCurve = curve;
    expBuilt = maxSteps;
    ++expBuilds;
}

void QXVArpRhythm::build(float stepSeconds, double sampleRate, float noteLength, int patternMode, float swing,
                         float curve, int start) noexcept
{
    const int pattern = std::clamp(patternMode, 0, lastPattern);
    swing = std::isfinite(swing) ? swing : 0.0f;
    curve = std::isfinite(curve) ? std::clamp(curve, -10.0f, 10.0f) : 1.0f;
    if (!std::isfinite(noteLength))
        noteLength = 0.0f;

    if (pattern == 0)
    {
        const std::int32_t L = stepSamples(std::round(static_cast<float>(sampleRate) * stepSeconds));
        // A note length above 1 overlaps the next step; exactly 1 leaves one sample between notes.
        std::int32_t g = gateSamples(std::trunc(noteLength * static_cast<float>(L)));
        if (g == L)
            g = L - 1;
        // Beyond a swing of 3 the short step stays at one sample and the long one grows on.
        const float s = swing / 3.0f;
        // The same share is added to one step and taken from the other, so the pair keeps its
        // total. With L = 6000, g = 3000 and swing 0.75, s is 0.25: the steps become 7500 and
        // 4500, the gates 3750 and 2250.
        const float d = std::trunc(static_cast<float>(L) * s);
        const float e = std::trunc(static_cast<float>(g) * s);
        const std::int32_t lengths[2] = {stepSamples(static_cast<double>(L) + static_cast<double>(d)),
                                         stepSamples(static_cast<double>(L) - static_cast<double>(d))};
        const auto gate = [](double samples)
        { return static_cast<std::int32_t>(std::clamp(samples, 0.0, static_cast<double>(longestStep))); };
        const std::int32_t gates[2] = {gate(static_cast<double>(g) + static_cast<double>(e)),
                                       gate(static_cast<double>(g) - static_cast<double>(e))};
        for (size_t i = 0; i < 2; ++i)
        {
            stepLengths[i] = lengths[i];
            gateLengths[i] = gates[i];
            // Truncation can make them meet again: L = 6000, g = 5999 and s = 0.25 give a short
            // step of 6000 - 1500 and a gate of 5999 - 1499, both 4500. A step is at least 1, so
            // the gate stays at 0 or above.
            if (gateLengths[i] == lengths[i])
                --gateLengths[i];
        }
        count = 2;
        return;
    }

    const double* factors = nullptr;
    int n = 0;
    if (pattern <= 24)
    {
        factors = fixedPatterns[pattern - 1].factors;
        n = fixedPatterns[pattern - 1].count;
    }
    else
    {
        buildExponential(pattern, curve);
        factors = expFactors.data();
        n = maxSteps;
    }
    for (int i = 0; i < n; ++i)
    {
        // The 64-bit sum cannot overflow, and the second modulo brings negative starts into range:
        // n = 3, start = -1 and i = 0 give factor 2, the last.
        const auto k = static_cast<int>(((std::int64_t{i} + start) % n + n) % n);
        const std::int32_t step =
            stepSamples(std::round(static_cast<double>(stepSeconds) * factors[k] * sampleRate));
        stepLengths[static_cast<size_t>(i)] = step;
        gateLengths[static_cast<size_t>(i)] = gateSamples(std::trunc(static_cast<float>(step) * noteLength));
    }
    count = n;
}
