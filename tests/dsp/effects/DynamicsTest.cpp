// Band dynamics against the textbook soft-knee static curves (attack and
// release 0), their smoothing, the multiband compressor, and the ducker's
// mappings and gains against closed forms.

#include "dsp/effects/tone/QXVDynamics.h"
#include "dsp/filters/FilterReference.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ref = tessaly::test::reference;

namespace
{
constexpr float rate = 48000.0f;

double toLinear(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

// The textbook static curves: gain in dB for a level, with threshold T, ratio R and knee width K.
double downwardCurve(double level, double t, double r, double k)
{
    const double over = level - t;
    // K is the full width of the knee, so the squared distance runs from 0 at T - K/2 to K^2 at T
    // + K/2, where the result is (1/R - 1) x K/2, the straight line's value.
    if (k > 0.0 && std::abs(over) < k / 2.0)
        return (1.0 / r - 1.0) * std::pow(over + k / 2.0, 2) / (2.0 * k);
    return over > 0.0 ? (1.0 / r - 1.0) * over : 0.0;
}

// Upward: below the threshold the level is raised by (1 - 1/R) of its distance, at most by E.
double upwardCurve(double level, double t, double r, double k, double e)
{
    // The distance is negative below the threshold, and so is 1/R - 1, so their product is a
    // boost.
    const double under = level - t;
    double gain = 0.0;
    if (k > 0.0 && std::abs(under) < k / 2.0)
        gain = (1.0 / r - 1.0) * std::pow(under - k / 2.0, 2) / (-2.0 * k);
    else if (under < 0.0)
        gain = (1.0 / r - 1.0) * under;
    return std::min(std::max(gain, 0.0), e);
}

// With attack and release at 0 the gain follows each sample at once, so the static curve can be
// read from a single call.
std::unique_ptr<QXVDynamicsHQ> dynamics(int mode, float threshold, float ratio, float knee, float link = 1.0f,
                                        float maximum = 36.0f)
{
    auto d = std::make_unique<QXVDynamicsHQ>();
    d->prepare(rate, 256.0f);
    d->setParameters(mode, 0.0f, 0.0f, threshold, ratio, link, maximum, knee, 3, true);
    return d;
}

// The right channel gets the negated sample: equal gains show that only the magnitude counts. Each
// call also moves the detectors on by one sample, which the release test uses to let time pass.
float gainAt(QXVDynamicsHQ& d, double levelDecibels)
{
    float left = 0.0f, right = 0.0f;
    const auto x = static_cast<float>(toLinear(levelDecibels));
    d.process(x, -x, left, right);
    EXPECT_EQ(left, right);
    return left;
}
} // namespace

TEST(BandDynamics, DownwardCurveWithAndWithoutAKnee)
{
    auto hard = dynamics(QXVDynamicsHQ::downward, -24.0f, 4.0f, 0.0f);
    // 12 dB over the threshold at ratio 4 leaves 3 dB, so the gain is -9 dB.
    EXPECT_NEAR(gainAt(*hard, -12.0), -9.0, 1.0e-4);
    EXPECT_EQ(gainAt(*hard, -30.0), 0.0f);
    EXPECT_EQ(gainAt(*hard, -24.0), 0.0f);

    auto soft = dynamics(QXVDynamicsHQ::downward, -24.0f, 4.0f, 6.0f);
    // On the threshold, halfway through a knee of 6 dB, the curve already gives -0.75 x 3^2 / 12 =
    // -0.5625 dB, where the hard curve gives 0.
    EXPECT_NEAR(gainAt(*soft, -24.0), (0.25 - 1.0) * 9.0 / 12.0, 1.0e-5);
    EXPECT_NEAR(gainAt(*soft, -27.0), 0.0, 1.0e-5);
    // The knee meets the straight parts: at T + 3 the curve is (1/R - 1) x 3 from both sides, at T - 3 it is
    // 0.
    for (const float side : {-1.0e-5f, 1.0e-5f})
    {
        // gainTerm takes a level in dB, so the curve is read directly, without the rounding of a
        // trip through amplitude and back. The offset of 1e-5 is still larger than float spacing
        // at these values.
        EXPECT_NEAR(soft->gainTerm(-21.0f + side), -0.75 * 3.0, 1.0e-5);
        EXPECT_NEAR(soft->gainTerm(-27.0f + side), 0.0, 1.0e-5);
    }
    for (double level = -60.0; level <= 0.0; level += 0.37)
        EXPECT_NEAR(gainAt(*soft, level), downwardCurve(level, -24.0, 4.0, 6.0), 2.0e-4) << level;
}

TEST(BandDynamics, UpwardCurveStaysBetweenZeroAndItsLargestGain)
{
    auto up = dynamics(QXVDynamicsHQ::upward, -36.0f, 2.0f, 0.0f);
    // 24 dB under the threshold at ratio 2 is raised by half that distance.
    EXPECT_NEAR(gainAt(*up, -60.0), 12.0, 1.0e-4);
    float left = 0.0f, right = 0.0f;
    up->process(0.0f, 0.0f, left, right); // silence: the largest boost
    EXPECT_NEAR(left, 36.0f, 1.0e-4);
    // The boost reaches its limit of 36 dB at 72 dB under the threshold, at -108 dB. The sweep
    // starts at -140, so it crosses the limit, the slope and the flat part above the threshold.
    for (double level = -140.0; level <= 6.0; level += 0.53)
    {
        const float g = gainAt(*up, level);
        ASSERT_GE(g, 0.0f);
        ASSERT_LE(g, 36.0f);
        EXPECT_NEAR(g, upwardCurve(level, -36.0, 2.0, 0.0, 36.0), 2.0e-4) << level;
    }
    auto softUp = dynamics(QXVDynamicsHQ::upward, -36.0f, 3.0f, 8.0f);
    for (double level = -80.0; level <= 0.0; level += 0.41)
        EXPECT_NEAR(gainAt(*softUp, level), upwardCurve(level, -36.0, 3.0, 8.0, 36.0), 2.0e-4) << level;
}

TEST(BandDynamics, ChannelLinkSharesTheLouderLevel)
{
    const float loud = static_cast<float>(toLinear(-6.0)), quiet = static_cast<float>(toLinear(-40.0));
    auto linked = dynamics(QXVDynamicsHQ::downward, -24.0f, 4.0f, 0.0f, 1.0f);
    float left = 0.0f, right = 0.0f;
    linked->process(loud, quiet, left, right);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(left, downwardCurve(-6.0, -24.0, 4.0, 0.0), 1.0e-4);

    auto independent = dynamics(QXVDynamicsHQ::downward, -24.0f, 4.0f, 0.0f, 0.0f);
    independent->process(loud, quiet, left, right);
    EXPECT_NEAR(left, downwardCurve(-6.0, -24.0, 4.0, 0.0), 1.0e-4);
    // Unlinked, the quiet channel at -40 dB stays under the threshold and must have no reduction
    // at all.
    EXPECT_EQ(right, 0.0f);

    auto half = dynamics(QXVDynamicsHQ::downward, -24.0f, 4.0f, 0.0f, 0.5f);
    half->process(loud, quiet, left, right);
    // The link averages amplitudes, not dB. Halfway between 0.01 and 0.501 is 0.256, or -11.8 dB,
    // which gives a reduction of about 9.1 dB. Averaging the levels in dB would give -23 and a
    // reduction of only 0.75 dB.
    const double mixed = 20.0 * std::log10(quiet + 0.5 * (loud - quiet));
    EXPECT_NEAR(right, downwardCurve(mixed, -24.0, 4.0, 0.0), 1.0e-4);
}

TEST(BandDynamics, AttackAndReleaseSmoothTheGain)
{
    // Release of 10 ms: after the level drops, the reduction falls as a one-pole.
    auto d = std::make_unique<QXVDynamicsHQ>();
    d->prepare(rate, 256.0f);
    d->setParameters(QXVDynamicsHQ::downward, 0.0f, 0.01f, -24.0f, 4.0f, 1.0f, 0.0f, 0.0f, 0, true);
    EXPECT_EQ(d->leftDetector.attackCoefficient, 0.0f);
    // A release of 0.01 s at 48 kHz is 480 samples, and in detector mode 0 the coefficient is
    // exp(-1/480) for each sample.
    EXPECT_NEAR(d->leftDetector.releaseCoefficient, std::exp(-1.0 / (0.01 * rate)), 1.0e-7);
    EXPECT_NEAR(gainAt(*d, -12.0), -9.0, 1.0e-4); // attack 0: at once
    float g = 0.0f;
    for (int i = 0; i < 480; ++i)
        g = gainAt(*d, -60.0);
    // -60 dB lies under the threshold, so the reduction falls towards 0. After 480 samples, one
    // time constant, 9/e = 3.31 dB of it are left.
    EXPECT_NEAR(g, -9.0 * std::exp(-480.0 / 480.0), 1.0e-3);
}

TEST(BandDynamics, TheMultibandCompressorReducesTheBandThatHoldsTheTone)
{
    QXVQuillaneCompressor compressor;
    compressor.prepare(rate, 256.0f);
    for (auto& band : compressor.bands)
    {
        band.source.downwardRatio = 4.0f;
        band.source.downwardThreshold = -24.0f;
        band.source.kneeWidth = 0.0f;
        band.source.attackTime = 0.0f;
        band.source.releaseTime = 0.2f; // the peak held: a steady gain
        band.source.upwardDisabled = true;
    }
    // The lower band does not compress and is turned down by 20 dB. A tone sent there by mistake
    // would come out near -26 dB instead of the expected -19.5, so the test tells the bands apart.
    compressor.bands[0].source.bypassed = 1;
    compressor.bands[0].source.makeupDecibels = -20.0f;
    compressor.applySettings(true);
    const float crossovers[1] = {100.0f};
    // A 3 kHz tone at -6 dB in the upper of two bands: 18 dB over the threshold, so -13.5 dB of gain.
    const auto amplitude = static_cast<float>(toLinear(-6.0));
    juce::AudioBuffer<float> buffer(2, 256);
    std::vector<float> out;
    for (int start = 0; start < 48000; start += 256)
    {
        for (int i = 0; i < 256; ++i)
        {
            // The phase is taken from the running position start + i, so the tone continues across
            // blocks without clicks. process works in place, so the buffer is refilled each time.
            const auto x =
                amplitude * static_cast<float>(std::sin(2.0 * ref::pi * 3000.0 * (start + i) / rate));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
        }
        compressor.process(buffer, 2, crossovers);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
    }
    // Only the samples from 24000 on are measured, which leaves half a second for the filters and
    // the gain to settle.
    const double level = tessaly::test::reference::decibels(
        tessaly::test::measure::toneAmplitude(out, 24000, out.size(), 3000.0, rate));
    EXPECT_NEAR(level, -6.0 + downwardCurve(-6.0, -24.0, 4.0, 0.0), 0.05);
}

TEST(BandDynamics, ProcessingAllocatesNothing)
{
    QXVQuillaneCompressor compressor;
    compressor.prepare(rate, 256.0f);
    compressor.applySettings(true);
    // Five crossovers make six bands, so the count passed to process must be one more than the
    // number of crossovers.
    const float crossovers[5] = {100.0f, 400.0f, 1600.0f, 5000.0f, 12000.0f};
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    tessaly::test::ScopedAllocationCount count;
    for (int i = 0; i < 4; ++i)
    {
        compressor.applySettings(false);
        compressor.process(buffer, 6, crossovers);
    }
    // Constructed while the counter runs and used without prepare, so construction, setParameters
    // and the first sample must all do without the heap.
    QXVDynamicsHQ d;
    float l = 0.0f, r = 0.0f;
    d.setParameters(1, 0.01f, 0.1f, -30.0f, 2.0f, 0.5f, 24.0f, 6.0f, 2, false);
    d.process(0.1f, 0.2f, l, r);
    EXPECT_EQ(count.count(), 0u);
}

TEST(Ducker, AmountAndTimeMapToThresholdRatioAttackAndRelease)
{
    QXVDynamicsAmp ducker;
    ducker.prepare(rate, 256.0f);
    ducker.setTimes(0.0f, 0.0f);
    // The threshold is kept as an amplitude, not in dB: amount 0 gives -12 dB, about 0.251, and
    // amount 1 gives -60 dB, 0.001.
    EXPECT_NEAR(ducker.parameters[0].getTargetValue(), toLinear(-12.0), 1.0e-7);
    EXPECT_EQ(ducker.parameters[1].getTargetValue(), 0.0f); // ratio 1: no ducking
    EXPECT_NEAR(ducker.attackSeconds, 0.005, 1.0e-7);
    EXPECT_NEAR(ducker.releaseSeconds, 0.005, 1.0e-7);
    EXPECT_EQ(ducker.channelLink, 0.5f);
    EXPECT_EQ(ducker.parameters[2].getTargetValue(), 1.0f);

    ducker.setTimes(1.0f, 1.0f);
    EXPECT_NEAR(ducker.parameters[0].getTargetValue(), toLinear(-60.0), 1.0e-9);
    // The second parameter holds 1/ratio - 1, the exponent of the gain, so -0.75 means ratio 4 and
    // 0 means no change.
    EXPECT_FLOAT_EQ(ducker.parameters[1].getTargetValue(), -0.75f);
    EXPECT_NEAR(ducker.attackSeconds, 0.025, 1.0e-7);
    EXPECT_NEAR(ducker.releaseSeconds, 2.0, 1.0e-6);
    EXPECT_FLOAT_EQ(ducker.leftDetector.releaseSteps, 2.0f * rate);
    // The detector here decays by exp(-2/steps) for each sample, twice the rate of the mode 0
    // detector in the release test above. With a release of 2 s there are 96000 steps.
    EXPECT_NEAR(ducker.leftDetector.releaseCoefficient, std::exp(-2.0 / (2.0 * rate)), 1.0e-7);

    ducker.setTimes(0.5f, 0.5f);
    // The time control is curved: its middle gives 10 ms and 0.5 s, where a straight line between
    // the ends would give 15 ms and about 1 s.
    EXPECT_NEAR(ducker.attackSeconds, 0.0100, 1.0e-4);
    EXPECT_NEAR(ducker.releaseSeconds, 0.5000, 1.0e-4);

    // Not a number, below the range and above it: whatever comes in, the times and the threshold
    // must stay finite.
    for (const float bad : {std::nanf(""), -1.0f, 7.0f})
    {
        ducker.setTimes(bad, bad);
        EXPECT_TRUE(std::isfinite(ducker.attackSeconds));
        EXPECT_TRUE(std::isfinite(ducker.parameters[0].getTargetValue()));
    }
}

TEST(Ducker, ASteadyKeyOverTheThresholdDucksByTheRatio)
{
    QXVDynamicsAmp ducker;
    ducker.prepare(rate, 256.0f);
    // Switched off before setTimes, so threshold and ratio hold from the first sample instead of
    // ramping during the measurement.
    ducker.smoothingEnabled = false;
    ducker.setTimes(1.0f, 0.0f); // -60 dB, ratio 4
    const int n = 4800;
    std::vector<float> left(n, 1.0f), right(n, 1.0f);
    // The signal is a constant 1, so each output sample is the gain itself. The key lies 12 dB
    // over the threshold, which at ratio 4 gives -9 dB.
    const std::vector<float> key(n, static_cast<float>(toLinear(-48.0))), silent(n, 0.0f);
    ducker.process(left.data(), right.data(), key.data(), key.data(), n);
    EXPECT_NEAR(20.0 * std::log10(left.back()), -9.0, 0.01);
    EXPECT_NEAR(20.0 * std::log10(right.back()), -9.0, 0.01);

    // A key in the left channel only: the right is ducked as by half the left key.
    std::fill(left.begin(), left.end(), 1.0f);
    std::fill(right.begin(), right.end(), 1.0f);
    // The detectors still hold the first run's levels. The release is 5 ms, or 240 samples, so
    // 4800 samples are enough for the right one to fall to its new level before the last sample is
    // read.
    ducker.process(left.data(), right.data(), key.data(), silent.data(), n);
    // Half the key is about 1.99 times the threshold, and 1.99^-0.75 is 0.597, or roughly -4.5 dB.
    // The left key is the louder one, so the link leaves its level and its -9 dB unchanged.
    const double halfKey = 0.5 * toLinear(-48.0) / toLinear(-60.0);
    EXPECT_NEAR(right.back(), std::pow(halfKey, -0.75), 1.0e-3);
    EXPECT_NEAR(20.0 * std::log10(left.back()), -9.0, 0.01);

    // Amount 0 never ducks.
    ducker.setTimes(0.0f, 0.0f);
    std::fill(left.begin(), left.end(), 1.0f);
    const std::vector<float> loud(n, 1.0f);
    // At ratio 1 the gain's exponent is 0, so even a key 12 dB over the threshold must leave each
    // sample exactly 1, not merely close to it.
    ducker.process(left.data(), right.data(), loud.data(), loud.data(), n);
    for (const float v : left)
        ASSERT_EQ(v, 1.0f);
}

TEST(Ducker, ASilentKeyLeavesTheSignalOnceTheDetectorsHaveFallen)
{
    QXVDynamicsAmp ducker;
    ducker.prepare(rate, 256.0f);
    ducker.setTimes(0.8f, 0.2f);
    const int n = 48000;
    std::vector<float> left(n, 0.5f), right(n, 0.5f);
    std::vector<float> key(n, 0.0f);
    // The key is loud for 0.1 s and silent for the remaining 0.9 s. Sample 4000 lies in the loud
    // part and must be more than 6 dB down, so the last check really shows a recovery.
    std::fill(key.begin(), key.begin() + 4800, 0.9f);
    tessaly::test::ScopedAllocationCount count;
    ducker.process(left.data(), right.data(), key.data(), key.data(), n);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_LT(left[4000], 0.5f * 0.5f);
    // The comparison is exact: once the detectors have fallen below the threshold the gain has to
    // be 1 itself, with no small remainder of the release.
    EXPECT_EQ(left.back(), 0.5f);
}
