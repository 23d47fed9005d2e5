/*
 * Computes p-values by reducing each test to a tail of a standard distribution, which the
 * incomplete beta, incomplete gamma or complementary error function then supplies. The t, variance
 * and Grubbs tests work from means and variances, and Levene's test feeds absolute deviations into
 * the t test. Degenerate input, such as zero variance or too few values, is mostly settled before
 * the special functions are called, because their arguments would otherwise be undefined.
 */
#include "QXVHypothesisTests.h"

#include "dsp/kit/math/QXVSpecialFunctions.h"
#include "dsp/kit/math/QXVStatistics.h"
#include "dsp/kit/vectors/QXVKitSums.h"
#include "dsp/kit/vectors/QXVReductions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr float overflowGuard = 28963.094f;
constexpr float rootHalf = 0.70710677f;

float notANumber() noexcept
{
    return std::numeric_limits<float>::quiet_NaN();
}

// A special function's -1 (domain error, no convergence) becomes NaN.
float checked(float p) noexcept
{
    // NaN fails the comparison and so passes through unchanged.
    return p < 0.0f ? notANumber() : p;
}

// P(T > t) for Student's t with nu degrees of freedom (capped at 1e6).
float studentUpperTail(float t, float nu) noexcept
{
    if (std::isnan(t) || std::isnan(nu))
        return notANumber();
    nu = std::min(nu, 1.0e6f);
    // An infinite t would make the quotient below infinity over infinity, so its tail is given
    // directly.
    if (std::isinf(t))
        return t > 0.0f ? 0.0f : 1.0f;
    // This maps t to (0, 1), with t = 0 at 0.5, where the symmetric beta function gives a tail of
    // 0.5. For t = 1 and nu = 1, x is about 0.146 and the tail is 0.25.
    const float x = 0.5f - 0.5f * t / std::sqrt(t * t + nu);
    return checked(betaIncomplete(x, 0.5f * nu, 0.5f * nu));
}

// Doubles a one-sided tail and folds values above 1 back as 2 - p.
float twoSided(float p) noexcept
{
    // A tail of 0.8 becomes 1.6 and then 0.4, the same as doubling the opposite tail of 0.2.
    const float doubled = 2.0f * p;
    return doubled > 1.0f ? 2.0f - doubled : doubled;
}
} // namespace

std::pair<float, float> testStudentT(float mu0, int n1, float mean1, float variance1, bool oneSided, int n2,
                                     float mean2, float variance2, float* tOut) noexcept
{
    const float m = static_cast<float>(std::max(n1, 2));
    float nu, u, t;
    if (n2 < 1)
    {
        // The effect size u is the mean difference in standard deviations, and t scales it by the
        // sample size. With n1 = 16, a difference of 1 and a variance of 4, u is 0.5 and t is 2 on
        // 15 degrees of freedom. The variance floor keeps the division defined for constant
        // samples.
        nu = m - 1.0f;
        u = (mean1 - mu0) / std::sqrt(std::max(variance1, smallestNormal));
        t = std::sqrt(m) * u;
    }
    else
    {
        const float v = static_cast<float>(std::max(n2, 2));
        const float w = m + v;
        nu = w - 2.0f;
        // This is the reciprocal of the pooled variance, hence the multiplication by its root
        // below. Two samples of 8 give t = sqrt(64 / 16) u = 2u.
        const float pooled = nu / ((m - 1.0f) * std::max(variance1, smallestNormal) +
                                   (v - 1.0f) * std::max(variance2, smallestNormal));
        u = (mean1 - mean2 - mu0) * std::sqrt(pooled);
        t = std::sqrt(m * v / w) * u;
    }
    if (tOut != nullptr)
        *tOut = t;
    nu = std::min(nu, 1.0e6f);
    float p;
    // A t this large against nu gets its limiting p-value directly, which also keeps t * t finite
    // in studentUpperTail. A NaN t fails the comparison and reaches that function, which returns
    // NaN.
    if (oneSided)
        p = std::abs(t) >= overflowGuard * nu ? (t > 0.0f ? 0.0f : 1.0f) : studentUpperTail(t, nu);
    else
        p = std::abs(t) >= overflowGuard * nu ? 0.0f : 2.0f * studentUpperTail(std::abs(t), nu);
    return {p, u};
}

