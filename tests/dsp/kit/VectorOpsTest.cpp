// The kit's element-wise routines and noise sources: the generators recomputed
// independently in the test, the distributions measured over a million draws.

#include "dsp/kit/vectors/QXVVectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// The shared generator recomputed: state x 663608941 mod 2^32, value (state >> 9) / 2^22 - 1.
struct ReferenceGenerator
{
    // Must not be 0, which the multiplication would map to 0 for good. It is held in 64 bits so
    // that the product, below 2^62, is exact before it is masked.
    std::uint64_t state = 1;

    // Advances first and then returns the top 23 bits, a value from 0 to 2^23 - 1, so the seed
    // itself does not appear in the output.
    std::uint32_t step()
    {
        state = (state * 663608941ull) & 0xFFFFFFFFull;
        return static_cast<std::uint32_t>(state >> 9);
    }
    // Maps a step to [-1, 1). From state 1 the first step is 663608941 >> 9 = 1296111, and 1296111
    // / 2^22 - 1 = -0.690983. Each result is a multiple of 2^-22 no larger than 1 in size and so
    // fits a float exactly, which makes comparing bits reasonable.
    float uniform() { return static_cast<float>(static_cast<double>(step()) / 4194304.0 - 1.0); }
};

// Draws from the shared generator and moves it on by `count`, so a test that needs known values
// sets the state first.
std::vector<float> uniformFill(int count)
{
    std::vector<float> v(static_cast<size_t>(count));
    noiseUniform(v.data(), count);
    return v;
}

// Stricter than ==: it tells -0 from +0 and accepts a NaN that matches bit for bit.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Takes the vector by value because nth_element reorders it. The rank is cut to a whole number
// with no interpolation: for a million values and q = 0.25 it is 249999. The vector must not be
// empty, or size() - 1 wraps round.
double quantile(std::vector<float> v, double q)
{
    const auto k = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}
} // namespace

TEST(KitNoise, UniformFromTheLoadTimeStateAsRecomputed)
{
    // The first argument is the state of the uniform source and the second that of the Gaussian
    // one. Both outlast a test, so each test that depends on exact values sets them.
    noiseSetStatesForTesting(1u, 1u);
    const auto values = uniformFill(4);
    ReferenceGenerator reference;
    const float expected[4] = {-0.69098306f, 0.9634774f, -0.29748774f, 0.6516645f};
    for (int i = 0; i < 4; ++i)
    {
        // Checked twice: bit for bit against the recomputed sequence, and against fixed literals,
        // which would catch a change made to both generators alike.
        const float recomputed = reference.uniform();
        EXPECT_TRUE(sameBits(values[static_cast<size_t>(i)], recomputed)) << i;
        EXPECT_FLOAT_EQ(values[static_cast<size_t>(i)], expected[i]) << i;
    }
}

TEST(KitNoise, FillsContinueTheSequenceHoweverTheyAreSplit)
{
    noiseSetStatesForTesting(12345u, 1u);
    float split[4];
    // One value and then three must equal four at once, so a fill may not draw ahead or throw away
    // values at its end.
    noiseUniform(split, 1);
    noiseUniform(split + 1, 3);
    noiseSetStatesForTesting(12345u, 1u);
    const auto whole = uniformFill(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sameBits(split[i], whole[static_cast<size_t>(i)])) << i;
    // An empty fill consumes nothing.
    noiseSetStatesForTesting(12345u, 1u);
    noiseUniform(split, 0);
    noiseUniform(split, -3);
    EXPECT_EQ(noiseUniformStateForTesting(), 12345u);
}

