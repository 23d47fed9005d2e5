// The gain, the dry/wet mix and the bipolar summer, measured against their
// textbook formulas.

#include "dsp/base/QXVGain.h"
#include "dsp/blocks/QXVDryWet.h"
#include "dsp/effects/tone/QXVBipolarSummer.h"
#include "support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The second argument of setGain makes the change immediate, so the gain comes back settled and
// the first processed sample already has the target factor. The ramp test relies on this to start
// from a steady 0 dB.
QXVGain preparedGain(float decibels)
{
    QXVGain gain;
    gain.prepare(44100.0f, 512.0f);
    gain.setGain(decibels, true);
    return gain;
}

// A constant buffer through a block's process.
juce::AudioBuffer<float> constantBuffer(int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, samples);
    return buffer;
}
} // namespace

TEST(FastTrigonometry, CosineAndSineAgreeWithTheLibraryOnAQuarterTurn)
{
    for (int i = 0; i <= 1000; ++i)
    {
        // The reference takes x in double while the approximation takes it rounded to float, so
        // the 1e-6 tolerance also has to cover that rounding. Both ends of the quarter turn, 0 and
        // pi/2, are among the 1001 points.
        const double x = 1.5707963267948966 * i / 1000.0;
        const auto xf = static_cast<float>(x);
        EXPECT_NEAR(juce::dsp::FastMathApproximations::cos(xf), std::cos(x), 1.0e-6) << x;
        EXPECT_NEAR(juce::dsp::FastMathApproximations::sin(xf), std::sin(x), 1.0e-6) << x;
    }
}

TEST(Gain, DecibelsBecomeAFactorFadedToSilenceOverTheBottom12Decibels)
{
    // The fade runs from -48 dB down to -60 dB on top of the plain conversion. At -48 dB it has no
    // effect yet, at -54 dB it is halfway and halves 10^-2.7, and at -60 dB and below the factor
    // is zero.
    const std::pair<float, double> cases[] = {
        {0.0f, 1.0},   {-48.0f, std::pow(10.0, -2.4)}, {-54.0f, 0.5 * std::pow(10.0, -2.7)},
        {-60.0f, 0.0}, {12.0f, std::pow(10.0, 0.6)},   {-70.0f, 0.0}};
    for (const auto& [decibels, factor] : cases)
    {
        auto gain = preparedGain(decibels);
        auto buffer = constantBuffer(2, 64, 1.0f);
        gain.process(buffer);
        // The first and the last sample are both compared, so a gain still gliding inside the
        // block would fail. The tolerance scales with the factor and is therefore zero for the
        // silent cases.
        for (int c = 0; c < 2; ++c)
            for (int i : {0, 63})
                EXPECT_NEAR(buffer.getSample(c, i), factor, factor * 1.0e-6) << decibels << " dB";
        if (factor == 0.0)
        {
            EXPECT_EQ(buffer.getSample(0, 0), 0.0f) << "exactly silent at " << decibels << " dB";
        }
    }
}

TEST(Gain, ImmediateChangeIsHeardFromTheFirstSampleOfTheNextBlock)
{
    auto gain = preparedGain(0.0f);
    auto buffer = constantBuffer(2, 32, 1.0f);
    gain.process(buffer);
    gain.setGain(-6.0f, true);
    // process works in place, so the buffer has to be filled with ones again; otherwise the sample
    // would carry both gains.
    buffer = constantBuffer(2, 32, 1.0f);
    gain.process(buffer);
    EXPECT_NEAR(buffer.getSample(0, 0), std::pow(10.0, -0.3), 1.0e-6);
    EXPECT_FALSE(gain.isRamping);
}

// The glide ends on the 255th sample, index 254, and the remaining 257 samples of the block must
// hold 10^-0.6, about 0.251. The fall is checked on channel 0 and the end value on channel 1, so
// both channels have to follow the ramp.
TEST(Gain, RampGlidesOver255SamplesThenTakesTheVectorPath)
{
    auto gain = preparedGain(0.0f);
    auto settle = constantBuffer(2, 8, 1.0f);
    gain.process(settle);
    gain.setGain(-12.0f, false);
    ASSERT_TRUE(gain.isRamping);
    auto buffer = constantBuffer(2, 512, 1.0f);
    {
        // The counter lives only in this scope, after the buffer has been built, because
        // constructing the buffer allocates as well.
        tessaly::test::ScopedAllocationCount allocations;
        gain.process(buffer);
        EXPECT_EQ(allocations.count(), 0u);
    }
    for (int i = 1; i < 255; ++i)
        ASSERT_LT(buffer.getSample(0, i), buffer.getSample(0, i - 1)) << i;
    EXPECT_NEAR(buffer.getSample(1, 254), std::pow(10.0, -0.6), 1.0e-6);
    EXPECT_NEAR(buffer.getSample(1, 511), std::pow(10.0, -0.6), 1.0e-6);
    EXPECT_FALSE(gain.isRamping);
}

TEST(Gain, MonoBuffersAndEmptyBlocksAndNonFiniteGainsAreSafe)
{
    auto gain = preparedGain(-6.0f);
    auto mono = constantBuffer(1, 16, 1.0f);
    gain.process(mono);
    EXPECT_NEAR(mono.getSample(0, 15), std::pow(10.0, -0.3), 1.0e-6);
    juce::AudioBuffer<float> empty(2, 0);
    gain.process(empty);
    gain.processStereo(nullptr, nullptr, 0);

    // Each non-finite gain must leave the earlier -6 dB in force, including -infinity, which could
    // otherwise pass for silence. The block that follows still comes out at about 0.501.
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
        gain.setGain(bad, true);
    auto buffer = constantBuffer(2, 16, 1.0f);
    gain.process(buffer);
    EXPECT_NEAR(buffer.getSample(0, 15), std::pow(10.0, -0.3), 1.0e-6) << "ignored";
}

