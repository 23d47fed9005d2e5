// Descriptive statistics and hypothesis tests against textbook formulas in
// double (means, variances, the three correlation coefficients, Student's t
// of one and two degrees of freedom, chi-square of two, the binomial sum) and
// the edge cases of each routine.

#include "dsp/kit/math/QXVHypothesisTests.h"
#include "dsp/kit/math/QXVStatistics.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using tessaly::test::randomFloats;

namespace
{
// Checks the statistics and test routines against slow double-precision formulas, closed forms and
// small cases worked by hand. The helpers here supply the independent side: moments, ranks,
// Pearson's coefficient, a normal quantile and binomial coefficients. Spearman's reference is
// Pearson's formula applied to ranks, and the distribution checks pick degrees of freedom for
// which the tail probability has a simple expression. Degenerate inputs such as empty data, zero
// spread and impossible counts have their expected results written out, since the formulas give no
// answer there.
constexpr double pi = 3.14159265358979323846;

// The 0.0 start value makes the sum run in double although the data are floats. An empty vector
// gives NaN.
double mean(const std::vector<float>& x)
{
    return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

// Divides by n - 1, the unbiased form, so at least two values are needed.
double variance(const std::vector<float>& x)
{
    const double m = mean(x);
    double s = 0.0;
    for (float v : x)
        s += (v - m) * (v - m);
    return s / static_cast<double>(x.size() - 1);
}

// Ranks 1..n of tie-free data.
std::vector<double> ranks(const std::vector<float>& x)
{
    std::vector<size_t> order(x.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&x](size_t a, size_t b) { return x[a] < x[b]; });
    std::vector<double> r(x.size());
    // The order array lists positions by rising value, and this loop inverts it. For (3, 1, 2) the
    // order is 1, 2, 0 and the ranks come out as (3, 1, 2). Ties would get different ranks in an
    // unspecified order.
    for (size_t k = 0; k < order.size(); ++k)
        r[order[k]] = static_cast<double>(k + 1);
    return r;
}

// The sums are not divided by n because that factor cancels in the quotient. A constant series
// would give 0 / 0.
double pearson(const std::vector<double>& x, const std::vector<double>& y)
{
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / x.size();
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / y.size();
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < x.size(); ++i)
        xy += (x[i] - mx) * (y[i] - my), xx += (x[i] - mx) * (x[i] - mx), yy += (y[i] - my) * (y[i] - my);
    return xy / std::sqrt(xx * yy);
}

double normalQuantileByBisection(double p)
{
    double lo = -10.0, hi = 10.0;
    // The normal CDF rises with its argument, so the root stays between lo and hi. 200 halvings of
    // a width of 20 go well past double resolution. The conditional expression selects which bound
    // receives mid.
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Each step leaves a whole binomial coefficient, so the division comes out even: choose(10, 4)
// runs through 7, 28, 84, 210. For k = 0 the loop is skipped and the result is 1.
double choose(int n, int k)
{
    double c = 1.0;
    for (int i = 1; i <= k; ++i)
        c = c * (n - k + i) / i;
    return c;
}
} // namespace