float testVariance(float variance1, int n1, float variance2, int n2, bool oneSided) noexcept
{
    const float df1 = static_cast<float>(std::max(n1, 2) - 1);
    if (n2 <= 0)
    {
        // With a reference variance of practically zero the ratio is undefined: a sample without
        // spread agrees with it (0.5 or 1), and any larger spread contradicts it (0).
        if (variance2 < smallestNormal)
        {
            const bool zero = variance1 < smallestNormal;
            return oneSided ? (zero ? 0.5f : 0.0f) : (zero ? 1.0f : 0.0f);
        }
        // x is half the chi-square statistic, the form the lower incomplete gamma function takes.
        const float x = df1 * variance1 / (2.0f * variance2);
        const float g = checked(gammaIncompleteLower(0.5f * df1, x));
        return oneSided ? 1.0f - g : twoSided(g);
    }
    const float df2 = static_cast<float>(std::max(n2, 2) - 1);
    if (variance1 < smallestNormal && variance2 < smallestNormal)
        return oneSided ? 0.5f : 1.0f;
    const float s1 = variance1 * df1, s2 = variance2 * df2;
    // This is the probability of an F value above variance1 / variance2. With variances 3 and 1
    // from three values each, the argument is 2 / (6 + 2) = 0.25 and the tail is 0.25.
    const float upper = checked(betaIncomplete(s2 / (s1 + s2), 0.5f * df2, 0.5f * df1));
    if (oneSided)
        return upper;
    // The two-sided test starts from the tail on the side of the larger variance. With unequal
    // degrees of freedom that tail can still exceed 0.5, which twoSided folds back.
    const float tail =
        variance1 > variance2 ? upper : checked(betaIncomplete(s1 / (s1 + s2), 0.5f * df1, 0.5f * df2));
    return twoSided(tail);
}

float testLevene(const float* first, int n1, const float* second, int n2, bool oneSided, bool median)
{
    if (n1 <= 0 || n2 <= 0 || first == nullptr || second == nullptr)
        return notANumber();
    // Works on a copy, so the caller's samples stay unchanged. Around the median, {1, 2, 6}
    // becomes {1, 0, 4}.
    const auto deviations = [median](const float* x, int n)
    {
        const float centre = median ? statMedian(x, n) : statMean(x, n);
        std::vector<float> d(x, x + n);
        for (auto& v : d)
            v = std::abs(v - centre);
        return d;
    };
    const auto a = deviations(first, n1), b = deviations(second, n2);
    return testStudentT(0.0f, n1, statMean(a.data(), n1), statVariance(a.data(), n1), oneSided, n2,
                        statMean(b.data(), n2), statVariance(b.data(), n2))
        .first;
}

std::pair<float, float> testChiSquare(const float* observed, float* expected, int count, int constraints,
                                      bool continuity) noexcept
{
    if (count < 1)
        return {1.0f, 0.0f};
    const auto so =
        static_cast<float>(kitsum::blockedTotal<16>(count, [observed](int i) { return observed[i]; }));
    const auto se =
        static_cast<float>(kitsum::blockedTotal<16>(count, [expected](int i) { return expected[i]; }));
    // The totals must agree before the terms are summed. Observed {10, 20, 30} against expected
    // {1, 1, 1} rescales the latter to 20 each, so chi is 5 + 0 + 5 = 10. Each term divides by its
    // expected value, which must therefore not be zero.
    const float rescale = so / se;
    float chi = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        expected[i] *= rescale;
        const float d = continuity ? std::abs(expected[i] - observed[i]) - 0.5f : expected[i] - observed[i];
        chi += d * d / expected[i];
    }
    int nu = count - constraints;
    if (nu < 2)
        nu = 1;
    const float g = checked(gammaIncompleteLower(0.5f * static_cast<float>(nu), 0.5f * chi));
    return {1.0f - g, chi};
}