TEST(DryWet, EndsAreExactInEveryModeAndMiddlesFollowTheirLaws)
{
    const float dryL = 0.3f, dryR = -0.7f, wetL = 0.9f, wetR = 0.2f;
    for (int mode = 0; mode <= 2; ++mode)
        for (const float mix : {0.0f, 1.0f})
        {
            // A new object for each mode and mix keeps smoothing state from one case out of the
            // next.
            QXVDryWet dryWet;
            dryWet.prepare(48000.0f, 64.0f);
            dryWet.mixMode = mode;
            dryWet.setMix(mix, true);
            float l = wetL, r = wetR;
            dryWet.process(l, r, dryL, dryR);
            // Equality instead of a tolerance: at mix 0 nothing of the wet input may remain, and
            // at mix 1 nothing of the dry.
            EXPECT_EQ(l, mix == 0.0f ? dryL : wetL) << mode;
            EXPECT_EQ(r, mix == 0.0f ? dryR : wetR) << mode;
        }

    // Halfway: quadratic 0.75 of each, equal power cos/sin(pi/4) of each.
    const std::pair<int, double> halves[] = {{1, 0.75}, {2, std::sqrt(0.5)}};
    for (const auto& [mode, weight] : halves)
    {
        QXVDryWet dryWet;
        dryWet.prepare(48000.0f, 64.0f);
        dryWet.mixMode = mode;
        dryWet.setMix(0.5f, true);
        // Wet is 1 on the left only and dry is 1 on the right only, so after the call l shows the
        // wet weight and r the dry weight. The quadratic weight is 1 - 0.5^2 = 0.75.
        float l = 1.0f, r = 0.0f;
        dryWet.process(l, r, 0.0f, 1.0f);
        EXPECT_NEAR(l, weight, 1.0e-5) << mode;
        EXPECT_NEAR(r, weight, 1.0e-5) << mode;
    }

    QXVDryWet other;
    other.prepare(48000.0f, 64.0f);
    // A mode outside 0..2 applies no law: the wet samples come back unchanged although the mix is
    // at one half.
    other.mixMode = 3;
    other.setMix(0.5f, true);
    float l = wetL, r = wetR;
    other.process(l, r, dryL, dryR);
    EXPECT_EQ(l, wetL);
    EXPECT_EQ(r, wetR);
}

TEST(DryWet, PrepareGivesASilentTwoChannelDryBufferAndBadMixesAreIgnoredOrLimited)
{
    QXVDryWet dryWet;
    dryWet.prepare(44100.0f, 300.0f);
    EXPECT_EQ(dryWet.dryBuffer.getNumChannels(), 2);
    EXPECT_EQ(dryWet.dryBuffer.getNumSamples(), 300);
    EXPECT_EQ(dryWet.dryBuffer.getMagnitude(0, 300), 0.0f);

    dryWet.setMix(0.25f, true);
    // NaN is dropped and the target stays at 0.25, while finite values out of range are limited, 7
    // to 1 and -2 to 0. The target is read because it does not depend on how far smoothing has
    // come.
    dryWet.setMix(std::nanf(""), true);
    EXPECT_EQ(dryWet.parameters[0].getTargetValue(), 0.25f);
    dryWet.setMix(7.0f, true);
    EXPECT_EQ(dryWet.parameters[0].getTargetValue(), 1.0f);
    dryWet.setMix(-2.0f, true);
    EXPECT_EQ(dryWet.parameters[0].getTargetValue(), 0.0f);
}

TEST(BipolarSummer, CrossfadeBlendsTheShapesAroundThePosition)
{
    const float positive = 0.8f, negative = -0.4f;
    // The positive shape is weighted by 0.5 plus the distance from the position, held to 0..1. An
    // input of 0.25 gives 0.75 * 0.8 - 0.25 * 0.4 = 0.5; at 0.6 either way one shape is left
    // alone.
    const std::pair<float, double> cases[] = {{0.0f, 0.5 * positive + 0.5 * negative},
                                              {0.25f, 0.75 * positive + 0.25 * negative},
                                              {-0.6f, negative},
                                              {0.6f, positive}};
    for (const auto& [input, expected] : cases)
    {
        QXVBipolarSummer summer;
        summer.prepare(44100.0f, 64.0f);
        summer.crossfadeMode = true;
        // Current value and target are set together, so the position is exactly 0 for the single
        // sample processed, with no glide towards it.
        summer.parameters[0].setValueAndTarget(0.0f);
        float x = input, p = positive, n = negative;
        summer.processSample(x, p, n);
        EXPECT_NEAR(x, expected, 1.0e-6) << input;
        EXPECT_EQ(p, positive);
        EXPECT_EQ(n, negative);
    }
}

TEST(BipolarSummer, WithoutCrossfadeTheSideOfThePositionPicksTheShape)
{
    QXVBipolarSummer summer;
    summer.prepare(44100.0f, 64.0f);
    summer.parameters[0].setValueAndTarget(0.0f);
    float x = 0.5f, p = 0.5f, n = 0.2f;
    summer.processSample(x, p, n);
    // The shapes are passed by reference and may be changed, so x is compared with p as the call
    // left it.
    EXPECT_EQ(x, p);
    // The positive shape -0.1 lies below the position 0. It ends at -0.3, which is 0 - 0.3, and
    // not at -0.4, the plain sum of both shapes.
    x = -0.5f, p = -0.1f, n = -0.3f;
    summer.processSample(x, p, n);
    EXPECT_EQ(x, n);
    EXPECT_EQ(p, -0.3f) << "a positive shape held at the position gives way by the negative's depth";
}
