// The table oscillator, the chorus and the simple delay measured with impulses
// and against the Parts' formulas in double; the written-since-clear rule
// against a line zeroed by memset.

#include "dsp/effects/common/QXVModulationBlocks.h"
#include "dsp/effects/motion/QXVSimpleChorus.h"
#include "dsp/effects/space/QXVSimpleDelay.h"
#include "dsp/filters/FilterReference.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ref = tessaly::test::reference;

namespace
{
// The delay's left output for an impulse, sample by sample.
std::vector<float> delayImpulse(QXVSimpleDelay& delay, int length)
{
    // The impulse enters on the left at index 0, so out[i] is the response exactly i samples
    // later.
    std::vector<float> out;
    for (int i = 0; i < length; ++i)
    {
        delay.process(i == 0 ? 1.0f : 0.0f, 0.0f);
        out.push_back(delay.lastLeft);
    }
    return out;
}

// The choice of interpolation is made after prepare(), so it is the last word on the setting
// before a test uses the delay.
std::unique_ptr<QXVSimpleDelay> preparedDelay(float rate, bool interpolate)
{
    auto delay = std::make_unique<QXVSimpleDelay>();
    delay->prepare(rate, 512.0f);
    delay->interpolate = interpolate;
    return delay;
}

// Counts by value, so -0.0f is a zero too.
int countNonZero(const float* data, int length)
{
    int n = 0;
    for (int i = 0; i < length; ++i)
        n += data[i] != 0.0f ? 1 : 0;
    return n;
}
} // namespace

TEST(SineTable, HoldsOnePeriodAndEndsAtZero)
{
    // The table has size + 1 entries: the extra one at 2048 lets interpolation after entry 2047
    // read its right neighbour without wrapping.
    for (int i = 0; i <= QXVSineTable::size; ++i)
        ASSERT_NEAR(QXVSineTable::table[static_cast<size_t>(i)], std::sin(2.0 * ref::pi * i / 2048.0), 1.0e-7)
            << i;
    // Exactly zero, where sin(2 pi) computed in double leaves a tiny remainder.
    EXPECT_EQ(QXVSineTable::table[2048], 0.0f);
    // Between entries, linear interpolation; negative phases wrap by whole cycles.
    EXPECT_NEAR(QXVSineTable::read(0.25), 1.0, 1.0e-7);
    // -0.75 plus one whole cycle is 0.25, the top of the sine.
    EXPECT_NEAR(QXVSineTable::read(-0.75), 1.0, 1.0e-7);
    // Halfway between entries 100 and 101, so the result must be their mean and not the sine at
    // that point.
    const double between = (100.5) / 2048.0;
    EXPECT_NEAR(QXVSineTable::read(between),
                0.5 * (std::sin(2.0 * ref::pi * 100 / 2048.0) + std::sin(2.0 * ref::pi * 101 / 2048.0)),
                1.0e-7);
}

TEST(ModulatedDelays, BufferLengthsAt44100)
{
    QXVSimpleChorus chorus;
    chorus.prepare(44100.0f, 512.0f);
    EXPECT_EQ(chorus.bufferLength, 3308);
    EXPECT_EQ(chorus.voices[0].line.getLength(), 3308);
    QXVSimpleFlanger flanger;
    flanger.prepare(44100.0f, 512.0f);
    EXPECT_EQ(flanger.line.getLength(), 2206);
    QXVVibrato vibrato;
    vibrato.prepare(44100.0f, 512.0f);
    EXPECT_EQ(vibrato.line.getLength(), 6237);
    QXVSimpleDelay delay;
    delay.prepare(44100.0f, 512.0f);
    // The longest delay, 24 s, is 1058400 samples at this rate, and the line holds one more.
    EXPECT_EQ(delay.bufferLength, 1058401);
    EXPECT_EQ(delay.line.getLength(), 1058401);
}

