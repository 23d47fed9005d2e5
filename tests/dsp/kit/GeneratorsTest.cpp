// The kit's generators: ramps and oscillator segments against their closed
// forms, the fixed-point table read, every window at n = 2..4096 against its
// textbook formula in double, and the Bessel function against the standard
// library's.

#include "dsp/kit/voice/QXVGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The buffer starts at -99, so an element the generator skipped shows up in the comparison. It has
// at least one element even for a count of 0, while the generator still receives the count
// unchanged.
std::vector<float> fill(int count, const std::function<void(float*, int)>& generator)
{
    std::vector<float> v(static_cast<size_t>(std::max(count, 1)), -99.0f);
    generator(v.data(), count);
    return v;
}

// Compares as many elements as want holds; got may be longer. A fatal check leaves only this
// helper, so the calling test goes on with its next case.
void expectNear(const std::vector<float>& got, const std::vector<double>& want, double tolerance,
                const char* name)
{
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tolerance) << name << " at " << i << " of " << want.size();
}
} // namespace

TEST(KitGenerators, RampsReachTheirEnds)
{
    // A ramp of one point has no two ends to reach, so it takes the middle, (2 + 4) / 2 = 3.
    expectNear(fill(1, [](float* o, int n) { rampLinear(o, n, 2.0f, 4.0f); }), {3.0}, 0.0, "linear 1");
    expectNear(fill(2, [](float* o, int n) { rampLinear(o, n, 2.0f, 4.0f); }), {2.0, 4.0}, 0.0, "linear 2");
    expectNear(fill(5, [](float* o, int n) { rampLinear(o, n, -1.0f, 1.0f); }), {-1, -0.5, 0, 0.5, 1}, 1e-7,
               "linear 5");
    // Small values rise steeply at the start, and the very large one is practically a straight
    // line; for that one only the ends are checked.
    for (float curvature : {0.01f, 0.1f, 0.5f, 3.0f, 1.0e9f})
    {
        const int n = 100;
        const auto ramp =
            fill(n, [curvature](float* o, int c) { rampExponential(o, c, -2.0f, 5.0f, curvature); });
        EXPECT_FLOAT_EQ(ramp[0], -2.0f) << curvature;
        EXPECT_FLOAT_EQ(ramp[n - 1], 5.0f) << curvature;
        // The closed form of the approach with time constant `curvature` of the span.
        if (curvature < 1.0e6f)
        {
            // Dividing by 1 - q stretches the approach so that it arrives exactly at 5 when t = 1.
            // With a curvature of 0.5, half-way gives 0.632 / 0.865 = 0.731 of the span, or -2 + 7
            // * 0.731 = 3.12.
            const double q = std::exp(-1.0 / curvature);
            for (int i = 0; i < n; ++i)
            {
                const double t = static_cast<double>(i) / (n - 1);
                const double want = -2.0 + 7.0 * (1.0 - std::exp(-t / curvature)) / (1.0 - q);
                ASSERT_NEAR(ramp[static_cast<size_t>(i)], want, 1.0e-5) << curvature << " " << i;
            }
        }
    }
    // A time constant of 0 would divide by zero; the limit is a jump, so all points after the
    // first are at the end value.
    expectNear(fill(4, [](float* o, int n) { rampExponential(o, n, 1.0f, 3.0f, 0.0f); }), {1, 3, 3, 3}, 0.0,
               "curvature 0");
    // No constant ratio leads from a negative value to a positive one, so the ramp is filled with
    // zeros.
    expectNear(fill(3, [](float* o, int n) { rampGeometric(o, n, -1.0f, 4.0f); }), {0, 0, 0}, 0.0, "signs");
    expectNear(fill(3, [](float* o, int n) { rampGeometric(o, n, 2.0f, 8.0f); }), {2, 4, 8}, 1e-6,
               "geometric");
    // One point gives the geometric mean with the sign of the ends: sqrt(2 * 8) = 4, so -4.
    expectNear(fill(1, [](float* o, int n) { rampGeometric(o, n, -2.0f, -8.0f); }), {-4}, 1e-6,
               "geometric 1");
}

