/*
 * Maps proportions to values and back along exponential curves. Both directions of a curve build
 * the same Decades from the captured count and pick their formula by the same test on the range,
 * so a change to one formula or test needs its counterpart in the other.
 */
#include "QXVParameterCurves.h"

#include <cmath>

namespace
{
// Both comparisons are false for NaN, so it ends at 0; an empty range, where 0 / 0 arises, relies
// on this.
float limitProportion(float p) noexcept
{
    return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f; // no number gives 0
}

struct Decades
{
    // The declaration order matters, as span is computed from base. A count of 3 gives 1000 and
    // 999; a count of 0 would make span 0, and the curves divide by it.
    float d, base, span; // d, B = 10^d, K = B - 1

    explicit Decades(float decades) noexcept : d(decades), base(std::pow(10.0f, decades)), span(base - 1.0f)
    {
    }
};
} // namespace

QXVRemapFunction QXVParameterCustomCurve_Hz::from0to1() const
{
    return [d = decades](double startIn, double endIn, double proportion)
    {
        const Decades c(d);
        const auto s = static_cast<float>(startIn);
        const auto e = static_cast<float>(endIn);
        const auto p = static_cast<float>(proportion);
        float value = 0.0f;
        // On -100..100 with 3 decades, 0.75 gives 100 x (1000^0.5 - 1) / 999, about 3.07, and 0.25
        // gives the same below zero.
        if (e > 0.0f && s < 0.0f)
            value = p > 0.5f ? e * (std::pow(c.base, 2.0f * p - 1.0f) - 1.0f) / c.span
                             : s * (std::pow(c.base, 1.0f - 2.0f * p) - 1.0f) / c.span;
        else if (s >= 0.0f)
            value = s + (e - s) * (std::pow(c.base, p) - 1.0f) / c.span;
        return static_cast<double>(value);
    };
}

QXVRemapFunction QXVParameterCustomCurve_Hz::to0to1() const
{
    return [d = decades](double startIn, double endIn, double valueIn)
    {
        const Decades c(d);
        const auto s = static_cast<float>(startIn);
        const auto e = static_cast<float>(endIn);
        const auto v = static_cast<float>(valueIn);
        float proportion = 0.0f;
        if (e > 0.0f && s < 0.0f)
        {
            // Dividing by the end on the value's own side keeps the logarithm's argument at 1 or
            // more; the sign then picks the half.
            const float r =
                v >= 0.0f ? std::log10(v / e * c.span + 1.0f) : -std::log10(v / s * c.span + 1.0f);
            proportion = 0.5f + 0.5f * r / c.d;
        }
        else if (s >= 0.0f)
        {
            proportion = std::log10((v - s) / (e - s) * c.span + 1.0f) / c.d;
        }
        return static_cast<double>(limitProportion(proportion));
    };
}

QXVRemapFunction QXVParameterCustomCurve_TimeInverted::from0to1() const
{
    return [d = decades](double startIn, double endIn, double proportion)
    {
        const Decades c(d);
        const auto s = static_cast<float>(startIn);
        const auto e = static_cast<float>(endIn);
        const auto p = static_cast<float>(proportion);
        // The reciprocal form would divide by a start of 0, hence the second formula. On 0.01..1
        // with 3 decades, 0.5 gives 1 / (1 + 99 x 0.0307), about 0.25.
        float value;
        if (s != 0.0f)
            value = 1.0f / (1.0f / e + (1.0f / s - 1.0f / e) * (std::pow(c.base, p) - 1.0f) / c.span);
        else
            value = e * (std::pow(c.base, 1.0f - p) - 1.0f) / c.span;
        return static_cast<double>(value);
    };
}

QXVRemapFunction QXVParameterCustomCurve_TimeInverted::to0to1() const
{
    return [d = decades](double startIn, double endIn, double valueIn)
    {
        const Decades c(d);
        const auto s = static_cast<float>(startIn);
        const auto e = static_cast<float>(endIn);
        const auto v = static_cast<float>(valueIn);
        float proportion;
        if (s != 0.0f)
            proportion = std::log10(((1.0f / v - 1.0f / e) / (1.0f / s - 1.0f / e)) * c.span + 1.0f) / c.d;
        else
            proportion = 1.0f - std::log(c.span * v / e + 1.0f) / std::log(c.base);
        return static_cast<double>(limitProportion(proportion));
    };
}
