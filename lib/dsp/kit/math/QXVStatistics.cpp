/*
 * Computes statistics over caller-owned float arrays, mostly in one or two passes that accumulate
 * in double and round to float at the end. Moments are taken around a mean already rounded to
 * float, so the order of summation affects the last bits of every later step. Rank-based routines
 * work on copies through selectRank, whose partial ordering medianOfCopy and statPercentile depend
 * on. Weighted routines fall back to their plain versions when the weights give no usable divisor.
 * Only statHistogram, statQuantilePairs and statRobustOutlierScores write to caller arrays.
 */
#include "QXVStatistics.h"

#include "dsp/kit/math/QXVSpecialFunctions.h"
#include "dsp/kit/vectors/QXVKitSums.h"
#include "dsp/kit/vectors/QXVReductions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr double smallestNormalDouble = 1.1754943508222875e-38;

float notANumber() noexcept
{
    return std::numeric_limits<float>::quiet_NaN();
}

// Orders NaN above every number, so that sorting any data is well defined.
bool ascending(float a, float b) noexcept
{
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// Sums of four-term float partial sums added to a double total.
template <typename Term> double fourAtATime(int count, Term term) noexcept
{
    double total = 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4)
        total += term(i) + term(i + 1) + term(i + 2) + term(i + 3);
    float rest = 0.0f;
    for (; i < count; ++i)
        rest += term(i);
    return total + rest;
}

double total(const float* values, int count) noexcept
{
    return kitsum::blockedTotal<16>(count, [values](int i) { return values[i]; });
}

float meanOf(const float* values, int count) noexcept
{
    return static_cast<float>(total(values, count)) / static_cast<float>(count);
}

// The element of rank k of a copy, after a partial selection of the copy.
float selectRank(std::vector<float>& copy, int k) noexcept
{
    std::nth_element(copy.begin(), copy.begin() + k, copy.end(), ascending);
    return copy[static_cast<size_t>(k)];
}

float medianOfCopy(std::vector<float>& copy)
{
    const int n = static_cast<int>(copy.size());
    // For an even count this is the upper middle, and the lower one is the largest element before
    // it. {4, 1, 3, 2} gives 3 and 2, so 2.5. The copy must not be empty.
    const int k = n / 2;
    const float middle = selectRank(copy, k);
    if (n % 2 == 1)
        return middle;
    const float below = *std::max_element(copy.begin(), copy.begin() + k, ascending);
    return (middle + below) * 0.5f;
}

int sign(float d) noexcept
{
    return d > 0.0f ? 1 : d < 0.0f ? -1 : 0;
}
} // namespace

float statMean(const float* values, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    return meanOf(values, count);
}

float statWeightedMean(const float* weights, const float* values, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    const double w = total(weights, count);
    const double s = fourAtATime(count, [weights, values](int i) { return weights[i] * values[i]; });
    // NaN, negative and vanishing weight sums fail this test and get the unweighted mean.
    if (w >= smallestNormalDouble)
        return static_cast<float>(s / w);
    return meanOf(values, count);
}

float statVariance(const float* values, int count) noexcept
{
    if (count < 2)
        return 0.0f;
    const float m = meanOf(values, count);
    const double sum = kitsum::pairwiseQuadTotal(count,
                                                 [values, m](int i)
                                                 {
                                                     const float d = values[i] - m;
                                                     return d * d;
                                                 });
    return static_cast<float>(sum) / static_cast<float>(count - 1);
}

float statWeightedVariance(const float* weights, const float* values, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    const float m = statWeightedMean(weights, values, count);
    const double s1 = fourAtATime(count,
                                  [weights, values, m](int i)
                                  {
                                      const float d = values[i] - m;
                                      return weights[i] * d * d;
                                  });
    const double s2 = fourAtATime(count, [weights](int i) { return weights[i] * weights[i]; });
    const double w = fourAtATime(count, [weights](int i) { return weights[i]; });
    // The divisor is w - s2 / w, written to need one division. With n weights of 1 it becomes n -
    // 1. A single nonzero weight makes w * w equal s2, leaving no spread to estimate, so the plain
    // variance answers instead.
    if (w * w > s2)
        return static_cast<float>(s1 * w / (w * w - s2));
    return statVariance(values, count);
}

