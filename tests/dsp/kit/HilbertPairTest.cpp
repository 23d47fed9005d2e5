// The Hilbert pair measured with sines (phase difference and gains fitted by
// least squares in double), its behaviour in silence and its offsets.

#include "dsp/filters/FilterReference.h"
#include "dsp/kit/filters/QXVHilbertPair.h"
#include "dsp/kit/vectors/QXVVectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ref = tessaly::test::reference;

namespace
{
// Describes y as gain * sin(angle + phase), the phase in radians.
struct Fit
{
    double gain, phase;
};

// a sin + b cos fitted over the samples from `settle` on.
Fit fitSine(const std::vector<float>& y, double cyclesPerSample, size_t settle)
{
    // Sums for the 2 by 2 normal equations. The cross term sc is kept because the window need not
    // span whole periods, so sine and cosine are not exactly orthogonal over it.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t n = settle; n < y.size(); ++n)
    {
        // The angle counts from sample 0, not from `settle`, so fits of two outputs share a time
        // origin and their phases can be subtracted.
        const double angle = 2.0 * ref::pi * cyclesPerSample * static_cast<double>(n);
        const double s = std::sin(angle), c = std::cos(angle);
        ss += s * s, cc += c * c, sc += s * c, ys += y[n] * s, yc += y[n] * c;
    }
    // Zero when the sine vanishes at every sample, as at 0 cycles per sample, so callers must keep
    // such frequencies out.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    // A pure cosine has a = 0, b = 1 and yields gain 1 and phase pi / 2, a lead of 90 degrees over
    // the sine.
    return {std::hypot(a, b), std::atan2(b, a)};
}

// Each call draws new offsets, so two runs meant to match exactly must start from copies of one
// state, not from two calls.
DenormalGuardState freshState()
{
    DenormalGuardState state;
    initDenormalGuardState(state);
    return state;
}
} // namespace

TEST(HilbertPair, SecondOutputLeadsByNinetyDegreesAtUnitGainAcrossTheBand)
{
    constexpr size_t settle = 96000, measured = 16384; // 2 s at 48 kHz, then the fit
    std::vector<double> frequencies;
    for (int i = 0; i <= 40; ++i)
        frequencies.push_back(0.0004 + (0.4996 - 0.0004) * i / 40.0);
    // The even grid has a step of 0.01248 and would leave the low end, between 0.0004 and 0.0129,
    // untested.
    for (const double f : {0.001, 0.003, 0.01})
        frequencies.push_back(f);
    for (const double f : frequencies)
    {
        auto state = freshState();
        std::vector<float> first(settle + measured), second(settle + measured);
        for (size_t n = 0; n < first.size(); ++n)
        {
            const auto x = static_cast<float>(std::sin(2.0 * ref::pi * f * static_cast<double>(n)));
            // One sample per call: the filter memory has to carry over between calls, and the
            // offset pair changes with every sample.
            hilbertTransformProcess(state, &x, &first[n], &second[n], 1);
        }
        const auto a = fitSine(first, f, settle), b = fitSine(second, f, settle);
        const double lead = ref::phaseDifference(b.phase, a.phase) * 180.0 / ref::pi;
        EXPECT_NEAR(lead, 90.0, 0.015) << f;
        EXPECT_NEAR(a.gain, 1.0, 1.0e-4) << f;
        EXPECT_NEAR(b.gain, 1.0, 1.0e-4) << f;
    }
}

TEST(HilbertPair, SilenceSettlesAtTinyNormalNumbers)
{
    auto state = freshState();
    const float zero = 0.0f;
    // With zero input, whatever comes out stems from the offsets alone. The run is 10 s at 48 kHz,
    // long enough for decaying memory to reach subnormal range if nothing held it up.
    for (int n = 0; n < 480000; ++n)
    {
        float first = 0.0f, second = 0.0f;
        hilbertTransformProcess(state, &zero, &first, &second, 1);
        for (const float y : {first, second})
        {
            ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << n;
            ASSERT_LT(std::abs(y), 1.0e-13f) << n;
        }
    }
    // The section memory is checked as well, since normal outputs alone would not show a subnormal
    // value held in it.
    for (const float s : state.sectionStates)
        EXPECT_NE(std::fpclassify(s), FP_SUBNORMAL);
}