TEST(ModulatedDelays, PreparedDefaultsOfTheDelayEffectsBlocks)
{
    // No parameters are set in this test, so these are the values a block plays with straight
    // after prepare().
    QXVSimpleFlanger flanger;
    flanger.prepare(48000.0f, 512.0f);
    EXPECT_EQ(flanger.parameters[0].getCurrentValue(), 0.001f);
    EXPECT_EQ(flanger.parameters[2].getCurrentValue(), 0.0f);
    QXVSimplePhaser phaser;
    phaser.prepare(48000.0f, 512.0f);
    EXPECT_EQ(phaser.parameters[0].getCurrentValue(), 0.0f);
    QXVVibrato vibrato;
    vibrato.prepare(48000.0f, 512.0f);
    EXPECT_EQ(vibrato.parameters[0].linearRamp.length, 4800); // 100 ms
    EXPECT_EQ(vibrato.parameters[1].getCurrentValue(), 0.0f);
    EXPECT_TRUE(vibrato.lfos[0].singleShapeMode);
    EXPECT_EQ(vibrato.lfos[1].phase, 0.0);
}

TEST(SimpleDelay, TimesAreLimitedToOneSampleAndTwentyFourSeconds)
{
    auto delay = preparedDelay(44100.0f, false);
    struct Case
    {
        float requested, expected;
    };
    // Zero, negative and NaN requests all end at one sample, and 30 s ends at 24 s. NaN compares
    // false with everything, so the limiting has to be arranged so that it lands on the lower
    // bound; otherwise it would reach the read position.
    for (const auto& c : {Case{0.0f, 1.0f / 44100.0f}, Case{-3.0f, 1.0f / 44100.0f},
                          Case{std::nanf(""), 1.0f / 44100.0f}, Case{30.0f, 24.0f}, Case{2.5f, 2.5f}})
    {
        // With true the times jump, so the current value can be checked at once alongside the
        // target.
        delay->setParameters(c.requested, c.requested, 0.0f, true);
        EXPECT_EQ(delay->parameters[0].getTargetValue(), c.expected) << c.requested;
        EXPECT_EQ(delay->parameters[1].getCurrentValue(), c.expected) << c.requested;
    }
}

TEST(SimpleDelay, WithoutInterpolationTheTimeRoundsToWholeSamples)
{
    constexpr float rate = 48000.0f;
    struct Case
    {
        float samples;
        int expectedDelay;
    };
    // 1.4 rounds down to 1 and 1.6 up to 2, while 0 is first raised to the minimum of one sample.
    // Each case uses a new delay, so no earlier impulse is left in the line.
    for (const auto& c : {Case{1.4f, 1}, Case{1.6f, 2}, Case{0.0f, 1}, Case{37.0f, 37}, Case{100.49f, 100}})
    {
        auto delay = preparedDelay(rate, false);
        delay->setParameters(c.samples / rate, c.samples / rate, 0.0f, true);
        const auto out = delayImpulse(*delay, 200);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], i == c.expectedDelay ? 1.0f : 0.0f)
                << c.samples << " at " << i;
    }
}

TEST(SimpleDelay, InterpolationSplitsAnImpulseBetweenTheNeighbours)
{
    constexpr float rate = 48000.0f;
    // 2.25 samples must give 0.75 at index 2 and 0.25 at index 3: the closer neighbour gets the
    // larger share.
    for (const double samples : {2.25, 10.5, 63.75})
    {
        auto delay = preparedDelay(rate, true);
        delay->setParameters(static_cast<float>(samples / rate), 0.01f, 0.0f, true);
        const auto out = delayImpulse(*delay, 100);
        // Repeats the trip through float seconds, because the block never sees 10.5 itself but the
        // rounded product; the expected split has to come from that value.
        const double t = static_cast<float>(samples / rate) * rate; // the delay the block sees
        const int whole = static_cast<int>(std::floor(t));
        const double fraction = t - whole;
        for (int i = 0; i < 100; ++i)
        {
            const double want = i == whole ? 1.0 - fraction : (i == whole + 1 ? fraction : 0.0);
            ASSERT_NEAR(out[static_cast<size_t>(i)], want, 2.0e-5) << samples << " at " << i;
        }
    }
}