TEST(KitGenerators, OscillatorsFollowTheirPhases)
{
    float out[5];
    // The arguments after the count are the cycles in the segment and the starting phase in
    // cycles. Both ends are included, so five points of one cycle lie at phases 0, 0.25, 0.5, 0.75
    // and 1. The phase reached is returned wrapped, here 1 as 0.
    EXPECT_EQ(oscSine(out, 5, 1.0f, 0.0f, false), 0.0f);
    expectNear(std::vector<float>(out, out + 5), {0, 1, 0, -1, 0}, 1e-7, "sine");
    EXPECT_EQ(oscTriangleSkewed(out, 5, 1.0f, 0.5f, 0.0f, false), 0.0f);
    expectNear(std::vector<float>(out, out + 5), {0, 1, 0, -1, 0}, 1e-7, "triangle");
    // Centred: the segment's middle is at the given phase.
    oscSine(out, 5, 1.0f, 0.25f, true);
    EXPECT_NEAR(out[2], 1.0f, 1e-7f);
    // A long segment continues across calls.
    const int n = 1001;
    std::vector<float> sine(n);
    // 0.1 + 7.25 = 7.35 cycles, returned as 0.35. The last sample already lies at that phase, so a
    // segment started from it begins with the same value.
    const float next = oscSine(sine.data(), n, 7.25f, 0.1f, false);
    EXPECT_NEAR(next, 0.35f, 1e-6f);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(sine[static_cast<size_t>(i)], std::sin(2.0 * pi * (0.1 + 7.25 * i / (n - 1.0))), 1e-6)
            << i;
    // Two floats for each point, cosine first and sine second.
    std::vector<float> phasor(2 * 9);
    oscComplexExp(phasor.data(), 9, 2.0f, 0.125f, false);
    for (int i = 0; i < 9; ++i)
    {
        const double angle = 2.0 * pi * (0.125 + 2.0 * i / 8.0);
        ASSERT_NEAR(phasor[static_cast<size_t>(2 * i)], std::cos(angle), 1e-7) << i;
        ASSERT_NEAR(phasor[static_cast<size_t>(2 * i + 1)], std::sin(angle), 1e-7) << i;
    }
    // A triangle of skew 0.25 rises over a quarter of the cycle.
    std::vector<float> tri(9);
    // The steps are an eighth of a cycle. The rise from -1 to 1 takes a quarter of the cycle
    // centred on phase 0, so the peak is already at point 1; the fall takes the other six steps at
    // 1/3 each.
    oscTriangleSkewed(tri.data(), 9, 1.0f, 0.25f, 0.0f, false);
    expectNear(tri, {0, 1, 2.0 / 3.0, 1.0 / 3.0, 0, -1.0 / 3.0, -2.0 / 3.0, -1, 0}, 1e-6, "skewed");
}

TEST(KitGenerators, ChirpsSweepFromTheirStartToTheirEndFrequency)
{
    const int n = 2001;
    std::vector<float> linear(n);
    const float end = oscChirpLinear(linear.data(), n, 10.0f, 30.0f, 0.2f);
    // The frequency averages (10 + 30) / 2 = 20 over the segment, so the phase advances 20 cycles
    // from 0.2 and returns to about 0.2.
    EXPECT_NEAR(end, std::fmod(20.0f + 0.2f, 1.0f), 1e-5f);
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / (n - 1);
        // The integral of a frequency going from 10 to 30: 10 t + 10 t^2 cycles, and 10 * 2 pi is
        // the pi * 20 of the last term.
        const double theta = 2.0 * pi * 0.2 + 2.0 * pi * 10.0 * t + pi * 20.0 * t * t;
        ASSERT_NEAR(linear[static_cast<size_t>(i)], std::sin(theta), 1e-5) << i;
    }
    // Exponential: the phase of t is f0 (r^t - 1) / ln r cycles, r = f1 / f0.
    std::vector<float> exponential(n);
    const float last = oscChirpExponential(exponential.data(), n, 5.0f, 80.0f, 0.0f);
    const double r = 80.0 / 5.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / (n - 1);
        const double cycles = 5.0 * (std::pow(r, t) - 1.0) / std::log(r);
        ASSERT_NEAR(exponential[static_cast<size_t>(i)], std::sin(2.0 * pi * cycles), 1e-5) << i;
    }
    // The phase formula at t = 1: 5 * 15 / ln 16 = 27.05 cycles, of which the fraction 0.05 is
    // returned.
    const double totalCycles = 5.0 * (r - 1.0) / std::log(r);
    EXPECT_NEAR(last, totalCycles - std::floor(totalCycles), 1e-5);
    float none[1] = {7.0f};
    // With no samples to write, the starting phase is still wrapped to its fraction: 3.75 becomes
    // 0.75.
    EXPECT_FLOAT_EQ(oscChirpExponential(none, 0, 1.0f, 2.0f, 3.75f), 0.75f);
    EXPECT_EQ(none[0], 7.0f);
}