TEST(KitNoise, FourThreadsFillingAtOnceLoseAndRepeatNoValue)
{
    // 20000 is not a multiple of 7: after 2857 full fills, 19999 values, the last one asks for a
    // single value. The min below keeps it inside the vector.
    static constexpr int perThread = 20000, fillSize = 7;
    noiseSetStatesForTesting(99u, 1u);
    // Sized before the threads start and not changed afterwards, so the reference that each thread
    // captures stays valid, and each thread resizes and fills only its own vector.
    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back(
            [&result]
            {
                result.resize(perThread);
                for (int i = 0; i < perThread; i += fillSize)
                    noiseUniform(result.data() + i, std::min(fillSize, perThread - i));
            });
    // The results may be read only after all the threads have been joined.
    for (auto& t : threads)
        t.join();

    std::vector<float> all;
    for (const auto& r : results)
        all.insert(all.end(), r.begin(), r.end());
    ReferenceGenerator reference{99};
    std::vector<float> expected;
    for (int i = 0; i < 4 * perThread; ++i)
        expected.push_back(reference.uniform());
    // Which thread gets which values depends on timing, so only the sorted collections can be
    // compared. A lost update would show as a repeated value, and a skipped step as one missing
    // from the expected 80000.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST(KitNoise, GaussianSumsOfUniformTerms)
{
    noiseSetStatesForTesting(1u, 1u);
    float first = 0.0f;
    noiseGaussian(&first, 1, 12);
    // Recomputed: twelve steps from 1, (S - 12 x 2^22) x sqrt(3/12) x 2^-22.
    ReferenceGenerator reference;
    double sum = 0.0;
    for (int k = 0; k < 12; ++k)
        sum += reference.step();
    // A uniform term on [-1, 1) has variance 1/3, so a sum of K terms is scaled by sqrt(3 / K) for
    // unit variance; twelve terms give 0.5. Subtracting 12 x 2^22 centres the raw steps.
    EXPECT_NEAR(first, (sum - 12.0 * 4194304.0) * std::sqrt(0.25) / 4194304.0, 1.0e-6);
    EXPECT_FLOAT_EQ(first, -1.3443083f);

    // More than 255 terms behave as 255; the uniform source is untouched by either.
    std::vector<float> a(64), b(64);
    // Different values for the two states, so that drawing from the wrong source would change the
    // state read back below.
    noiseSetStatesForTesting(5u, 777u);
    noiseGaussian(a.data(), 64, 300);
    noiseSetStatesForTesting(5u, 777u);
    noiseGaussian(b.data(), 64, 255);
    EXPECT_EQ(a, b);
    EXPECT_EQ(noiseUniformStateForTesting(), 5u);

    // One term: uniform on [-sqrt 3, sqrt 3).
    std::vector<float> one(200000);
    noiseGaussian(one.data(), static_cast<int>(one.size()), 1);
    const auto [low, high] = std::minmax_element(one.begin(), one.end());
    EXPECT_GE(*low, -std::sqrt(3.0f));
    EXPECT_LT(*high, std::sqrt(3.0f));
    // The extremes must also come close to the limits. The strip between 1.73 and sqrt 3 = 1.73205
    // holds about 0.06 percent of the range, or some 118 of the 200000 draws at each end.
    EXPECT_LT(*low, -1.73f);
    EXPECT_GT(*high, 1.73f);

    // Unit variance with the default twelve terms.
    std::vector<float> many(200000);
    noiseGaussian(many.data(), static_cast<int>(many.size()), 12);
    double m = 0.0, s = 0.0;
    for (const float v : many)
        m += v, s += static_cast<double>(v) * v;
    m /= static_cast<double>(many.size());
    // The standard error of this mean is 1 / sqrt(200000), about 0.0022, so the limit allows for
    // more than four of them.
    EXPECT_NEAR(m, 0.0, 0.01);
    EXPECT_NEAR(s / static_cast<double>(many.size()) - m * m, 1.0, 0.02);
}

TEST(KitNoise, ExponentialAndCauchyDistributions)
{
    noiseSetStatesForTesting(4242u, 1u);
    std::vector<float> e(1000000);
    noiseExponential(e.data(), static_cast<int>(e.size()));
    double mean = 0.0;
    for (const float v : e)
    {
        // The upper bound is the negated fast logarithm of zero, worked out at the end of this
        // test.
        ASSERT_LE(v, 88.02969f);
        ASSERT_GE(v, 0.0f);
        mean += v;
    }
    EXPECT_NEAR(mean / static_cast<double>(e.size()), 1.0, 0.01);

    std::vector<float> c(1000000);
    noiseCauchy(c.data(), static_cast<int>(c.size()));
    for (const float v : c)
        ASSERT_TRUE(std::isfinite(v));
    // A Cauchy distribution has no mean or variance to measure, so the median and quartiles are
    // used; for the standard form these are 0 and -1 and 1.
    EXPECT_NEAR(quantile(c, 0.5), 0.0, 0.01);
    EXPECT_NEAR(quantile(c, 0.25), -1.0, 0.01);
    EXPECT_NEAR(quantile(c, 0.75), 1.0, 0.01);

    // The extremes: u = -1 gives the largest exponential value and a finite Cauchy one.
    float zero = 0.0f;
    // The fast logarithm of zero is a finite number, not minus infinity, and that is what bounds
    // the exponential draws.
    vectorFastLog(&zero, 1);
    EXPECT_FLOAT_EQ(-zero, 88.02969f);
}

TEST(KitVector, FastLogFollowsTheLibraryLogarithm)
{
    // Grows by a constant factor, giving about ten thousand points spread evenly over sixty
    // decades and over many positions within a power of two.
    for (double x = 1.0e-30; x <= 1.0e30; x *= 1.0137)
    {
        float v = static_cast<float>(x);
        vectorFastLog(&v, 1);
        // The reference takes the logarithm of x after rounding to float, so that rounding is not
        // charged to the routine.
        ASSERT_NEAR(v, std::log(static_cast<float>(x)), 1.0e-4) << x;
    }
    // The sign is ignored: -e^2 gives the logarithm of its magnitude, 2.
    float negative = -std::exp(2.0f);
    vectorFastLog(&negative, 1);
    EXPECT_NEAR(negative, 2.0f, 1.0e-4);
}

TEST(KitVector, ToIntRoundsHalvesAwayAndSaturates)
{
    // Several inputs defeat simply adding 0.5 in float: 0.49999997 + 0.5 rounds to 1, and 8388609
    // + 0.5 rounds to 8388610. The last value is the largest float below 2^31, which must convert
    // without saturating. NaN gives the same result as an underflow, the lowest integer.
    const float in[] = {2.5f,        -2.5f, 3.0e9f,     -3.0e9f,      std::nanf(""),
                        0.49999997f, -0.5f, 8388609.0f, 2147483520.0f};
    const std::int32_t want[] = {3, -3, 2147483647, -2147483647 - 1, -2147483647 - 1,
                                 0, -1, 8388609,    2147483520};
    std::int32_t out[9] = {};
    vectorToInt(out, in, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], want[i]) << in[i];
}