float statMeanAbsoluteDeviation(const float* values, int count, float centre) noexcept
{
    if (count <= 0)
        return notANumber();
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::abs(values[i] - centre);
    return static_cast<float>(sum) / static_cast<float>(count);
}

float statMedian(const float* values, int count)
{
    if (count <= 0 || values == nullptr)
        return notANumber();
    std::vector<float> copy(values, values + count);
    return medianOfCopy(copy);
}

float statMedianAbsoluteDeviation(const float* values, int count)
{
    if (count <= 0 || values == nullptr)
        return notANumber();
    std::vector<float> copy(values, values + count);
    const float m = medianOfCopy(copy);
    // Selection has shuffled the copy, so deviations are taken from the untouched input while the
    // same buffer is reused.
    for (int i = 0; i < count; ++i)
        copy[static_cast<size_t>(i)] = std::abs(values[i] - m);
    return medianOfCopy(copy);
}

float statPercentile(const float* values, float fraction, int count)
{
    if (count <= 0 || values == nullptr)
        return notANumber();
    // Four values at fraction 0.5 give p = 1.5: halfway between ranks 1 and 2, the usual median.
    // Positions outside the ranks end at the smallest or largest value.
    const double p = static_cast<double>(count) * fraction - 0.5;
    if (p <= 0.0)
        return values[vectorArgMin(values, count)];
    if (p >= count - 1)
        return values[vectorArgMax(values, count)];
    const int i = static_cast<int>(std::floor(p));
    std::vector<float> copy(values, values + count);
    const float lo = selectRank(copy, i);
    // p is below count - 1, so at least one element follows rank i; the smallest of them is rank i
    // + 1.
    const float hi = *std::min_element(copy.begin() + i + 1, copy.end(), ascending);
    return lo + static_cast<float>(p - i) * (hi - lo);
}

float statGeometricMean(const float* values, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    constexpr double tiny = 2.2250738585072014e-308;
    // These limits leave room for one more factor: high times the largest float still fits a
    // double, and low times the smallest normal float is still a normal double.
    constexpr double low = 1.8928853907503372e-270, high = 5.282940343299123e269;
    double even = 1.0, odd = 1.0, logs = 0.0;
    // Multiplies until the product nears the limits and only then takes a logarithm, which saves
    // one log per value. Testing after each factor stops a negative value before a second one
    // could cancel its sign; zero and NaN fail as well.
    const auto multiply = [&logs](double& product, double x)
    {
        product *= x;
        if (!(product >= tiny))
            return false;
        if (product < low || product > high)
        {
            logs += std::log(product);
            product = 1.0;
        }
        return true;
    };
    int i = 0;
    for (; i + 1 < count; i += 2)
        if (!multiply(even, values[i]) || !multiply(odd, values[i + 1]))
            return 0.0f;
    if (i < count && !multiply(even, values[i]))
        return 0.0f;
    constexpr double lowSplit = 1.4916696379081875e-154, highSplit = 1.3407794522134665e154;
    double d;
    // Within the split limits, the square roots of the double range, even * odd can neither
    // overflow nor underflow, so one logarithm is enough.
    if (even < lowSplit || even > highSplit || odd < lowSplit || odd > highSplit)
        d = std::log(even) + std::log(odd);
    else
        d = std::log(even * odd);
    return std::exp(static_cast<float>(logs + d) / static_cast<float>(count));
}

float statHarmonicMean(const float* values, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        if (!(values[i] >= smallestNormal))
            return 0.0f;
        sum += 1.0 / values[i];
    }
    return static_cast<float>(count / sum);
}

float statCovariance(const float* first, const float* second, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    const float mx = meanOf(first, count), my = meanOf(second, count);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (second[i] - my) * (first[i] - mx);
    return static_cast<float>(sum) / static_cast<float>(count);
}

float statCorrelationPearson(const float* first, const float* second, int count) noexcept
{
    if (count <= 0)
        return notANumber();
    const float mx = meanOf(first, count), my = meanOf(second, count);
    double xx = 0.0, xy = 0.0, yy = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const float dx = first[i] - mx, dy = second[i] - my;
        xx += dx * dx;
        xy += dx * dy;
        yy += dy * dy;
    }
    const double root = std::sqrt(xx * yy);
    // A constant input has no spread and counts as uncorrelated, which avoids dividing 0 by 0.
    return root < smallestNormalDouble ? 0.0f : static_cast<float>(xy / root);
}

