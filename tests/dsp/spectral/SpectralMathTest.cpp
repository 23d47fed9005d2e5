// The four-bin arithmetic against the standard functions: the arctangent
// within 1e-6 rad, sine and cosine within 5e-7, over the full argument range.

#include "dsp/spectral/QXVSpectralMath.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(SpectralMath, ArctangentMatchesAtan2EverywhereIncludingTheAxes)
{
    // The seed is fixed, so each run draws the same numbers and a failing pair can be reproduced.
    juce::Random random(3);
    std::vector<float> bins;
    for (int i = 0; i < 200000; ++i)
    {
        // Magnitudes over many decades, every quadrant.
        const float scale = std::pow(10.0f, random.nextFloat() * 24.0f - 12.0f);
        bins.push_back((random.nextFloat() * 2.0f - 1.0f) * scale);
        bins.push_back((random.nextFloat() * 2.0f - 1.0f) * scale);
    }
    // The first value is the real part and the second the imaginary part. Signed zeros matter
    // here: with re = -1, im = 0 gives pi while im = -0 gives -pi.
    for (float a : {0.0f, -0.0f, 1.0f, -1.0f, 1.0e-30f, 3.0e38f})
        for (float b : {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -1.0e-30f})
        {
            bins.push_back(a);
            bins.push_back(b);
        }
    // The bins are interleaved as re, im: 200000 random pairs and 6 x 6 fixed ones make 200036
    // bins from 400072 floats.
    const int count = static_cast<int>(bins.size() / 2);
    std::vector<float> magnitudes(static_cast<size_t>(count)), phases(static_cast<size_t>(count));
    QXVSpectralMath::polarFromBins(bins.data(), magnitudes.data(), phases.data(), count);
    for (int k = 0; k < count; ++k)
    {
        const float re = bins[static_cast<size_t>(2 * k)], im = bins[static_cast<size_t>(2 * k + 1)];
        ASSERT_NEAR(phases[static_cast<size_t>(k)], std::atan2(im, re), 1.0e-6) << re << " " << im;
        // Compared exactly, not within a tolerance, so the single-value function and the array
        // function must stay in step when either changes.
        ASSERT_EQ(QXVSpectralMath::atan2Approx(im, re), phases[static_cast<size_t>(k)]);
        // The squared sum can leave the float range although both parts are finite: 3e38 squared
        // overflows and 1e-30 squared falls to zero. Those bins are checked for phase only.
        if (std::isnormal(re * re + im * im) && std::isfinite(re * re + im * im))
        {
            ASSERT_NEAR(magnitudes[static_cast<size_t>(k)], std::hypot(re, im), 1.0e-6f * std::hypot(re, im));
        }
    }
}

TEST(SpectralMath, SineAndCosineMatchTheStandardOnesOverTheFullRange)
{
    juce::Random random(4);
    std::vector<float> angles;
    for (int i = 0; i < 200000; ++i)
        angles.push_back((random.nextFloat() * 2.0f - 1.0f) * (i % 2 == 0 ? 7.0f : 8192.0f));
    for (float x :
         {0.0f, 1.5707964f, -3.1415927f, 8192.0f, -8192.0f, 8192.5f, 1.0e5f, -3.0e7f, 1.0e20f, 3.0e38f})
        angles.push_back(x);
    const int count = static_cast<int>(angles.size());
    // With every magnitude at one, the bins are the cosine and sine themselves.
    std::vector<float> ones(static_cast<size_t>(count), 1.0f), bins(static_cast<size_t>(2 * count));
    QXVSpectralMath::binsFromPolar(bins.data(), ones.data(), angles.data(), nullptr, 0.0f, count);
    for (int k = 0; k < count; ++k)
    {
        const float x = angles[static_cast<size_t>(k)];
        ASSERT_NEAR(bins[static_cast<size_t>(2 * k)], std::cos(x), 5.0e-7) << x;
        ASSERT_NEAR(bins[static_cast<size_t>(2 * k + 1)], std::sin(x), 5.0e-7) << x;
    }
    // The offset enters with its sign.
    const float magnitude = 2.0f, phase = 0.5f, offset = 0.25f;
    float pair[2];
    // The fifth argument scales the offset before it joins the phase: 0.5 + (-1 x 0.25) = 0.25.
    QXVSpectralMath::binsFromPolar(pair, &magnitude, &phase, &offset, -1.0f, 1);
    EXPECT_NEAR(pair[0], 2.0 * std::cos(0.25), 1e-6);
    EXPECT_NEAR(pair[1], 2.0 * std::sin(0.25), 1e-6);
}

TEST(SpectralMath, PrincipalArgumentLiesWithinPi)
{
    for (float x : {0.0f, 3.0f, -3.0f, 7.0f, -7.0f, 100.0f, 12345.6f, -98765.4f})
    {
        const float p = QXVSpectralMath::princarg(x);
        EXPECT_LE(std::abs(p), 3.1415927f + 1e-6f) << x;
        // The remainder is near zero only if x and p differ by whole turns. The tolerance grows
        // with x, about 1e-4 at 100, because float spacing grows too.
        EXPECT_NEAR(std::remainder(static_cast<double>(x - p), 2.0 * 3.14159265358979323846), 0.0,
                    std::abs(x) * 1.0e-6 + 1.0e-6)
            << x;
    }
}