//==============================================================================
TEST(Statistics, LocationOfSmallCases)
{
    const float three[] = {3.0f, 1.0f, 2.0f}, four[] = {4.0f, 1.0f, 3.0f, 2.0f},
                ordered[] = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(statMedian(three, 3), 2.0f);
    // An even count averages the two middle values, 2 and 3.
    EXPECT_EQ(statMedian(four, 4), 2.5f);
    // The position is n * f - 0.5 in the sorted data: 4 * 0.5 - 0.5 = 1.5, halfway between 2 and
    // 3. A fraction of 0.1 gives -0.1 and is held at the first value; 1.0 gives 3.5 and is held at
    // the last.
    EXPECT_EQ(statPercentile(ordered, 0.5f, 4), 2.5f);
    EXPECT_EQ(statPercentile(ordered, 0.1f, 4), 1.0f);
    EXPECT_EQ(statPercentile(ordered, 1.0f, 4), 4.0f);
    // Position 4 * 0.3 - 0.5 = 0.7 lies between 1 and 2.
    EXPECT_FLOAT_EQ(statPercentile(ordered, 0.3f, 4), 1.7f);
    const float two[] = {2.0f, 8.0f}, withZero[] = {2.0f, 0.0f, 8.0f}, withNegative[] = {2.0f, 8.0f, -1.0f};
    EXPECT_FLOAT_EQ(statGeometricMean(two, 2), 4.0f);
    // A zero or a negative value makes the geometric mean 0, not NaN.
    EXPECT_EQ(statGeometricMean(withZero, 3), 0.0f);
    EXPECT_EQ(statGeometricMean(withNegative, 3), 0.0f);
    EXPECT_FLOAT_EQ(statGeometricMean(four, 1), 4.0f);
    // 2 / (1/2 + 1/8) = 3.2.
    EXPECT_FLOAT_EQ(statHarmonicMean(two, 2), 3.2f);
    EXPECT_EQ(statHarmonicMean(withZero, 3), 0.0f);
    // One value has no spread to estimate and gives 0, whereas the empty inputs below give NaN.
    EXPECT_EQ(statVariance(four, 1), 0.0f);
    EXPECT_TRUE(std::isnan(statMean(four, 0)));
    EXPECT_TRUE(std::isnan(statMedian(nullptr, 0)));
    EXPECT_TRUE(std::isnan(statMedianAbsoluteDeviation(nullptr, 0)));
    EXPECT_TRUE(std::isnan(statPercentile(nullptr, 0.5f, 0)));
    EXPECT_TRUE(std::isnan(statMeanAbsoluteDeviation(four, 0, 1.0f)));
    EXPECT_TRUE(std::isnan(statHarmonicMean(four, 0)));
    const float zeros[] = {0.0f, 0.0f, 0.0f};
    // When the weights sum to 0 the plain mean is returned, here (3 + 1 + 2) / 3.
    EXPECT_FLOAT_EQ(statWeightedMean(zeros, three, 3), 2.0f);
    // The median is 2.5 and the deviations are 1.5, 1.5, 0.5 and 0.5, so their median and their
    // mean are both 1.
    EXPECT_FLOAT_EQ(statMedianAbsoluteDeviation(four, 4), 1.0f);
    EXPECT_FLOAT_EQ(statMeanAbsoluteDeviation(four, 4, 2.5f), 1.0f);
}

TEST(Statistics, MomentsMatchDoubleFormulas)
{
    const auto x = randomFloats(1037, 1);
    auto w = randomFloats(1037, 2);
    // Keeps the weights at 0.1 or more, because the same vector later feeds the geometric and
    // harmonic means, which need positive data.
    for (auto& v : w)
        v = std::abs(v) + 0.1f;
    EXPECT_NEAR(statMean(x.data(), 1037), mean(x), 1.0e-6);
    EXPECT_NEAR(statVariance(x.data(), 1037), variance(x), 1.0e-6);
    double sw = 0, swx = 0, sw2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sw += w[i], swx += w[i] * x[i], sw2 += static_cast<double>(w[i]) * w[i];
    const double wm = swx / sw;
    double s1 = 0;
    for (size_t i = 0; i < x.size(); ++i)
        s1 += w[i] * (x[i] - wm) * (x[i] - wm);
    EXPECT_NEAR(statWeightedMean(w.data(), x.data(), 1037), wm, 1.0e-6);
    // With all weights equal to 1 this becomes s1 * n / (n * n - n) = s1 / (n - 1), the ordinary
    // sample variance.
    EXPECT_NEAR(statWeightedVariance(w.data(), x.data(), 1037), s1 * sw / (sw * sw - sw2), 1.0e-6);
    double covariance = 0;
    const auto y = randomFloats(1037, 3);
    for (size_t i = 0; i < x.size(); ++i)
        covariance += (x[i] - mean(x)) * (y[i] - mean(y));
    // Covariance is divided by n, unlike the variance above, which uses n - 1.
    EXPECT_NEAR(statCovariance(x.data(), y.data(), 1037), covariance / 1037.0, 1.0e-6);
    double absolute = 0;
    for (float v : x)
        absolute += std::abs(v - 0.25);
    EXPECT_NEAR(statMeanAbsoluteDeviation(x.data(), 1037, 0.25f), absolute / 1037.0, 1.0e-6);
    double logs = 0, reciprocals = 0;
    for (float v : w)
        logs += std::log(v), reciprocals += 1.0 / v;
    EXPECT_NEAR(statGeometricMean(w.data(), 1037), std::exp(logs / 1037.0), 1.0e-5);
    EXPECT_NEAR(statHarmonicMean(w.data(), 1037), 1037.0 / reciprocals, 1.0e-5);
    // A geometric mean whose running products leave the double range.
    std::vector<float> huge(400, 1.0e30f), small(400, 1.0e-30f);
    EXPECT_NEAR(statGeometricMean(huge.data(), 400), 1.0e30f, 1.0e25f);
    EXPECT_NEAR(statGeometricMean(small.data(), 400), 1.0e-30f, 1.0e-35f);
}