TEST(KitVector, SignsClampsAndSmallValues)
{
    float clamp[] = {0.0f, 5.0f, -5.0f, std::nanf("")};
    // The upper bound comes before the lower one in the argument list, so here the bounds are
    // crossed: upper 1, lower 2. The lower bound wins for each input: 5 is cut to 1 and then
    // raised to 2.
    vectorClamp(clamp, 4, 1.0f, 2.0f);
    for (const float v : clamp)
        EXPECT_EQ(v, 2.0f);
    float inRange[] = {0.5f, 3.0f, -3.0f, std::nanf("")};
    vectorClamp(inRange, 4, 1.0f, -1.0f);
    EXPECT_EQ(inRange[0], 0.5f);
    EXPECT_EQ(inRange[1], 1.0f);
    EXPECT_EQ(inRange[2], -1.0f);
    EXPECT_EQ(inRange[3], 1.0f); // NaN takes the upper bound

    float zero[] = {-0.0f, -0.0f};
    vectorAbs(zero, 1);
    // The sign is taken from the sign bit, so -0 gives -1 and +0 gives 1; zero does not give 0.
    vectorSign(zero + 1, 1);
    EXPECT_FALSE(std::signbit(zero[0]));
    EXPECT_EQ(zero[1], -1.0f);
    float plus = 0.0f;
    vectorSign(&plus, 1);
    EXPECT_EQ(plus, 1.0f);

    float small[] = {1.0e-9f, -1.0e-9f, -0.0f, 0.5f};
    // Magnitudes under the threshold are replaced by the given value with the input's sign. Unlike
    // in vectorSign, -0 counts as positive here.
    vectorReplaceSmall(small, 1.0e-6f, 1.0e-6f, 4);
    EXPECT_EQ(small[0], 1.0e-6f);
    EXPECT_EQ(small[1], -1.0e-6f);
    EXPECT_EQ(small[2], 1.0e-6f);
    EXPECT_EQ(small[3], 0.5f);
}