TEST(KitGenerators, WavetableReadInterpolatesAtAFixedPointPosition)
{
    // k = 2 means 2^2 = 4 points, and the fifth entry repeats the first so that interpolation past
    // point 3 has a neighbour. The reads lie at 0.5, 1.5, 2.5 and 3.5, the last giving (3 + 0) / 2
    // = 1.5, and the position returned is 4.5 - 4 = 0.5.
    const float table[5] = {0, 1, 2, 3, 0};
    float out[4];
    EXPECT_FLOAT_EQ(wavetableReadLinear(out, 4, table, 2, 0.5f, 1.0f), 0.5f);
    expectNear(std::vector<float>(out, out + 4), {0.5, 1.5, 2.5, 1.5}, 1e-7, "table");
    // A larger table (k >= 9 moves the fraction bits the other way).
    std::vector<float> big(1025);
    // The modulo sets the extra entry at index 1024 back to 0, equal to the first.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<float>(i % 1024);
    std::vector<float> read(10);
    // The reads cross the end of the table. At 1023.25 the value lies between 1023 and the
    // repeated 0, so it is 1023 - 1023 * 0.25 = 767.25.
    const float after = wavetableReadLinear(read.data(), 10, big.data(), 10, 1020.25f, 0.5f);
    for (int i = 0; i < 10; ++i)
    {
        const double position = std::fmod(1020.25 + 0.5 * i, 1024.0);
        const double frac = position - std::floor(position);
        const double a = std::floor(position);
        const double b = std::fmod(a + 1.0, 1024.0);
        ASSERT_NEAR(read[static_cast<size_t>(i)], a + (b - a) * frac, 1e-4) << i;
    }
    EXPECT_NEAR(after, std::fmod(1020.25 + 5.0, 1024.0), 1e-4);
    // A table exponent of 40 is refused: the start position comes back without the four steps
    // added.
    EXPECT_EQ(wavetableReadLinear(out, 4, table, 40, 0.5f, 1.0f), 0.5f);
}

TEST(KitGenerators, WindowsOfOneAndTheTextbookSmallCases)
{
    float one = 0.0f;
    // A single point leaves no span n - 1 to divide by, so the windows give their peak. For the
    // cosine sums that is the sum of the coefficients: 0.5 + 0.25 = 0.75, and 0.1 + 0.2 + 0.3 +
    // 0.4 = 1.
    windowHann(&one, 1);
    EXPECT_EQ(one, 1.0f);
    windowKaiser(&one, 1, 5.0);
    EXPECT_EQ(one, 1.0f);
    windowGeneralizedHamming(&one, 1, 0.5, 0.25);
    EXPECT_FLOAT_EQ(one, 0.75f);
    windowCosine4(&one, 1, 0.1, 0.2, 0.3, 0.4);
    EXPECT_FLOAT_EQ(one, 1.0f);
    expectNear(fill(3, windowHann), {0, 1, 0}, 1e-7, "hann 3");
    // The distance of point 1 from the centre 1.5 is 0.5, so its value is 1 - 0.5 / 1.5 = 2/3.
    expectNear(fill(4, windowBartlett), {0, 2.0 / 3.0, 2.0 / 3.0, 0}, 1e-7, "bartlett 4");
    // Counts below 1 write nothing.
    float untouched[2] = {5.0f, 5.0f};
    windowBlackman(untouched, 0);
    windowGaussian(untouched, -1, 0.3);
    windowSinc(untouched, 0, 2.0);
    EXPECT_EQ(untouched[0], 5.0f);
}