TEST(Statistics, MediansAndPercentilesOfRandomData)
{
    for (const int n : {1, 2, 7, 100, 1001})
    {
        const auto x = randomFloats(n, n);
        auto sorted = x;
        std::sort(sorted.begin(), sorted.end());
        // For n = 7 this is sorted[3]; for n = 100 it is the average of sorted[49] and sorted[50].
        const double median =
            n % 2 == 1 ? sorted[static_cast<size_t>(n / 2)]
                       : 0.5 * (sorted[static_cast<size_t>(n / 2 - 1)] + sorted[static_cast<size_t>(n / 2)]);
        EXPECT_FLOAT_EQ(statMedian(x.data(), n), static_cast<float>(median)) << n;
        for (const float f : {0.05f, 0.5f, 0.77f})
        {
            // Widening f itself keeps the float's own rounding, so both sides start from the same
            // fraction. With n = 7 and f = 0.77 the position is 4.89, between sorted[4] and
            // sorted[5].
            const double p = n * static_cast<double>(f) - 0.5;
            double want;
            if (p <= 0)
                want = sorted.front();
            else if (p >= n - 1)
                want = sorted.back();
            else
            {
                // The branches above leave p strictly between 0 and n - 1, so i + 1 is a valid
                // index.
                const auto i = static_cast<size_t>(std::floor(p));
                want = sorted[i] + (p - std::floor(p)) * (sorted[i + 1] - sorted[i]);
            }
            EXPECT_NEAR(statPercentile(x.data(), f, n), want, 1.0e-6) << n << " " << f;
        }
    }
}

TEST(Statistics, CorrelationsMatchTheTextbook)
{
    const auto x = randomFloats(300, 11);
    auto y = randomFloats(300, 12);
    // Mixing x into y makes the two series related, while the cubed part keeps the relation from
    // being a straight line.
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.6f * x[i] + 0.4f * y[i] * y[i] * y[i];
    const std::vector<double> xd(x.begin(), x.end()), yd(y.begin(), y.end());
    EXPECT_NEAR(statCorrelationPearson(x.data(), y.data(), 300), pearson(xd, yd), 1.0e-5);
    EXPECT_NEAR(statCorrelationSpearman(x.data(), y.data(), 300), pearson(ranks(x), ranks(y)), 1.0e-5);
    double concordance = 0;
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = i + 1; j < x.size(); ++j)
            concordance += ((x[j] - x[i]) * (y[j] - y[i]) > 0) ? 1.0 : -1.0;
    EXPECT_NEAR(statCorrelationKendall(x.data(), y.data(), 300), concordance / (300.0 * 299.0 / 2.0), 1.0e-5);

    const float a[] = {1.0f, 2.0f, 3.0f}, b[] = {1.0f, 1.0f, 2.0f};
    EXPECT_FLOAT_EQ(statCorrelationKendall(a, a, 3), 1.0f);
    // The first two values of b are equal, so one of the three pairs adds 0 and the other two add
    // 1.
    EXPECT_FLOAT_EQ(statCorrelationKendall(a, b, 3), 2.0f / 3.0f);
    // A tie in x counts 0 (its product is +0: no sign to take).
    const float tiny[] = {1.0e-30f, 2.0e-30f, 2.0e-30f}, big[] = {5.0f, 3.0f, 4.0f};
    EXPECT_FLOAT_EQ(statCorrelationKendall(tiny, big, 3), -2.0f / 3.0f);
    // A pair whose product underflows to -0 still counts by its signs.
    const float nearly[] = {0.0f, 1.0e-30f}, apart[] = {1.0e-20f, 0.0f};
    // The product is -1e-50, too small for a float, yet the differences have opposite signs and
    // the pair counts as -1.
    EXPECT_FLOAT_EQ(statCorrelationKendall(nearly, apart, 2), -1.0f);
    EXPECT_EQ(statCorrelationSpearman(a, b, 1), 0.0f);
    EXPECT_EQ(statCorrelationKendall(a, b, 1), 0.0f);
    const float flat[] = {2.0f, 2.0f, 2.0f};
    // A constant series has no variance; the result is defined as 0 instead of 0 / 0.
    EXPECT_EQ(statCorrelationPearson(flat, a, 3), 0.0f);
}

