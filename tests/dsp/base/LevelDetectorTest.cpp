// The level detector, the envelope follower and the soft-clip limiter: the
// coefficients, the shaping of tiny levels, the limiter's trims, clippers and
// static curve against the textbook soft knee, and unusable input. The
// detector and limiter cases run once plainly and once with denormals flushed.

#include "dsp/base/QXVLevelDetector.h"
#include "dsp/effects/tone/QXVSoftClipLimiter.h"
#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
constexpr float rate = 48000.0f;

// The textbook soft knee: threshold t, knee width w, ratio r.
double softKnee(double x, double t, double w, double r)
{
    // Below the knee the level is unchanged. The three branches meet at the knee's edges: with t =
    // 12, w = 24 and r = 4, an input of 24 gives 24 - 0.75 * 576 / 48 = 15 here and 12 + 12 / 4 =
    // 15 on the straight line.
    if (2.0 * (x - t) < -w)
        return x;
    if (2.0 * std::abs(x - t) <= w)
        return x + (1.0 / r - 1.0) * std::pow(x - t + w / 2.0, 2.0) / (2.0 * w);
    return t + (x - t) / r;
}

// prepare comes before setMode because setMode turns its times into steps of the sample rate, as
// the constants test further down shows.
std::unique_ptr<QXVSoftClipLimiter> preparedLimiter(int mode)
{
    auto limiter = std::make_unique<QXVSoftClipLimiter>();
    limiter->prepare(rate, 512.0f);
    limiter->setMode(mode);
    return limiter;
}

// Runs each case plainly and with denormals flushed (FTZ/DAZ).
class DetectorAndLimiter : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The optional is filled only for the flushed run. It belongs to the fixture, so flushing
        // lasts through the test body and the previous floating-point mode returns when the
        // fixture is destroyed.
        if (GetParam())
            noDenormals.emplace();
    }
    std::optional<juce::ScopedNoDenormals> noDenormals;
};
} // namespace

namespace
{
std::string denormalsName(const ::testing::TestParamInfo<bool>& flushed)
{
    return flushed.param ? "Flushed" : "Kept";
}
} // namespace

// The parameter false keeps denormals and true flushes them; denormalsName turns that into the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Denormals, DetectorAndLimiter, ::testing::Values(false, true), denormalsName);

TEST_P(DetectorAndLimiter, TenMillisecondsInBlocksOf480AtFortyEightKilohertzIsOneStep)
{
    QXVEnvelopeFollowerCore follower;
    follower.prepare(rate);
    follower.setTimes(0.01f, 0.1f, 1.0f);
    // The call takes two channel values and the block length, and the step counts are read after
    // it. 0.01 s at 48 kHz is 480 samples, one block, so the attack coefficient is exp(-1); the
    // release of 0.1 s is ten blocks, hence exp(-0.1).
    follower.setRateDivisor(0.0f, 0.0f, 480);
    EXPECT_EQ(follower.detector.mode, 2);
    EXPECT_NEAR(follower.detector.attackSteps, 1.0f, 1.0e-6f);
    EXPECT_NEAR(follower.detector.attackCoefficient, std::exp(-1.0), 1.0e-6);
    EXPECT_NEAR(follower.detector.releaseCoefficient, std::exp(-0.1), 1.0e-6);
}