TEST(SimpleDelay, AClearLineReadsAsAZeroedOneWithoutWritingASample)
{
    constexpr float rate = 44100.0f;
    // 30 s of noise overrun the 24 s line, so it has wrapped and is full before the clear.
    const auto noise = ref::whiteNoise(static_cast<int>(rate * 30), 17);
    const auto after = ref::whiteNoise(static_cast<int>(rate * 2), 19);
    for (const bool interpolate : {false, true})
    {
        auto cleared = preparedDelay(rate, interpolate);
        auto zeroed = preparedDelay(rate, interpolate);
        for (auto* d : {cleared.get(), zeroed.get()})
        {
            // The right time is 0.3 samples longer than the left, so one side reads between two
            // samples whenever interpolation is on.
            d->setParameters(20.0f, 20.0f + 0.3f / rate, 0.0f, true);
            for (const float x : noise)
                d->process(x, -x);
        }
        const int length = cleared->line.getLength();
        const int before = countNonZero(cleared->line.channelData(0), length);
        // Makes sure there really is old sound in the line; with an empty one the comparison below
        // would prove nothing.
        ASSERT_GT(before, length / 2);

        cleared->reset();
        // The same count after reset() shows that the old samples are still in memory, so silence
        // must come from remembering how much was written since the clear.
        EXPECT_EQ(countNonZero(cleared->line.channelData(0), length), before); // nothing written
        // Clears both channels with one call, which relies on the second lying directly behind the
        // first in memory.
        std::memset(zeroed->line.channelData(0), 0, sizeof(float) * 2 * static_cast<size_t>(length));
        // The last outputs are kept outside the line, so the memset does not reach them.
        zeroed->lastLeft = zeroed->lastRight = 0.0f;

        // Now 20 s back reaches before the clear, for the whole of the next 2 s, and then beyond.
        for (int i = 0; i < static_cast<int>(after.size()); ++i)
        {
            cleared->process(after[static_cast<size_t>(i)], 0.5f * after[static_cast<size_t>(i)]);
            zeroed->process(after[static_cast<size_t>(i)], 0.5f * after[static_cast<size_t>(i)]);
            // Compares the bits, so that even 0.0 against -0.0 would count as a difference, which
            // ASSERT_EQ would let pass.
            ASSERT_EQ(std::memcmp(&cleared->lastLeft, &zeroed->lastLeft, sizeof(float)), 0) << i;
            ASSERT_EQ(std::memcmp(&cleared->lastRight, &zeroed->lastRight, sizeof(float)), 0) << i;
        }
        // Short delays read what was written after the clear, also across the clear point.
        for (auto* d : {cleared.get(), zeroed.get()})
            d->setParameters(1.0f, 2.5f, 0.0f, true);
        // 2 s have been written since the clear. The left reads 1 s back and stays behind that
        // point, while the right reads 2.5 s back, so it starts before the clear and crosses it
        // after half a second.
        for (int i = 0; i < static_cast<int>(rate * 3); ++i)
        {
            const float x = after[static_cast<size_t>(i) % after.size()];
            cleared->process(x, x);
            zeroed->process(x, x);
            ASSERT_EQ(cleared->lastLeft, zeroed->lastLeft) << i;
            ASSERT_EQ(cleared->lastRight, zeroed->lastRight) << i;
        }
    }
}

TEST(SimpleDelay, ProcessingAndResetAllocateNothing)
{
    auto delay = preparedDelay(48000.0f, true);
    // With false the times move to their targets gradually, so the counted loop covers the ramps
    // too.
    delay->setParameters(0.25f, 0.5f, 0.3f, false);
    // The count starts once the line has been allocated; everything after it, reset() included,
    // has to manage with that memory.
    tessaly::test::ScopedAllocationCount count;
    for (int i = 0; i < 48000; ++i)
        delay->process(0.1f, -0.1f);
    delay->reset();
    delay->setParameters(1.0f, 0.5f, 0.3f, false);
    delay->process(0.1f, -0.1f);
    EXPECT_EQ(count.count(), 0u);
}

TEST(SimpleChorus, DepthZeroReadsEveryVoiceFiveMillisecondsBack)
{
    constexpr float rate = 48000.0f; // 5 ms = 240 samples
    QXVSimpleChorus chorus;
    chorus.prepare(rate, 64.0f);
    // Depth 0 takes the oscillators out of the delay times, so the rate of 0.7 and the spread of
    // 0.4 must make no difference.
    chorus.setParameters(0.0f, 0.7f, 0.4f, 0.0f, false, 64);
    for (const auto& voice : chorus.voices)
    {
        EXPECT_FLOAT_EQ(voice.leftTime.getTargetValue(), 0.005f);
        EXPECT_FLOAT_EQ(voice.rightTime.getTargetValue(), 0.005f);
    }
    EXPECT_FLOAT_EQ(chorus.outputGain, 0.6324555f);
    // Runs past sample 240, so a voice that came late would be caught as well.
    for (int i = 0; i < 400; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = 0.0f;
        chorus.processSample(l, r);
        // Four voices at 5 ms, each exactly on a sample.
        ASSERT_NEAR(l, i == 240 ? 4.0f * 0.6324555f : 0.0f, 1.0e-6) << i;
        // The right input is silent and must stay exactly so: no voice may leak from left to
        // right.
        ASSERT_EQ(r, 0.0f);
    }
}