TEST(HilbertPair, OffsetsLieInTheirBandsAndDifferFromRecordToRecord)
{
    const auto a = freshState(), b = freshState();
    bool differ = false;
    for (int i = 0; i < 16; ++i)
    {
        // Even entries are positive and odd ones mostly negative but smaller. A neighbouring pair
        // therefore sums to between about 6e-16 and 1.6e-15 and cannot cancel to zero.
        const float v = a.offsets[i];
        if (i % 2 == 0)
        {
            EXPECT_GE(v, 1.0e-15f);
            EXPECT_LE(v, 1.5e-15f);
        }
        else
        {
            EXPECT_GE(v, -4.0e-16f);
            EXPECT_LE(v, 1.0e-16f);
        }
        // One differing entry is enough, as single random draws could coincide.
        differ = differ || a.offsets[i] != b.offsets[i];
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(a.offsetIndex, 0);
    EXPECT_EQ(a.delayedOutput, 0.0f);
}

TEST(HilbertPair, EveryCallMovesTheOffsetPairOnEvenWithNoSamples)
{
    auto state = freshState();
    float x = 0.0f, y1 = 0.0f, y2 = 0.0f;
    for (int call = 1; call <= 9; ++call)
    {
        // Alternates the counts -1 and 0, neither of which touches a sample.
        hilbertTransformProcess(state, &x, &y1, &y2, call % 2 == 0 ? 0 : -1);
        // The index steps by 2 and wraps at 16 through the mask 14: call 7 gives 14, call 8 gives
        // 16 & 14 = 0, call 9 gives 2.
        EXPECT_EQ(state.offsetIndex, (2 * call) & 14) << call;
    }
    // The output may be the input array.
    float samples[4] = {1.0f, 0.5f, -0.25f, 0.0f};
    float other[4] = {};
    // Copied before processing, so both runs start with the same offsets at the same index and can
    // be compared exactly.
    auto twin = state;
    float copy[4] = {1.0f, 0.5f, -0.25f, 0.0f}, out1[4], out2[4];
    hilbertTransformProcess(state, samples, samples, other, 4);
    hilbertTransformProcess(twin, copy, out1, out2, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(samples[i], out1[i]);
        EXPECT_EQ(other[i], out2[i]);
    }
}

TEST(HilbertPair, ABytewiseCopyRunsIdenticallyAndIndependently)
{
    auto original = freshState();
    const auto noise = ref::whiteNoise(2000, 31);
    std::vector<float> scratch(2000), scratch2(2000);
    hilbertTransformProcess(original, noise.data(), scratch.data(), scratch2.data(), 2000);

    DenormalGuardState copy, witness;
    // Works only while the record holds no pointer into itself. Copy and witness get the same
    // input while the original, run in between, gets another, so memory shared with it would make
    // them differ.
    std::memcpy(&copy, &original, sizeof copy);
    std::memcpy(&witness, &original, sizeof witness);
    const auto other = ref::whiteNoise(500, 37);
    for (int n = 0; n < 500; ++n)
    {
        float a1, a2, b1, b2, c1, c2;
        hilbertTransformProcess(original, &noise[static_cast<size_t>(n)], &a1, &a2, 1); // fed differently
        hilbertTransformProcess(copy, &other[static_cast<size_t>(n)], &b1, &b2, 1);
        hilbertTransformProcess(witness, &other[static_cast<size_t>(n)], &c1, &c2, 1);
        // Compares bits, which also tells -0 from 0.
        ASSERT_EQ(std::memcmp(&b1, &c1, sizeof b1), 0);
        ASSERT_EQ(std::memcmp(&b2, &c2, sizeof b2), 0);
    }
}

TEST(HilbertPair, ResetClearsTheMemoryKeepsTheOffsetsAndTakesNoLock)
{
    auto state = freshState();
    const auto noise = ref::whiteNoise(300, 41);
    std::vector<float> a(300), b(300);
    hilbertTransformProcess(state, noise.data(), a.data(), b.data(), 300);
    DenormalGuardState before = state;

    // The count is taken as a baseline, since earlier initialisations on this thread may have
    // raised it.
    const auto locks = noiseLocksTakenOnThisThread();
    resetDenormalGuardState(state);
    EXPECT_EQ(noiseLocksTakenOnThisThread(), locks);
    EXPECT_EQ(std::memcmp(state.offsets, before.offsets, sizeof state.offsets), 0);
    for (const float s : state.sectionStates)
        EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(state.delayedOutput, 0.0f);
    EXPECT_EQ(state.offsetIndex, 0);

    // Initialising again must raise the count. This also shows that the counter reacts, so the
    // equality after the reset means something.
    initDenormalGuardState(state);
    EXPECT_GT(noiseLocksTakenOnThisThread(), locks);
}

TEST(HilbertPair, TwoChannelsAtOnceLeadByNinetyDegreesAndMatchOneChannelAtATime)
{
    // Different sines left and right (so a mixed-up channel shows), and
    // silence on one side; fitted as above, and against the one-channel calls.
    struct Case
    {
        double left, right; // cycles per sample; 0: silence
    };
    constexpr size_t settle = 96000, measured = 16384;
    for (const auto& c : {Case{0.01, 0.2}, Case{0.3, 0.0013}, Case{0.0, 0.05}, Case{0.45, 0.45}})
    {
        auto left = freshState(), right = freshState();
        // Copied before the first sample: with the same offsets and memory, the pair call and the
        // single calls can be held to exact equality.
        auto leftAlone = left, rightAlone = right;
        std::vector<float> outputs[4];
        for (auto& o : outputs)
            o.resize(settle + measured);
        // Counted instead of asserted per sample, so that a fault gives one failure per case and
        // not thousands.
        size_t mismatches = 0;
        for (size_t n = 0; n < settle + measured; ++n)
        {
            const auto t = static_cast<double>(n);
            const auto x = static_cast<float>(std::sin(2.0 * ref::pi * c.left * t));
            const auto y = static_cast<float>(std::sin(2.0 * ref::pi * c.right * t));
            float l[2], r[2];
            hilbertTransformProcessPair(left, right, x, y, l, r);
            // Channel ch occupies entries 2 ch and 2 ch + 1, first output before second. The
            // checks below index by this layout.
            outputs[0][n] = l[0], outputs[1][n] = l[1], outputs[2][n] = r[0], outputs[3][n] = r[1];
            float a1, a2, b1, b2;
            hilbertTransformProcess(leftAlone, &x, &a1, &a2, 1);
            hilbertTransformProcess(rightAlone, &y, &b1, &b2, 1);
            if (a1 != l[0] || a2 != l[1] || b1 != r[0] || b2 != r[1])
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0u) << c.left << " " << c.right;
        const double frequencies[2] = {c.left, c.right};
        for (int ch = 0; ch < 2; ++ch)
        {
            const double f = frequencies[ch];
            // A silent channel cannot be fitted: all its sines are 0, the determinant is 0 and the
            // fit would divide by it.
            if (f == 0.0)
            {
                // Silence stays at the tiny offsets' level.
                for (size_t n = settle; n < settle + measured; ++n)
                    ASSERT_LT(std::abs(outputs[2 * ch][n]) + std::abs(outputs[2 * ch + 1][n]), 1.0e-12f);
                continue;
            }
            const auto a = fitSine(outputs[2 * ch], f, settle), b = fitSine(outputs[2 * ch + 1], f, settle);
            EXPECT_NEAR(ref::phaseDifference(b.phase, a.phase) * 180.0 / ref::pi, 90.0, 0.015) << f;
            EXPECT_NEAR(a.gain, 1.0, 1.0e-4) << f;
            EXPECT_NEAR(b.gain, 1.0, 1.0e-4) << f;
        }
    }
}