TEST_P(DetectorAndLimiter, FollowerTracksPeaksAndLevelScalesOrInverts)
{
    QXVEnvelopeFollowerCore follower;
    follower.prepare(rate);
    follower.setTimes(0.0f, 0.01f, 1.0f);
    // The follower uses the larger magnitude of the two values, so 0.2 and -0.6 give 0.6.
    EXPECT_NEAR(follower.setRateDivisor(0.2f, -0.6f, 480), 0.6f, 1.0e-6f) << "no attack: the peak at once";
    // The release of 0.01 s is exactly one block of 480 samples, which takes 0.6 down to 0.6 / e,
    // about 0.221.
    const float released = follower.setRateDivisor(0.0f, 0.0f, 480);
    EXPECT_NEAR(released, 0.6 * std::exp(-1.0), 1.0e-6) << "one release step";
    EXPECT_EQ(follower.setRateDivisor(0.5f, 0.5f, 0), released) << "an empty block takes no step";

    QXVEnvelopeFollowerCore inverted;
    inverted.prepare(rate);
    // With a negative level silence reads as 1 instead of 0; with the positive level of 0.5 set
    // below it reads as 0 again.
    inverted.setTimes(0.01f, 0.01f, -1.0f);
    EXPECT_EQ(inverted.setRateDivisor(0.0f, 0.0f, 256), 1.0f);
    inverted.setTimes(0.01f, 0.01f, 0.5f);
    EXPECT_EQ(inverted.setRateDivisor(0.0f, 0.0f, 256), 0.0f);
}

TEST_P(DetectorAndLimiter, TinyLevelsArePulledToZero)
{
    // Below 1.6e-5 a level x becomes x * x / 1.6e-5, so 1e-6 turns into 6.25e-8. Just above that
    // limit it passes unchanged.
    EXPECT_NEAR(QXVLevelDetector::shape(1.0e-6f), 6.25e-8f, 1.0e-13f);
    EXPECT_EQ(QXVLevelDetector::shape(0.5f), 0.5f);
    EXPECT_EQ(QXVLevelDetector::shape(1.6e-5f * 1.01f), 1.6e-5f * 1.01f);
    if (!GetParam()) // with denormals flushed the argument is 0 already
    {
        EXPECT_EQ(QXVLevelDetector::shape(1.0e-39f), 0.0f);
    }

    QXVLevelDetector detector;
    detector.mode = 0;
    detector.releaseCoefficient = 0.5f;
    detector.processSample(1.0f);
    // Halving from at most 1 brings the envelope under 1.6e-5 within 16 steps, where the extra
    // pull sets in. The 200 steps leave ample room to reach exactly zero.
    for (int i = 0; i < 200; ++i)
        detector.processSample(0.0f);
    EXPECT_EQ(detector.envelope, 0.0f);
}

TEST_P(DetectorAndLimiter, DetectorsReadNonFiniteMagnitudesAsSilence)
{
    for (int mode = 0; mode <= 3; ++mode)
    {
        QXVLevelDetector detector;
        detector.mode = mode;
        detector.attackCoefficient = 0.9f;
        detector.releaseCoefficient = 0.9f;
        // A finite sample first gives the detector something to hold. Its state feeds into later
        // results, so a single NaN stored in the envelope or the peak would keep coming back,
        // which is why the peak is checked as well.
        detector.processSample(0.5f);
        for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
            EXPECT_TRUE(std::isfinite(detector.processSample(bad))) << mode;
        EXPECT_TRUE(std::isfinite(detector.peak));
    }
}

TEST_P(DetectorAndLimiter, TrimsAndClippersMapKnownLevels)
{
    const float inputs[] = {0.1f, 0.5f, 1.0f, 3.0f};
    const double mode1[] = {0.099669, 0.461997, 0.758043, 0.944061};
    const double mode2[] = {0.100024, 0.502203, 0.905803, 0.944061};
    for (const int mode : {1, 2})
        for (size_t i = 0; i < 4; ++i)
        {
            // The channels get opposite signs, so the check on r also shows that the curve is odd:
            // a negative sample maps to the negated result.
            float l = inputs[i], r = -inputs[i];
            applyLimiterModeTrim(&l, &r, 1, mode);
            const double want = mode == 1 ? mode1[i] : mode2[i];
            EXPECT_NEAR(l, want, 1.0e-6) << mode << " at " << inputs[i];
            EXPECT_NEAR(r, -want, 1.0e-6);
        }
    // Far beyond full scale both signs land exactly on the clipper's ceiling, the value that the
    // tables above already reach for an input of 3.
    float big = 40.0f, negative = -7.0f;
    applyLimiterModeTrim(&big, &negative, 1, 1);
    EXPECT_EQ(big, 0.9440609f);
    EXPECT_EQ(negative, -0.9440609f);
}

