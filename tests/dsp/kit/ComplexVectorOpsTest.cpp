// The kit's complex-array routines against complex arithmetic in double.

#include "dsp/kit/vectors/QXVComplexVectorOps.h"
#include "dsp/kit/vectors/QXVVectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
std::vector<float> randomPairs(int count, std::uint32_t seed)
{
    // The noise generator's state lives outside this call, so it is seeded before every draw. The
    // result then depends on count and seed alone, not on which tests ran earlier.
    noiseSetStatesForTesting(seed, 1u);
    std::vector<float> v(2 * static_cast<size_t>(count));
    noiseUniform(v.data(), 2 * count);
    return v;
}

std::complex<double> pairAt(const std::vector<float>& v, size_t i)
{
    return {v[2 * i], v[2 * i + 1]};
}
} // namespace

TEST(KitComplex, ReciprocalsIncludingTinyAndZeroPairs)
{
    float z[] = {0.0f, 2.0f, 1.0e-20f, 0.0f, 0.0f, 0.0f, 3.0f, -4.0f};
    // 1 / (2i) = -0.5i, and 1 / (3 - 4i) = (3 + 4i) / 25. For 1e-20 the squared magnitude is
    // 1e-40, below float's normal range.
    complexVectorReciprocal(z, 4);
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[1], -0.5f);
    EXPECT_FLOAT_EQ(z[2], 1.0e20f); // through double precision
    EXPECT_EQ(z[3], 0.0f);
    // EXPECT_EQ treats -0 and 0 as equal, so the sign that conjugation gives the zero imaginary
    // part needs its own check.
    EXPECT_TRUE(std::signbit(z[3]));
    EXPECT_TRUE(std::isnan(z[4]));
    EXPECT_TRUE(std::isnan(z[5]));
    EXPECT_NEAR(z[6], 3.0 / 25.0, 1.0e-7);
    EXPECT_NEAR(z[7], 4.0 / 25.0, 1.0e-7);
}

TEST(KitComplex, InterleaveInPlaceAndFromSeparateArrays)
{
    float data[6] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f};
    // Source and destination are the same array: writing the first pair's imaginary 0 to data[1]
    // before the 2 there was read would lose it. A null imaginary array stands for zeros, as does
    // a null real array further down.
    complexVectorInterleave(data, data, nullptr, 3);
    const float want[6] = {1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(data[i], want[i]) << i;

    const float im[2] = {5.0f, 6.0f};
    float pairs[4] = {};
    complexVectorInterleave(pairs, nullptr, im, 2);
    EXPECT_EQ(pairs[0], 0.0f);
    EXPECT_EQ(pairs[1], 5.0f);
    EXPECT_EQ(pairs[3], 6.0f);
}

TEST(KitComplex, ConjugateFlipsExactlyTheOddFloats)
{
    float v[16];
    // Values start at 1 because a flipped sign on 0 would pass unnoticed.
    for (int i = 0; i < 16; ++i)
        v[i] = static_cast<float>(i + 1);
    complexVectorConjugate(v, 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v[i], (i % 2 == 1 ? -1.0f : 1.0f) * static_cast<float>(i + 1));
}

TEST(KitComplex, ReductionsAgreeWithDoublePrecisionAndEmptyMeansAreNaN)
{
    // Counts such as 8 and 64 divide into even groups, while 1, 3, 13 and 1001 leave a remainder.
    for (const int count : {1, 3, 8, 13, 64, 1001})
    {
        const auto a = randomPairs(count, 11u + static_cast<std::uint32_t>(count));
        const auto b = randomPairs(count, 97u + static_cast<std::uint32_t>(count));
        std::complex<double> sum, dot;
        double energy = 0.0;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        {
            sum += pairAt(a, i);
            // The dot product does not conjugate either side: i times i adds -1, not 1.
            dot += pairAt(a, i) * pairAt(b, i);
            energy += std::norm(pairAt(a, i));
        }
        const auto s = complexVectorSum(a.data(), count);
        const auto d = complexVectorDot(a.data(), b.data(), count);
        // Terms of a sum can cancel to almost nothing, so its bound is absolute and grows with
        // count. Energy adds only non-negative terms, so a relative bound works there.
        EXPECT_NEAR(s.real, sum.real(), 1.0e-5 * count);
        EXPECT_NEAR(s.imag, sum.imag(), 1.0e-5 * count);
        EXPECT_NEAR(d.real, dot.real(), 1.0e-5 * count);
        EXPECT_NEAR(d.imag, dot.imag(), 1.0e-5 * count);
        EXPECT_NEAR(complexVectorEnergy(a.data(), count), energy, 1.0e-6 * energy);
        EXPECT_NEAR(complexVectorNorm(a.data(), count), std::sqrt(energy), 1.0e-6 * std::sqrt(energy));
        EXPECT_NEAR(complexVectorMeanPower(a.data(), count), energy / count, 1.0e-6 * energy / count);
        EXPECT_NEAR(complexVectorRms(a.data(), count), std::sqrt(energy / count), 1.0e-6);

        auto unit = a;
        // Scales in place and returns the factor applied, 1 / norm.
        const float factor = complexVectorNormalize(unit.data(), count);
        EXPECT_NEAR(factor, 1.0 / std::sqrt(energy), 1.0e-6 / std::sqrt(energy));
        EXPECT_NEAR(complexVectorNorm(unit.data(), count), 1.0, 1.0e-6);
    }
    float none[2] = {};
    EXPECT_TRUE(std::isnan(complexVectorMeanPower(none, 0)));
    EXPECT_TRUE(std::isnan(complexVectorRms(none, 0)));
    EXPECT_EQ(complexVectorEnergy(none, 0), 0.0f);
    // One zero pair has norm 0; the factor is then 1 rather than a division by zero.
    EXPECT_EQ(complexVectorNormalize(none, 1), 1.0f);
}