float testBinomial(float probability, int k, int n, bool oneSided) noexcept
{
    if (k > n)
        return 0.0f;
    const float p = probability;
    // The chance of k or more successes equals this beta function. It needs a positive k, and the
    // chance of 0 or more is 1 anyway.
    if (oneSided)
        return k > 0 ? checked(betaIncomplete(p, static_cast<float>(k), static_cast<float>(n - k + 1)))
                     : 1.0f;
    float tail;
    // The tail on k's side of the expected count n p is doubled and capped at 1. For p = 0.5, n =
    // 4 and k = 3 the upper tail is 5/16, giving 0.625.
    if (static_cast<float>(k) > static_cast<float>(n) * p)
        tail = checked(betaIncomplete(p, static_cast<float>(k), static_cast<float>(n - k + 1)));
    else
    {
        // The lower tail up to n covers every outcome, and n - k = 0 would be no valid beta
        // parameter.
        if (k == n)
            return 1.0f;
        tail = checked(betaIncomplete(1.0f - p, static_cast<float>(n - k), static_cast<float>(k + 1)));
    }
    return 2.0f * tail > 1.0f ? 1.0f : 2.0f * tail;
}

float testGrubbs(const float* values, int count, int* index, const float* statistics) noexcept
{
    if (count <= 0 || values == nullptr)
    {
        if (index != nullptr)
            *index = 0;
        return 0.0f;
    }
    const float mean = statistics != nullptr ? statistics[0] : statMean(values, count);
    const float variance = statistics != nullptr ? statistics[1] : statVariance(values, count);
    const int d = vectorFarthestIndex(values, mean, count);
    // Written before the size check, so one or two values still report an index although their
    // p-value is 0.
    if (index != nullptr)
        *index = d;
    if (count < 3)
        return 0.0f;
    const float n = static_cast<float>(count);
    const float delta = values[d] - mean;
    const float denominator = variance * (n - 1.0f) * (n - 1.0f) - n * delta * delta;
    float t2;
    // Tested first because equal values also make the denominator 0, which would otherwise count
    // as an infinite t. Here p becomes 2n times 0.5 and is clamped to 1.
    if (delta == 0.0f)
        t2 = 0.0f;
    else if (!(denominator > 0.0f))
        t2 = std::numeric_limits<float>::infinity();
    else
        t2 = (n - 2.0f) * n * delta * delta / denominator;
    // The factor 2n accounts for both directions and for having picked the farthest of n values,
    // so the product can exceed 1 and needs the clamp.
    const float p = 2.0f * n * studentUpperTail(std::sqrt(t2), std::min(n - 2.0f, 1.0e6f));
    if (std::isnan(p))
        return p;
    return std::clamp(p, 0.0f, 1.0f);
}

float normalCdf(float x, float mean, float sd) noexcept
{
    if (!(sd > 0.0f))
        return x > mean ? 1.0f : x < mean ? 0.0f : 0.5f;
    return 0.5f * errorFunctionComplement((mean - x) * rootHalf / sd);
}

float normalCdfUpper(float x, float mean, float sd) noexcept
{
    if (!(sd > 0.0f))
        return x > mean ? 0.0f : x < mean ? 1.0f : 0.5f;
    // Computed directly and not as 1 minus normalCdf: six deviations above the mean the tail is
    // near 1e-9, which a float subtraction from 1 would lose.
    return 0.5f * errorFunctionComplement((x - mean) * rootHalf / sd);
}

std::pair<float, float> normalConfidenceInterval(float mean, float standardError, float level) noexcept
{
    // Splits the remaining probability between both ends: a level of 0.95 asks for the 0.975
    // quantile, about 1.96.
    const float z = normalQuantile((level + 1.0f) * 0.5f);
    return {mean - z * standardError, mean + z * standardError};
}