TEST_P(DetectorAndLimiter, StaticCurveIsTheTextbookSoftKnee)
{
    for (const int mode : {1, 2})
    {
        const auto limiter = preparedLimiter(mode);
        // Mode 1 has its knee from -6 to 6 dB and is practically flat above it; mode 2 has its
        // knee from 0 to 24 dB and then rises by 1 dB for 4 dB of input.
        const double t = mode == 1 ? 0.0 : 12.0, w = mode == 1 ? 12.0 : 24.0, r = mode == 1 ? 1.0e7 : 4.0;
        // Steps of 0.25 are exact in float, so the level gathers no rounding error over the 321
        // points.
        for (float level = -40.0f; level <= 40.0f; level += 0.25f)
            ASSERT_NEAR(limiter->computeOutputLevel(level), softKnee(level, t, w, r), 1.0e-4)
                << mode << " " << level;
    }
    const auto one = preparedLimiter(1);
    EXPECT_NEAR(one->computeOutputLevel(12.0f), 0.0f, 1.0e-5f);
    // At the threshold of mode 1 the knee takes off nearly 36 / 24 = 1.5 dB.
    EXPECT_NEAR(one->computeOutputLevel(0.0f), -1.5f, 1.0e-5f);
    EXPECT_EQ(one->computeOutputLevel(-10.0f), -10.0f);
    const auto two = preparedLimiter(2);
    EXPECT_NEAR(two->computeOutputLevel(24.0f), 15.0f, 1.0e-5f);
    // The middle of mode 2's knee: 12 - 0.75 * 144 / 48 = 9.75. At 0 dB, the lower edge, the
    // quadratic term vanishes and the level passes exactly.
    EXPECT_NEAR(two->computeOutputLevel(12.0f), 9.75f, 1.0e-5f);
    EXPECT_EQ(two->computeOutputLevel(0.0f), 0.0f);
}

TEST_P(DetectorAndLimiter, ASteadyLevelSettlesOnTheStaticCurve)
{
    // Mode 2: 24 dB after the trim comes out at 15 dB before the clipper;
    // mode 1: 12 dB at about 0 dB; -10 dB passes unchanged.
    const std::tuple<int, float, float> cases[] = {{2, 24.0f, 15.0f}, {1, 12.0f, 0.0f}, {1, -10.0f, -10.0f}};
    for (const auto& [mode, in, out] : cases)
    {
        const auto limiter = preparedLimiter(mode);
        const float x = std::pow(10.0f, in / 20.0f);
        float l = x, r = x;
        // Two seconds is ten times mode 2's attack time of 0.2 s, enough for the level to settle
        // within the 0.05 dB allowed.
        for (int i = 0; i < 2 * static_cast<int>(rate); ++i)
        {
            // compressSample writes its result back, so the input is loaded again for each sample;
            // otherwise the limiter would go on compressing its own output.
            l = x, r = x;
            limiter->compressSample(l, r);
        }
        EXPECT_NEAR(20.0 * std::log10(l), out, 0.05) << mode << " at " << in;
        EXPECT_EQ(l, r);
    }
}

TEST_P(DetectorAndLimiter, OtherModesPassEverySampleUntouched)
{
    std::vector<float> left = {0.1f, -5.0f, 2.0f, std::nanf("")}, right = {3.0f, 0.0f, -0.25f, 1.0e30f};
    for (const int mode : {0, 3})
    {
        auto l = left, r = right;
        applyLimiterModeTrim(l.data(), r.data(), 4, mode);
        const auto limiter = preparedLimiter(mode);
        limiter->process(l.data(), r.data(), 4);
        // The bytes are compared because the data contains a NaN, which is not equal to itself.
        EXPECT_EQ(std::memcmp(l.data(), left.data(), sizeof(float) * 4), 0) << mode;
        EXPECT_EQ(std::memcmp(r.data(), right.data(), sizeof(float) * 4), 0) << mode;
    }
}