TEST(SimpleChorus, DelayTargetsFollowTheOscillatorsAsThePartsFormulaGivesThem)
{
    constexpr double rate = 44100.0, lfoRate = 0.9, depth = 0.8, spread = 0.6;
    constexpr int blockLength = 441;
    QXVSimpleChorus chorus;
    chorus.prepare(static_cast<float>(rate), blockLength);
    for (int blockIndex = 0; blockIndex < 7; ++blockIndex)
    {
        chorus.setParameters(static_cast<float>(depth), static_cast<float>(lfoRate),
                             static_cast<float>(spread), 0.0f, false, blockLength);
        // The first call sees the oscillators at their start and each call moves them on by one
        // block, here 0.9 * 441 / 44100 = 0.009 cycles.
        const double elapsed = lfoRate * blockLength * blockIndex / rate;
        // Left oscillator offset 1/16, right 15/16; voices v, c, 1 - v, 1 - c.
        const auto values = [&](double offset)
        {
            const double v = 0.5 + 0.5 * std::sin(2.0 * ref::pi * (elapsed + offset));
            // A quarter cycle ahead of v, so the four voices are spread evenly around the
            // oscillator's period.
            const double c = 0.5 + 0.5 * std::sin(2.0 * ref::pi * (elapsed + offset + 0.25));
            return std::array<double, 4>{v, c, 1.0 - v, 1.0 - c};
        };
        const auto left = values(0.0625), right = values(0.9375);
        for (size_t i = 0; i < 4; ++i)
        {
            // The part both sides share. At spread 0 it is the whole modulation and the sides
            // agree; at spread 1 it vanishes and each side follows its own oscillator. Values run
            // from 0 to 1, so at depth 0.8 the delay stays between 5 ms and 57 ms.
            const double a = (left[i] + right[i]) * 0.5 * (1.0 - spread);
            EXPECT_NEAR(chorus.voices[i].leftTime.getTargetValue(),
                        (a + left[i] * spread) * depth * 0.065 + 0.005, 2.0e-6);
            EXPECT_NEAR(chorus.voices[i].rightTime.getTargetValue(),
                        (a + right[i] * spread) * depth * 0.065 + 0.005, 2.0e-6);
        }
    }
}

TEST(SimpleChorus, SpreadZeroGivesBothSidesOfAPairTheSameDelay)
{
    QXVSimpleChorus chorus;
    chorus.prepare(48000.0f, 128.0f);
    const auto noise = ref::whiteNoise(9600, 23);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        if (i % 128 == 0)
        {
            // The fifth argument alternates from block to block, so the sides must agree with it
            // on, off and right after a change.
            chorus.setParameters(1.0f, 3.0f, 0.0f, 0.4f, i % 256 == 0, 128);
            for (const auto& voice : chorus.voices)
                ASSERT_EQ(voice.leftTime.getTargetValue(), voice.rightTime.getTargetValue());
        }
        float l = noise[i], r = noise[i];
        chorus.processSample(l, r);
        // Equal input through equal delays must match exactly, so no tolerance is given.
        ASSERT_EQ(l, r) << i;
    }
}

TEST(SimpleChorus, ResetAndProcessingAllocateNothing)
{
    QXVSimpleChorus chorus;
    chorus.prepare(48000.0f, 128.0f);
    tessaly::test::ScopedAllocationCount count;
    chorus.setParameters(0.5f, 1.0f, 0.5f, 0.3f, true, 128);
    for (int i = 0; i < 128; ++i)
    {
        float l = 0.3f, r = -0.2f;
        chorus.processSample(l, r);
    }
    // Called while the counter is still running, so it falls under the same check as the
    // processing.
    chorus.reset();
    EXPECT_EQ(count.count(), 0u);
}
