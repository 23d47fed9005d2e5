#include "dsp/midi/QXVArpRhythm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
std::vector<int> steps(const QXVArpRhythm& rhythm)
{
    std::vector<int> out;
    for (int i = 0; i < rhythm.size(); ++i)
        out.push_back(rhythm.stepLength(i));
    return out;
}
std::vector<int> gates(const QXVArpRhythm& rhythm)
{
    std::vector<int> out;
    for (int i = 0; i < rhythm.size(); ++i)
        out.push_back(rhythm.gateLength(i));
    return out;
}
constexpr double rate = 48000.0;
} // namespace

TEST(ArpRhythm, ClassicSwingsStepsAndGates)
{
    QXVArpRhythm rhythm;
    rhythm.build(0.125f, rate, 0.5f, 0, 0.3f, 1.0f, 5);
    EXPECT_EQ(steps(rhythm), (std::vector<int>{6600, 5400}));
    EXPECT_EQ(gates(rhythm), (std::vector<int>{3300, 2700}));

    // A full note length leaves one sample between notes.
    rhythm.build(0.125f, rate, 1.0f, 0, 0.0f, 1.0f, 0);
    EXPECT_EQ(steps(rhythm), (std::vector<int>{6000, 6000}));
    EXPECT_EQ(gates(rhythm), (std::vector<int>{5999, 5999}));

    // Longer note lengths overlap the next step, swung as the steps are.
    rhythm.build(0.125f, rate, 1.5f, 0, 0.3f, 1.0f, 0);
    EXPECT_EQ(steps(rhythm), (std::vector<int>{6600, 5400}));
    EXPECT_EQ(gates(rhythm), (std::vector<int>{9900, 8100}));
    rhythm.build(0.125f, rate, 2.0f, 0, 0.0f, 1.0f, 0);
    EXPECT_EQ(gates(rhythm), (std::vector<int>{12000, 12000}));

    // A NaN swing reads as none.
    rhythm.build(0.125f, rate, 0.5f, 0, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0);
    EXPECT_EQ(steps(rhythm), (std::vector<int>{6000, 6000}));
}

// Swing moves a third of the step per unit, up to the panel's 200 % and on
// past it: a step never lasts less than one sample, a gate never less than
// none, and neither more than 2^30 samples.
TEST(ArpRhythm, SwingBeyondOneKeepsMovingTheStepsApart)
{
    QXVArpRhythm rhythm;
    const struct
    {
        float swing;
        std::vector<int> steps, gates;
    } cases[] = {
        {1.0f, {8000, 4000}, {4000, 2000}},
        {1.5f, {9000, 3000}, {4500, 1500}},
        {2.0f, {10000, 2000}, {5000, 1000}},
        {-2.0f, {2000, 10000}, {1000, 5000}},
        {3.0f, {12000, 1}, {6000, 0}},
        {5.0f, {16000, 1}, {8000, 0}},
        {1.0e30f, {QXVArpRhythm::longestStep, 1}, {QXVArpRhythm::longestStep - 1, 0}},
        {-1.0e30f, {1, QXVArpRhythm::longestStep}, {0, QXVArpRhythm::longestStep - 1}},
    };
    for (const auto& c : cases)
    {
        rhythm.build(0.125f, rate, 0.5f, 0, c.swing, 1.0f, 0);
        EXPECT_EQ(steps(rhythm), c.steps) << c.swing;
        EXPECT_EQ(gates(rhythm), c.gates) << c.swing;
    }
}

TEST(ArpRhythm, FactorListsRotateByTheStart)
{
    QXVArpRhythm rhythm;
    const struct
    {
        int start;
        std::vector<int> expected;
    } cases[] = {
        {0, {9000, 9000, 6000}},
        {1, {9000, 6000, 9000}},
        {-1, {6000, 9000, 9000}},
        {std::numeric_limits<int>::max(), {}}, // 2^31 - 1 = 1 mod 3
        {std::numeric_limits<int>::min(), {}}, // -2^31 = 1 mod 3, checked against the formula
    };
    for (const auto& c : cases)
    {
        rhythm.build(0.125f, rate, 0.5f, 7, 0.0f, 1.0f, c.start);
        const auto shift = static_cast<int>(((std::int64_t{c.start} % 3) + 3) % 3);
        const double factors[] = {1.5, 1.5, 1.0};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rhythm.stepLength(i), std::lround(0.125 * factors[(i + shift) % 3] * rate)) << c.start;
        if (c.start >= -1 && c.start <= 1)
        {
            EXPECT_EQ(steps(rhythm), c.expected) << c.start;
        }
        EXPECT_EQ(gates(rhythm)[0], rhythm.stepLength(0) / 2);
    }

    // The triplet thirds are single-precision values.
    rhythm.build(1.0f, rate, 1.0f, 14, 0.0f, 1.0f, 0);
    EXPECT_EQ(steps(rhythm), (std::vector<int>{48000, 32000, 16000}));
    // Above the last pattern counts as the last one (16 exponential steps).
    rhythm.build(0.125f, rate, 0.5f, 99, 0.0f, 1.0f, 0);
    EXPECT_EQ(rhythm.size(), 16);
}