TEST(KitGenerators, EveryWindowMatchesItsClosedFormAtEveryLength)
{
    // Pairs a kit window, with its extra parameters bound, with the formula for element i of n, so
    // one loop can check them all.
    struct Window
    {
        const char* name;
        std::function<void(float*, int)> generate;
        std::function<double(int i, int n)> closedForm;
    };
    auto cosineSum = [](std::vector<double> a)
    {
        // Captures the coefficients by value, because the parameter is gone by the time the
        // returned function is called.
        return [a](int i, int n)
        {
            const double theta = 2.0 * pi * i / (n - 1);
            double v = 0.0;
            // The signs alternate so that the terms all add up at the centre, where theta is pi.
            // {0.5, 0.5} becomes 0.5 - 0.5 cos(theta), which is 0 at the ends and 1 in the middle.
            for (size_t k = 0; k < a.size(); ++k)
                v += (k % 2 == 0 ? 1.0 : -1.0) * a[k] * std::cos(static_cast<double>(k) * theta);
            return v;
        };
    };
    const std::vector<Window> windows{
        {"hann", windowHann, cosineSum({0.5, 0.5})},
        {"hamming", windowHamming, cosineSum({0.53836, 0.46164})},
        {"blackman", windowBlackman, cosineSum({0.42, 0.5, 0.08})},
        {"blackman-harris 3", windowBlackmanHarris3, cosineSum({0.42323, 0.49755, 0.07922})},
        {"blackman-harris 4", windowBlackmanHarris4, cosineSum({0.35875, 0.48829, 0.14128, 0.01168})},
        {"flat top", windowFlatTop, cosineSum({0.2155625, 0.4159, 0.278, 0.0836, 0.0069375})},
        {"generalized hamming", [](float* o, int n) { windowGeneralizedHamming(o, n, 0.6, 0.4); },
         cosineSum({0.6, 0.4})},
        {"cosine 4", [](float* o, int n) { windowCosine4(o, n, 0.4, 0.3, 0.2, 0.1); },
         cosineSum({0.4, 0.3, 0.2, 0.1})},
        {"bartlett", windowBartlett,
         [](int i, int n) { return 1.0 - std::abs((i - (n - 1) / 2.0) / ((n - 1) / 2.0)); }},
        {"sinc", [](float* o, int n) { windowSinc(o, n, 3.0); },
         [](int i, int n)
         {
             // t runs from -3 pi to 3 pi. At the centre of an odd length it is zero up to
             // rounding, so a small threshold selects the limit 1 instead of dividing by it.
             const double t = -3.0 * pi + i * 6.0 * pi / (n - 1);
             return std::abs(t) < 1e-12 ? 1.0 : std::sin(t) / t;
         }},
        {"gaussian", [](float* o, int n) { windowGaussian(o, n, 0.3); },
         [](int i, int n)
         {
             // Distances are measured from the centre (n - 1) / 2, but the width scales with n,
             // not n - 1; mixing up the two shows clearly at short lengths.
             const double d = i - (n - 1) / 2.0;
             const double s = n * 0.3;
             return std::exp(-2.0 * d * d / (s * s));
         }},
        {"kaiser", [](float* o, int n) { windowKaiser(o, n, 8.6); },
         [](int i, int n)
         {
             // t is exactly -1 and 1 at the ends, so the root is 0 there and the window is 1 /
             // I0(8.6).
             const double t = 2.0 * i / (n - 1) - 1.0;
             return std::cyl_bessel_i(0.0, 8.6 * std::sqrt(1.0 - t * t)) / std::cyl_bessel_i(0.0, 8.6);
         }},
    };
    for (const auto& window : windows)
        for (int n = 2; n <= 4096; ++n)
        {
            std::vector<float> w(static_cast<size_t>(n));
            window.generate(w.data(), n);
            // Every element of the short ones; about 40 spread over the long ones, the ends and middle
            // included.
            const int step = std::max(1, n / 40);
            std::vector<int> indices{n - 1, n / 2 - 1, n / 2};
            for (int i = 0; i < n; i += step)
                indices.push_back(i);
            for (int i : indices)
                ASSERT_NEAR(w[static_cast<size_t>(i)], window.closedForm(i, n), 1e-6)
                    << window.name << " n " << n << " i " << i;
        }
}

TEST(KitGenerators, BesselI0MatchesTheStandardLibrary)
{
    // The values grow to around 1e302 at x = 700, still within double. The ratio is compared
    // instead of the difference, so the same relative error applies to the whole range.
    for (double x = 0.0; x <= 700.0; x += 0.173)
    {
        const double want = std::cyl_bessel_i(0.0, x);
        ASSERT_NEAR(besselI0(x) / want, 1.0, 1e-13) << x;
        // I0 is an even function, and a negative argument must give the identical value, not just
        // a close one.
        ASSERT_EQ(besselI0(-x), besselI0(x)) << x;
    }
    for (double x : {8.5, 12.5, 29.999, 30.0, 30.001, 700.0})
        EXPECT_NEAR(besselI0(x) / std::cyl_bessel_i(0.0, x), 1.0, 1e-13) << x;
    EXPECT_EQ(besselI0(0.0), 1.0);
}