TEST(Statistics, HistogramCountsAndAccumulates)
{
    const float values[] = {0.0f, 0.1f, 0.26f, 0.5f, 0.99f, 1.0f, 1.5f, -0.1f, std::nanf("")};
    std::int32_t bins[4] = {};
    // The return value counts what was left out: 1.5, -0.1 and the NaN. Bins are 0.25 wide, and
    // the upper limit 1.0 itself goes into the last bin beside 0.99.
    EXPECT_EQ(statHistogram(values, bins, 9, 4, 0.0f, 1.0f), 3);
    EXPECT_EQ(bins[0], 2);
    EXPECT_EQ(bins[1], 1);
    EXPECT_EQ(bins[2], 1);
    EXPECT_EQ(bins[3], 2);
    EXPECT_EQ(statHistogram(values, bins, 6, 4, 0.0f, 1.0f), 0);
    // Counts are added to what the bins already hold: the second call repeats the first six
    // values, so the last bin goes from 2 to 4.
    EXPECT_EQ(bins[3], 4);
    EXPECT_EQ(statHistogram(values, bins, 0, 4, 0.0f, 1.0f), 0);
    // With no bins the result is 0, even though three of these values lie outside the range.
    EXPECT_EQ(statHistogram(values, bins, 9, 0, 0.0f, 1.0f), 0);
}

TEST(Statistics, QuantilePairsAndOutlierScores)
{
    auto first = randomFloats(50, 21), second = randomFloats(50, 22);
    // With the flag set, the first array is overwritten by normal quantiles and the second is
    // sorted. Probabilities run from 0.625 / 50.25 to 49.625 / 50.25, symmetric about one half.
    // With the flag clear, both arrays are sorted in place.
    statQuantilePairs(first.data(), second.data(), 50, true);
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR(first[static_cast<size_t>(i)], normalQuantileByBisection((i + 0.625) / 50.25), 1.0e-5)
            << i;
    auto a = randomFloats(20, 23), b = randomFloats(20, 24);
    statQuantilePairs(a.data(), b.data(), 20, false);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));

    const float same[] = {3.0f, 3.0f, 3.0f, 3.0f};
    float scores[7];
    // Identical values have a median deviation of 0, so there is no scale to divide by; the scores
    // are then -1 and no outlier is reported.
    EXPECT_EQ(statRobustOutlierScores(scores, same, 4, 1.0f), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scores[i], -1.0f);
    const float data[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 40.0f};
    EXPECT_EQ(statRobustOutlierScores(scores, data, 7, 1.0f), 1);
    // Median 4, deviations 3 2 1 0 1 2 36 with median 2: scale 10.36.
    EXPECT_NEAR(scores[6], 36.0 / 10.36 - 1.0, 1.0e-5);
    EXPECT_NEAR(scores[0], 3.0 / 10.36 - 1.0, 1.0e-6);
}