TEST(KitVector, EmptyAndNegativeCountsTouchNothing)
{
    // Wrapping each routine in one common signature lets a single loop test them all; those that
    // take one array ignore the second.
    std::vector<std::function<void(float*, float*, int)>> routines{
        [](float* a, float*, int n) { vectorFill(a, 7.0f, n); },
        [](float* a, float*, int n) { vectorScale(a, 7.0f, n); },
        [](float* a, float*, int n) { vectorAddScalar(a, 7.0f, n); },
        [](float* a, float*, int n) { vectorSubtractScalar(a, 7.0f, n); },
        [](float* a, float*, int n) { vectorAbs(a, n); },
        [](float* a, float*, int n) { vectorSign(a, n); },
        [](float* a, float*, int n) { vectorReciprocal(a, n); },
        [](float* a, float*, int n) { vectorSqrt(a, n); },
        [](float* a, float*, int n) { vectorExp(a, n); },
        [](float* a, float*, int n) { vectorReverse(a, n); },
        [](float* a, float*, int n) { vectorClamp(a, n, 0.0f, 0.0f); },
        [](float* a, float* b, int n) { vectorMultiply(a, b, n); },
        [](float* a, float* b, int n) { vectorAdd(a, b, n); },
        [](float* a, float* b, int n) { vectorMax(a, b, n); },
        [](float* a, float* b, int n) { vectorCopy(a, b, n); },
        [](float* a, float* b, int n) { vectorSwap(a, b, n); },
        [](float* a, float* b, int n) { vectorCrossfadeLinear(a, b, n); },
        [](float* a, float* b, int n) { vectorCrossfadeEqualPower(a, b, n); },
        [](float* a, float*, int n) { vectorCumulativeSum(a, n); },
        [](float* a, float*, int n) { vectorDerivative(a, n); },
        [](float* a, float*, int n) { vectorIntegral(a, n, true, 1.0f, 1.0f); },
        [](float* a, float*, int n) { vectorFastLog(a, n); },
        [](float* a, float*, int n) { noiseUniform(a, n); },
        [](float* a, float*, int n) { noiseGaussian(a, n, 12); },
        [](float* a, float*, int n) { noiseExponential(a, n); },
        [](float* a, float*, int n) { noiseCauchy(a, n); },
    };
    for (size_t r = 0; r < routines.size(); ++r)
        for (const int count : {0, -5})
        {
            // A negative first element makes changes by the absolute value, sign and square root
            // visible, and the differing contents of `b` reveal a copy or swap.
            float a[4] = {-1.5f, 2.0f, 3.0f, 4.0f}, b[4] = {9.0f, 9.0f, 9.0f, 9.0f};
            routines[r](a, b, count);
            EXPECT_EQ(a[0], -1.5f) << "routine " << r;
            EXPECT_EQ(a[3], 4.0f) << "routine " << r;
            EXPECT_EQ(b[0], 9.0f) << "routine " << r;
        }
}

TEST(KitVector, OverlappingSecondArraysGiveTheSequentialWalk)
{
    // first[i] += first[i - 1]: the running sum of the walk in index order.
    float a[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each step must read the element that the step before has just written, which gives 1, 2, 3
    // up to 9. Loading a block of the second array ahead of the writes would use old values and
    // give 2 where larger sums belong.
    vectorAdd(a + 1, a, 8);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], static_cast<float>(i + 1));
}

TEST(KitVector, RampsCrossfadesAndCalculus)
{
    // A linear crossfade from 0 to 1 over five elements.
    float first[5] = {}, second[5] = {1, 1, 1, 1, 1};
    // The weight of the second array is i / (n - 1), so the first element is purely the first
    // array and the last purely the second. The result replaces the first array.
    vectorCrossfadeLinear(first, second, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(first[i], i / 4.0, 1.0e-7);

    float cosine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, zeros[9] = {};
    // With a silent second array, only the falling gain remains: cos(i pi / 16), from 1 down to 0
    // at i = 8.
    vectorCrossfadeEqualPower(cosine, zeros, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(cosine[i], std::cos(i * (3.14159265358979 / 2.0) / 8.0), 1.0e-6);

    // x^2 over [0, 1]: derivative 2x (exact for the central rules on a quadratic), integral x^3 / 3.
    constexpr int n = 21;
    float square[n], integral[n];
    for (int i = 0; i < n; ++i)
        square[i] = integral[i] = static_cast<float>((i / 20.0) * (i / 20.0));
    // No step is passed, so the expected values treat the array as spanning [0, 1] with spacing
    // 1/20. The ends are checked too: a plain one-sided difference would give 0.0025 / 0.05 = 0.05
    // at i = 0, where 0 is expected.
    vectorDerivative(square, n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(square[i], 2.0 * i / 20.0, 1.0e-4) << i;
    // The last two arguments are the samples just outside the array, at x = -0.05 and x = 1.05,
    // where x^2 is 0.05 x 0.05 and 1.05 x 1.05.
    vectorIntegral(integral, n, true, static_cast<float>(0.05 * 0.05), static_cast<float>(1.05 * 1.05));
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(integral[i], std::pow(i / 20.0, 3) / 3.0, 1.0e-5) << i;

    float running[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    vectorCumulativeSum(running, 4);
    EXPECT_EQ(running[3], 10.0f);

    float range[3] = {0.0f, 5.0f, 10.0f};
    // Maps [0, 10] onto [-1, 1]: the factor is 2 / 10 = 0.2 and the offset -1, so 5 becomes 5 x
    // 0.2 - 1 = 0. The call returns the offset.
    const float offset = vectorRescaleRange(range, 3, -1.0f, 1.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(range[0], -1.0f);
    EXPECT_FLOAT_EQ(range[1], 0.0f);
    EXPECT_FLOAT_EQ(range[2], 1.0f);
    EXPECT_FLOAT_EQ(offset, -1.0f);
}