TEST(ArpRhythm, ExponentialCurvesKeepTheCycleAndAreCached)
{
    QXVArpRhythm rhythm;
    rhythm.build(0.125f, rate, 0.5f, 25, 0.0f, 0.0f, 0);
    EXPECT_EQ(steps(rhythm), std::vector<int>(16, 6000));

    for (int pattern = 25; pattern <= 28; ++pattern)
    {
        rhythm.build(0.125f, rate, 0.5f, pattern, 0.0f, 1.0f, 0);
        double sum = 0.0;
        for (const double f : rhythm.exponentialFactors())
            sum += f;
        EXPECT_NEAR(sum, 16.0, 1e-9) << pattern;
        const auto& f = rhythm.exponentialFactors();
        if (pattern == 25)
        {
            EXPECT_NEAR(f[0] / f[15], 8.0, 1e-9);
        } // 2^(3 x 1)
        if (pattern == 26)
        {
            EXPECT_NEAR(f[15] / f[0], 8.0, 1e-9);
        }
        if (pattern == 27)
        {
            EXPECT_NEAR(f[0] / f[7], 8.0, 1e-9);
            EXPECT_NEAR(f[8], f[7], 1e-12);
        }
        if (pattern == 28)
        {
            EXPECT_NEAR(f[7] / f[0], 8.0, 1e-9);
        }
    }

    // Only the note length or the step time changed: the cached factors serve.
    const int builds = rhythm.exponentialBuilds();
    rhythm.build(0.25f, rate, 0.8f, 28, 0.0f, 1.0f, 0);
    EXPECT_EQ(rhythm.exponentialBuilds(), builds);
    rhythm.build(0.25f, rate, 0.8f, 28, 0.0f, 2.0f, 0);
    EXPECT_EQ(rhythm.exponentialBuilds(), builds + 1);

    // The steepest curve at the shortest rate: every step lasts a sample at least.
    const float curves[] = {10.0f, 100.0f, -100.0f, std::numeric_limits<float>::quiet_NaN()};
    for (const float curve : curves)
    {
        rhythm.build(60.0f / 120.0f / 32.0f, rate, 0.5f, 25, 0.0f, curve, 0);
        for (int i = 0; i < rhythm.size(); ++i)
            EXPECT_GE(rhythm.stepLength(i), 1) << curve;
    }
    // NaN reads as the default curve 1; 100 as 10.
    QXVArpRhythm one, nan, ten, hundred;
    one.build(0.125f, rate, 0.5f, 26, 0.0f, 1.0f, 0);
    nan.build(0.125f, rate, 0.5f, 26, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0);
    ten.build(0.125f, rate, 0.5f, 26, 0.0f, 10.0f, 0);
    hundred.build(0.125f, rate, 0.5f, 26, 0.0f, 100.0f, 0);
    EXPECT_EQ(steps(nan), steps(one));
    EXPECT_EQ(steps(hundred), steps(ten));
}

TEST(ArpRhythm, StepsStayBetweenOneSampleAndTwoToTheThirty)
{
    QXVArpRhythm rhythm;
    for (const float seconds : {0.0f, -1.0f, 1e-9f, 1e12f, std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()})
        for (const int pattern : {0, 3, 25, 26})
        {
            rhythm.build(seconds, rate, 1.0f, pattern, 1.0f, 10.0f, 0);
            ASSERT_GE(rhythm.size(), 2);
            for (int i = 0; i < rhythm.size(); ++i)
            {
                EXPECT_GE(rhythm.stepLength(i), 1) << seconds << " " << pattern;
                EXPECT_LE(rhythm.stepLength(i), QXVArpRhythm::longestStep);
                EXPECT_GE(rhythm.gateLength(i), 0);
            }
        }
}