//==============================================================================
TEST(HypothesisTests, StudentTMatchesClosedForms)
{
    // One degree of freedom (one sample of two): P(T > t) = 1/2 - atan(t) / pi.
    for (const float t : {-3.0f, -0.5f, 0.0f, 0.7f, 2.0f, 10.0f})
    {
        float written = 0.0f;
        // The statistic is the mean times sqrt(2) at unit variance, so passing t / sqrt(2) makes
        // it equal t. The second result is the mean difference in standard deviations, without the
        // factor for sample size.
        const auto [p, u] = testStudentT(0.0f, 2, t / std::sqrt(2.0f), 1.0f, true, 0, 0.0f, 0.0f, &written);
        EXPECT_NEAR(written, t, 1.0e-6);
        EXPECT_NEAR(u, t / std::sqrt(2.0f), 1.0e-6);
        EXPECT_NEAR(p, 0.5 - std::atan(t) / pi, 1.0e-6) << t;
        // The two-sided value doubles the tail beyond |t|, so both signs of t give the same p.
        EXPECT_NEAR(testStudentT(0.0f, 2, t / std::sqrt(2.0f), 1.0f, false, 0, 0.0f, 0.0f).first,
                    1.0 - 2.0 * std::atan(std::abs(t)) / pi, 1.0e-6);
    }
    // N1 = 1 counts as two observations.
    EXPECT_EQ(testStudentT(0.0f, 1, 0.5f, 1.0f, true, 0, 0.0f, 0.0f).first,
              testStudentT(0.0f, 2, 0.5f, 1.0f, true, 0, 0.0f, 0.0f).first);
    // Two samples of two: nu = 2, P(T > t) = 1/2 - t / (2 sqrt(2 + t^2)).
    float t = 0.0f;
    const auto [p, u] = testStudentT(0.1f, 2, 1.5f, 2.0f, true, 2, 0.4f, 1.0f, &t);
    // The reciprocal of the pooled variance (2 + 1) / 2 = 1.5. It gives u = 1 / sqrt(1.5) =
    // 0.8165, and t is the same because 2 * 2 / (2 + 2) = 1. The p-value is then 0.25.
    const double pooled = 2.0 / (2.0 + 1.0);
    const double wantU = (1.5 - 0.4 - 0.1) * std::sqrt(pooled), wantT = std::sqrt(4.0 / 4.0) * wantU;
    EXPECT_NEAR(u, wantU, 1.0e-6);
    EXPECT_NEAR(t, wantT, 1.0e-6);
    EXPECT_NEAR(p, 0.5 - wantT / (2.0 * std::sqrt(2.0 + wantT * wantT)), 1.0e-6);
    // The mean equal to mu0.
    float zero = 1.0f;
    EXPECT_NEAR(testStudentT(3.0f, 10, 3.0f, 2.0f, false, 0, 0.0f, 0.0f, &zero).first, 1.0f, 1.0e-6f);
    EXPECT_EQ(zero, 0.0f);
    // Far beyond the guard.
    EXPECT_EQ(testStudentT(0.0f, 5, 1.0e6f, 1.0f, true, 0, 0.0f, 0.0f).first, 0.0f);
    EXPECT_EQ(testStudentT(0.0f, 5, -1.0e6f, 1.0f, true, 0, 0.0f, 0.0f).first, 1.0f);
    EXPECT_EQ(testStudentT(0.0f, 5, -1.0e6f, 1.0f, false, 0, 0.0f, 0.0f).first, 0.0f);
}