TEST_P(DetectorAndLimiter, NonFiniteSamplesLeaveAsSilenceAndTheLimiterRecovers)
{
    for (const int mode : {1, 2})
    {
        const auto limiter = preparedLimiter(mode);
        std::vector<float> l(64, 0.5f), r(64, -0.5f);
        // The two bad samples sit in different channels at different places, so both detectors are
        // put to the test.
        l[10] = std::nanf("");
        r[20] = INFINITY;
        limiter->process(l.data(), r.data(), 64);
        EXPECT_EQ(l[10], 0.0f);
        EXPECT_EQ(r[20], 0.0f);
        for (size_t i = 0; i < 64; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
        // A non-finite envelope would spoil the blocks that follow, so the detectors' state is
        // checked and not just the output.
        EXPECT_TRUE(std::isfinite(limiter->leftDetector.envelope));
        EXPECT_TRUE(std::isfinite(limiter->rightDetector.envelope));
        // Well after the NaN at index 10 the steady 0.5 must come through again, not a channel
        // stuck in silence.
        EXPECT_GT(l[63], 0.4f);

        // The trim is also called on its own, since it has to turn non-finite samples into zero
        // without the limiter around it.
        float a = std::nanf(""), b = -INFINITY;
        applyLimiterModeTrim(&a, &b, 1, mode);
        EXPECT_EQ(a, 0.0f);
        EXPECT_EQ(b, 0.0f);
    }
}

TEST_P(DetectorAndLimiter, SilenceGivesTheFloorLevelAndUnityGain)
{
    const auto limiter = preparedLimiter(2);
    float l = 0.0f, r = 0.0f;
    limiter->compressSample(l, r);
    // The logarithm of zero would be minus infinity; the level stops at -100 dB instead. That is
    // far below mode 2's knee, so the gain is exactly 1.
    EXPECT_EQ(limiter->levelLeft, -100.0f);
    EXPECT_EQ(limiter->gainLeft, 1.0f);
}

TEST(SoftClipLimiter, ModeSetsItsConstantsAndTheDetectorsStepsOfTheRate)
{
    const auto limiter = preparedLimiter(1);
    // The slope is 1 / ratio - 1. For the ratio 1e7 of mode 1 the nearest float is -0.99999988,
    // and for the ratio 4 of mode 2 it is -0.75.
    EXPECT_EQ(limiter->slope, -0.99999988f);
    EXPECT_EQ(limiter->leftDetector.mode, 0);
    EXPECT_NEAR(limiter->leftDetector.attackSteps, 0.1f * rate, 1.0e-3f);
    // The release of 0.025 s is 1200 samples, so the coefficient is exp(-2 / 1200), about 0.9983.
    EXPECT_NEAR(limiter->rightDetector.releaseCoefficient, std::exp(-2.0 / (0.025 * rate)), 1.0e-7);
    limiter->setMode(2);
    EXPECT_EQ(limiter->slope, -0.75f);
    // The upper end of the knee is the threshold plus half the width: 12 + 24 / 2 = 24 dB.
    EXPECT_EQ(limiter->kneeUpper, 24.0f);
    EXPECT_NEAR(limiter->leftDetector.attackSteps, 0.2f * rate, 1.0e-3f);
}

TEST(SoftClipLimiter, ProcessingAllocatesNothing)
{
    const auto limiter = preparedLimiter(2);
    std::vector<float> l(512), r(512);
    juce::Random random(3);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = 4.0f * random.nextFloat() - 2.0f, r[i] = l[i] * 0.5f;
    tessaly::test::ScopedAllocationCount allocations;
    for (int block = 0; block < 20; ++block)
    {
        // The mode changes before each block inside the counted section, so switching modes must
        // not allocate either.
        limiter->setMode(block % 2 == 0 ? 1 : 2);
        limiter->process(l.data(), r.data(), 512);
    }
    EXPECT_EQ(allocations.count(), 0u);
}