TEST(KitComplex, ArithmeticAgainstComplexNumbers)
{
    const auto a = randomPairs(5, 3u), b = randomPairs(5, 4u);
    const ComplexFloat k{0.5f, -2.0f};
    const std::complex<double> kd(0.5, -2.0);
    // The three in-place routines overwrite their first argument, so each gets its own copy of a;
    // fused becomes a + b * k.
    auto product = a, scaled = a, fused = a, power = a;
    complexVectorMultiply(product.data(), b.data(), 5);
    complexVectorScale(scaled.data(), k, 5);
    complexVectorMultiplyAdd(fused.data(), b.data(), k, 5);
    std::vector<float> magnitude(5), phase(5);
    complexVectorMagnitude(magnitude.data(), a.data(), 5);
    complexVectorPhase(phase.data(), a.data(), 5);
    for (size_t i = 0; i < 5; ++i)
    {
        const auto want = pairAt(a, i) * pairAt(b, i);
        EXPECT_NEAR(product[2 * i], want.real(), 1.0e-6);
        EXPECT_NEAR(product[2 * i + 1], want.imag(), 1.0e-6);
        EXPECT_NEAR(scaled[2 * i], (pairAt(a, i) * kd).real(), 1.0e-6);
        EXPECT_NEAR(scaled[2 * i + 1], (pairAt(a, i) * kd).imag(), 1.0e-6);
        EXPECT_NEAR(fused[2 * i + 1], (pairAt(a, i) + pairAt(b, i) * kd).imag(), 1.0e-6);
        EXPECT_NEAR(magnitude[i], std::abs(pairAt(a, i)), 1.0e-6);
        EXPECT_NEAR(phase[i], std::arg(pairAt(a, i)), 1.0e-6);
    }
    std::vector<float> polar(10);
    // The round trip through magnitude and phase must give back a, which ties the three routines
    // together.
    complexVectorFromPolar(polar.data(), magnitude.data(), phase.data(), 5);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(polar[i], a[i], 1.0e-6);

    float mixed[6] = {0.0f, 0.0f, 3.0f, 4.0f, 1.0e-3f, 0.0f};
    const float magnitudes[3] = {7.0f, 10.0f, 2.0f};
    // The direction is kept and the length replaced: (3, 4) has length 5, so asking for 10 doubles
    // it to (6, 8). A zero pair has no direction and stays zero although 7 was asked for.
    complexVectorSetMagnitude(mixed, magnitudes, 3);
    EXPECT_EQ(mixed[0], 0.0f);
    EXPECT_EQ(mixed[1], 0.0f);
    EXPECT_NEAR(mixed[2], 6.0f, 1.0e-6);
    EXPECT_NEAR(mixed[3], 8.0f, 1.0e-6);
    EXPECT_NEAR(mixed[4], 2.0f, 1.0e-6);

    float smallPairs[6] = {0.0f, 0.0f, 1.0e-30f, 0.0f, 0.0f, -0.0f};
    // With a threshold of 0 only true zeros are replaced, negative zero included. The pair 1e-30
    // must survive even though its square, 1e-60, underflows to 0 in float.
    complexVectorReplaceSmall(smallPairs, 0.0f, 9.0f, 3);
    EXPECT_EQ(smallPairs[0], 9.0f);
    EXPECT_EQ(smallPairs[2], 1.0e-30f);
    EXPECT_EQ(smallPairs[4], 9.0f);
}