TEST(HypothesisTests, VarianceTests)
{
    EXPECT_NEAR(testVariance(2.0f, 10, 2.0f, 10, false), 1.0f, 1.0e-6f);
    // Swapping the two samples must not change a two-sided result.
    EXPECT_NEAR(testVariance(1.0f, 10, 3.0f, 10, false), testVariance(3.0f, 10, 1.0f, 10, false), 1.0e-6f);
    EXPECT_LT(testVariance(9.0f, 30, 1.0f, 30, true), 1.0e-6f);
    // Against a reference with two degrees of freedom: P(chi2 > q) = exp(-q / 2).
    for (const float ratio : {0.2f, 1.0f, 3.0f})
        EXPECT_NEAR(testVariance(ratio, 3, 1.0f, 0, true), std::exp(-ratio * 2.0 / 2.0), 1.0e-6) << ratio;
    // With a zero reference variance the p-value is fixed by cases: zero against zero is no
    // evidence, 0.5 one-sided and 1 two-sided, while any spread against zero gives 0.
    EXPECT_EQ(testVariance(0.0f, 5, 0.0f, 0, true), 0.5f);
    EXPECT_EQ(testVariance(1.0f, 5, 0.0f, 0, false), 0.0f);
    EXPECT_EQ(testVariance(0.0f, 5, 0.0f, 5, false), 1.0f);
    // An incomplete gamma that does not converge makes the p-value NaN, not 2.
    EXPECT_TRUE(std::isnan(testVariance(1.0f, 2000000001, 1.0f, 0, true)));
}

TEST(HypothesisTests, LeveneComparesSpreads)
{
    auto narrow = randomFloats(200, 31), wide = randomFloats(200, 32);
    // Tripling the values widens the spread, which the test must detect clearly. The second
    // comparison uses unscaled data and must not give a tiny p-value.
    for (auto& v : wide)
        v *= 3.0f;
    EXPECT_LT(testLevene(narrow.data(), 200, wide.data(), 200, false, true), 1.0e-6f);
    const auto again = randomFloats(200, 33);
    EXPECT_GT(testLevene(narrow.data(), 200, again.data(), 200, false, false), 0.01f);
}

TEST(HypothesisTests, ChiSquareGoodnessOfFit)
{
    const float observed[] = {10.0f, 20.0f, 30.0f};
    float expected[] = {1.0f, 2.0f, 3.0f};
    const auto [p, chi] = testChiSquare(observed, expected, 3, 0, false);
    EXPECT_EQ(chi, 0.0f);
    EXPECT_EQ(p, 1.0f);
    // The expected counts are rescaled in place to the observed total: 60 against 6 turns 3 into
    // 30. Callers must not count on the array keeping its contents.
    EXPECT_FLOAT_EQ(expected[2], 30.0f);
    // Three cells less one constraint: P(chi2 > q) = exp(-q / 2).
    const float seen[] = {12.0f, 18.0f, 30.0f};
    float model[] = {10.0f, 20.0f, 30.0f};
    const auto [p2, chi2] = testChiSquare(seen, model, 3, 1, false);
    EXPECT_NEAR(chi2, 4.0 / 10.0 + 4.0 / 20.0, 1.0e-6);
    // The statistic is 0.4 + 0.2 = 0.6, which gives p = exp(-0.3), about 0.74.
    EXPECT_NEAR(p2, std::exp(-chi2 / 2.0), 1.0e-6);
    float again[] = {10.0f, 20.0f, 30.0f};
    // The last flag takes 0.5 off each absolute difference before squaring. The third cell, with
    // no difference, still adds 0.25 / 30 because the reduced value is not held at 0.
    EXPECT_NEAR(testChiSquare(seen, again, 3, 1, true).second,
                1.5 * 1.5 / 10.0 + 1.5 * 1.5 / 20.0 + 0.25 / 30.0, 1.0e-6);
    EXPECT_EQ(testChiSquare(seen, again, 0, 0, false), std::make_pair(1.0f, 0.0f));
}