float statCorrelationSpearman(const float* first, const float* second, int count)
{
    if (count < 2)
        return 0.0f;
    const auto n = static_cast<size_t>(count);
    std::vector<float> x(first, first + count), y(n);
    std::vector<std::int32_t> order(n), positions(n);
    // Arranges second in the descending order of first, then ranks it. positions[k] is the place
    // in that arrangement of the k-th largest, so equal rankings give positions[k] = k. For {3, 1,
    // 2} and {30, 20, 10}, y is {30, 10, 20}, positions are {0, 2, 1}, d = 2 and the result is
    // 0.5.
    vectorArgSortDescending(x.data(), order.data(), count);
    for (size_t k = 0; k < n; ++k)
        y[k] = second[order[k]];
    vectorArgSortDescending(y.data(), positions.data(), count);
    double d = 0.0;
    for (size_t k = 0; k < n; ++k)
    {
        const double difference = static_cast<double>(positions[k]) - static_cast<double>(k);
        d += difference * difference;
    }
    const float nf = static_cast<float>(count);
    return 1.0f - 6.0f * static_cast<float>(d) / ((nf * nf - 1.0f) * nf);
}

float statCorrelationKendall(const float* first, const float* second, int count) noexcept
{
    if (count < 2)
        return 0.0f;
    // Visits every pair, so the time grows with the square of count. The 64-bit sum holds pair
    // totals that outgrow an int.
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            sum += sign(second[j] - second[i]) * sign(first[j] - first[i]);
    const double n = count;
    return static_cast<float>(2.0 * static_cast<double>(sum) / (n * n - n));
}

int statHistogram(const float* values, std::int32_t* bins, int count, int binCount, float low,
                  float high) noexcept
{
    if (count <= 0 || binCount <= 0)
        return 0;
    const float bf = static_cast<float>(binCount);
    const float scale = bf / (high - low);
    int outside = 0;
    for (int i = 0; i < count; ++i)
    {
        // With range 0 to 1 and four bins, 0.5 gives d = 2 and lands in bin 2, 1.0 gives d = 4 and
        // goes to bin 3, and 1.1 counts as outside. NaN fails both comparisons and counts as
        // outside too.
        const float d = scale * (values[i] - low);
        if (d >= 0.0f && d < bf)
            ++bins[std::min(static_cast<int>(d), binCount - 1)];
        else if (d == bf)
            ++bins[binCount - 1];
        else
            ++outside;
    }
    return outside;
}

void statQuantilePairs(float* first, float* second, int count, bool normal)
{
    if (count <= 0)
        return;
    std::sort(second, second + count, ascending);
    if (!normal)
    {
        std::sort(first, first + count, ascending);
        return;
    }
    const double step = 1.0 / (count + 0.25);
    // The positions lie symmetrically around 0.5: for four values they run from 0.625 / 4.25 =
    // 0.147 to 3.625 / 4.25 = 0.853.
    double position = 0.625 * step;
    for (int i = 0; i < count; ++i)
    {
        first[i] = normalQuantile(static_cast<float>(position));
        position += step;
    }
}

int statRobustOutlierScores(float* scores, const float* values, int count, float factor)
{
    if (count <= 0)
        return 0;
    // The median is taken before any score is written, and each input is read just before its own
    // slot is filled, so scores may be the same array as values.
    const float m = statMedian(values, count);
    for (int i = 0; i < count; ++i)
        scores[i] = std::abs(values[i] - m);
    // A median deviation of 2 with factor 1 gives s = 10.36, so a value 20.72 from the median
    // scores 1. NaN and zero scales both take the branch below.
    const float s = statMedian(scores, count) * (factor * 5.18f);
    if (!(s > smallestNormal))
    {
        std::fill(scores, scores + count, -1.0f);
        return 0;
    }
    const float reciprocal = 1.0f / s;
    int positive = 0;
    for (int i = 0; i < count; ++i)
    {
        scores[i] = reciprocal * scores[i] - 1.0f;
        positive += scores[i] > 0.0f ? 1 : 0;
    }
    return positive;
}