TEST(HypothesisTests, BinomialTest)
{
    // Doubling the upper tail P(X >= 5) = 0.623 would exceed 1, so the result is capped.
    EXPECT_EQ(testBinomial(0.5f, 5, 10, false), 1.0f);
    // More successes than trials cannot happen and gives 0, one-sided or two-sided.
    EXPECT_EQ(testBinomial(0.5f, 11, 10, false), 0.0f);
    EXPECT_EQ(testBinomial(0.5f, 11, 10, true), 0.0f);
    EXPECT_EQ(testBinomial(0.3f, 0, 10, true), 1.0f);
    for (const int k : {1, 4, 8, 10})
    {
        // The one-sided value is the probability of k or more successes, including k itself.
        double upper = 0.0;
        for (int j = k; j <= 10; ++j)
            upper += choose(10, j) * std::pow(0.3, j) * std::pow(0.7, 10 - j);
        EXPECT_NEAR(testBinomial(0.3f, k, 10, true), upper, 1.0e-6) << k;
    }
    double lower = 0.0;
    for (int j = 0; j <= 1; ++j)
        lower += choose(20, j) * std::pow(0.4, j) * std::pow(0.6, 20 - j);
    // One success is below the expected 8, so the lower tail is the one doubled, giving about
    // 0.00105.
    EXPECT_NEAR(testBinomial(0.4f, 1, 20, false), 2.0 * lower, 1.0e-6);
}

TEST(HypothesisTests, GrubbsStaysAProbability)
{
    int index = -1;
    const float pair[] = {1.0f, 5.0f};
    // Both values lie 2 from the mean of 3, and the tie goes to the first index. Starting index at
    // -1 shows that it was written.
    EXPECT_EQ(testGrubbs(pair, 2, &index), 0.0f);
    EXPECT_EQ(index, 0);
    const float data[] = {1.0f, 1.2f, 0.9f, 1.1f, 1.0f, 9.0f};
    EXPECT_LT(testGrubbs(data, 6, &index), 0.01f);
    EXPECT_EQ(index, 5);
    // Sample sizes run from 3 to 52, to catch a p-value that slips outside 0 to 1.
    for (int seed = 0; seed < 50; ++seed)
    {
        const auto x = randomFloats(3 + seed, 100 + seed);
        const float p = testGrubbs(x.data(), static_cast<int>(x.size()));
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    const float same[] = {2.0f, 2.0f, 2.0f, 2.0f};
    // Identical values have no outlier, so the p-value is 1 and not a division by zero.
    EXPECT_EQ(testGrubbs(same, 4), 1.0f);
    const float inconsistent[] = {0.0f, 1.0e-9f};
    // The fourth argument supplies numbers that do not fit the data, whose mean is about 2.4. The
    // result must still lie between 0 and 1, and the index pointer may be null.
    const float p = testGrubbs(data, 6, nullptr, inconsistent);
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
}

TEST(HypothesisTests, NormalDistribution)
{
    EXPECT_EQ(normalCdf(0.0f, 0.0f, 1.0f), 0.5f);
    for (const float x : {-4.0f, -1.3f, 0.2f, 2.5f})
    {
        // The third argument is a standard deviation, not a variance: x = -4 with mean 1 and
        // deviation 2 lies 2.5 deviations below the mean.
        EXPECT_NEAR(normalCdf(x, 1.0f, 2.0f), 0.5 * std::erfc(-(x - 1.0) / (2.0 * std::sqrt(2.0))), 1.0e-6);
        EXPECT_NEAR(normalCdfUpper(x, 1.0f, 2.0f), 0.5 * std::erfc((x - 1.0) / (2.0 * std::sqrt(2.0))),
                    1.0e-6);
    }
    // With a zero or negative deviation the distribution becomes a step at the mean: 1 above it, 0
    // below it and 0.5 on it. The upper tail mirrors this.
    EXPECT_EQ(normalCdf(1.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(normalCdf(-1.0f, 0.0f, -1.0f), 0.0f);
    EXPECT_EQ(normalCdf(0.0f, 0.0f, 0.0f), 0.5f);
    EXPECT_EQ(normalCdfUpper(1.0f, 0.0f, 0.0f), 0.0f);
    const auto [low, high] = normalConfidenceInterval(0.0f, 1.0f, 0.95f);
    // A 95% interval leaves 2.5% in each tail, so the bounds are the 0.025 and 0.975 quantiles.
    EXPECT_NEAR(low, -1.959964, 1.0e-5);
    EXPECT_NEAR(high, 1.959964, 1.0e-5);
}
