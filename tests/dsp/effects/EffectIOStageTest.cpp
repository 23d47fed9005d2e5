// The channel buffer's pointer tables, the peak meter's window, and the
// effect input/output stage's order of gains, dry copy, mix, mid/side and limiter.

#include "dsp/analysis/QXVPeakMeter.h"
#include "dsp/base/QXVChannelBuffer.h"
#include "dsp/effects/common/QXVEffectIOStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One generator fills the left channel first and then the right, so the two differ and mid/side
// coding has a real side signal to carry. The fixed seed repeats the same samples on every run,
// and nextFloat() lies in [0, 1), so they fall in [-0.5, 0.5).
juce::AudioBuffer<float> noiseBuffer(int samples, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer(2, samples);
    juce::Random random(seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// One sample per channel is not zero. The left one is negative, so a meter that forgets the
// absolute value reads 0, and the right one is half as large, so swapped channels show: a peak of
// 0.8 gives -0.8 and 0.4.
juce::AudioBuffer<float> blockWithPeak(int channels, int samples, float peak)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample(c, samples / 2, c == 0 ? -peak : peak * 0.5f);
    return buffer;
}
} // namespace

TEST(ChannelBuffer, NineOrMoreChannelsUseTheHeapTableEightOrFewerTheInlineOne)
{
    QXVChannelBuffer buffer;
    buffer.setSize(8, 16);
    EXPECT_FALSE(buffer.usesHeapTable());
    // Channels lie one after another in data, so channel c starts at c * samples: the eighth of 16
    // samples each starts at 112.
    EXPECT_EQ(buffer.getWritePointer(7), buffer.data.data() + 7 * 16);
    buffer.setSize(9, 16);
    EXPECT_TRUE(buffer.usesHeapTable());
    EXPECT_EQ(buffer.heapTable.size(), 9u);
    EXPECT_EQ(buffer.getWritePointer(8), buffer.data.data() + 8 * 16);
    // Going back to two channels must return to the inline table and refill it; a pointer kept
    // from the nine-channel layout would fail the next check.
    buffer.setSize(2, 16);
    EXPECT_FALSE(buffer.usesHeapTable());
    EXPECT_EQ(buffer.getReadPointer(1), buffer.data.data() + 16);
    // Negative sizes count as zero.
    buffer.setSize(-3, -1);
    EXPECT_EQ(buffer.numChannels, 0);
    EXPECT_TRUE(buffer.data.empty());
}

TEST(ChannelBuffer, ClearSkipsWorkOnceClearAndSetSizeKeepsTheFlag)
{
    QXVChannelBuffer buffer;
    buffer.setSize(2, 8);
    // The sample gives clear() something to erase, so the zero read back below proves that a
    // buffer not yet marked clear is really written.
    buffer.getWritePointer(1)[3] = 1.0f;
    buffer.clear();
    EXPECT_TRUE(buffer.isClear);
    EXPECT_EQ(buffer.getReadPointer(1)[3], 0.0f);
    buffer.setSize(3, 8);
    EXPECT_TRUE(buffer.isClear);
    buffer.getWritePointer(0)[0] = 2.0f; // a writer that forgot the flag
    buffer.clear();
    EXPECT_EQ(buffer.getReadPointer(0)[0], 2.0f) << "an already clear buffer is not cleared again";
}

TEST(PeakMeter, WindowIsAWholeNumberOfBlocksAndAtLeastOne)
{
    // The window is rounded to the nearest block: 0.1 s is 4410 samples or 8.61 blocks of 512,
    // giving 9; 0.025 s is 2.15 blocks, giving 2; 0.001 s is 0.09 blocks and is raised from 0 to
    // 1.
    const std::pair<float, size_t> cases[] = {{0.1f, 9}, {0.025f, 2}, {0.001f, 1}};
    for (const auto& [seconds, blocks] : cases)
    {
        QXVPeakMeter meter(seconds);
        meter.prepare(44100.0f, 512.0f);
        EXPECT_EQ(meter.histories[0].size(), blocks) << seconds;
        EXPECT_EQ(meter.histories[1].size(), blocks) << seconds;
    }
    QXVPeakMeter unprepared(0.1f);
    // A sample rate of 0 gives no window length, so the histories stay empty and process() has to
    // leave before it indexes them.
    unprepared.prepare(0.0f, 512.0f);
    EXPECT_TRUE(unprepared.histories[0].empty());
    auto buffer = blockWithPeak(2, 64, 0.9f);
    unprepared.process(buffer);
    EXPECT_EQ(unprepared.peaks[0], 0.0f) << "an unprepared meter does nothing";
}

TEST(PeakMeter, PublishesTheLargestPeakOfTheLastWindow)
{
    QXVPeakMeter meter(0.025f); // 2 blocks of 512 at 44.1 kHz
    meter.prepare(44100.0f, 512.0f);
    auto loud = blockWithPeak(2, 512, 0.8f);
    auto quiet = blockWithPeak(2, 512, 0.1f);
    meter.process(loud);
    EXPECT_EQ(meter.peaks[0], 0.8f);
    EXPECT_EQ(meter.peaks[1], 0.4f);
    juce::AudioBuffer<float> empty(2, 0);
    // If this call moved writeIndex, the loud block would drop out of the two-block window one
    // block too early.
    meter.process(empty);
    EXPECT_EQ(meter.writeIndex, 1u) << "an empty block is not a block of the window";
    // The history now holds 0.8 and 0.1, and the larger is published; the next quiet block
    // overwrites the 0.8.
    meter.process(quiet);
    EXPECT_EQ(meter.peaks[0], 0.8f);
    meter.process(quiet);
    EXPECT_EQ(meter.peaks[0], 0.1f) << "the loud block has left the window";

    juce::AudioBuffer<float> silent(2, 512);
    silent.clear();
    // Two silent blocks replace both entries, so the peak falls to exactly 0 with no decay left
    // over.
    meter.process(silent);
    meter.process(silent);
    EXPECT_EQ(meter.peaks[1], 0.0f);
}

TEST(PeakMeter, AMonoBufferUpdatesOnlyTheLeft)
{
    QXVPeakMeter meter(0.025f);
    meter.prepare(44100.0f, 512.0f);
    auto mono = blockWithPeak(1, 512, 0.7f);
    meter.process(mono);
    EXPECT_EQ(meter.peaks[0], 0.7f);
    EXPECT_EQ(meter.peaks[1], 0.0f);
    EXPECT_EQ(meter.histories[1][0], 0.0f);
}

namespace
{
// GoogleTest builds a new fixture for each test, so a flag set on the stage, such as
// mixAfterOutput, does not carry over to the next one.
class EffectIOStageTest : public ::testing::Test
{
protected:
    static constexpr int block = 256;

    EffectIOStageTest() { stage.prepare(48000.0f, static_cast<float>(block)); }

    // The stage around an effect that halves the signal.
    juce::AudioBuffer<float> run(const QXVEffectIOSettings& settings, const juce::AudioBuffer<float>& input)
    {
        // Works on a copy because the callers compare the result with their untouched input.
        auto buffer = input;
        // With true the gains stand at their targets from the first sample; a ramp would break the
        // comparison against one constant factor.
        stage.setParameters(settings, true);
        // The halving has to sit between the two calls: it marks the wet path with a factor of 0.5
        // that the dry copy, taken in processInput(), does not carry.
        stage.processInput(buffer);
        buffer.applyGain(0.5f);
        stage.processOutput(buffer);
        return buffer;
    }

    // Largest error between a and b times scale, the overall gain the test expects. Both buffers
    // need two channels, and b at least as many samples as a.
    static float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                               float scale)
    {
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max(worst, std::abs(a.getSample(c, i) - scale * b.getSample(c, i)));
        return worst;
    }

    QXVEffectIOStage stage;
};
} // namespace

TEST_F(EffectIOStageTest, MidSideWithADryMixAndNoGainGivesTheInputBack)
{
    QXVEffectIOSettings settings;
    // Fully dry, so the halving must not show, and what remains is mid/side encoding followed by
    // decoding, which have to cancel.
    settings.mix = 0.0f;
    settings.midSide = true;
    settings.limiterMode = 0;
    const auto input = noiseBuffer(block, 1);
    EXPECT_LE(maxDifference(run(settings, input), input, 1.0f), 1.0e-7f);
}

TEST_F(EffectIOStageTest, WetSignalPassesBothGainsAndTheDryCopyFollowsTheGainOrder)
{
    const auto input = noiseBuffer(block, 2);
    // About 0.501 and 1.413. Fully wet the total is 0.501 * 0.5 * 1.413 = 0.354; fully dry it is
    // 0.708 with the input gain in the copy and 1.413 without it.
    const float in = std::pow(10.0f, -6.0f / 20.0f), out = std::pow(10.0f, 3.0f / 20.0f);
    QXVEffectIOSettings settings;
    settings.inputGainDecibels = -6.0f;
    settings.outputGainDecibels = 3.0f;
    settings.limiterMode = 0;

    settings.mix = 1.0f;
    EXPECT_LE(maxDifference(run(settings, input), input, in * 0.5f * out), 1.0e-6f);

    settings.mix = 0.0f;
    settings.inputGainAfterDryCopy = false;
    EXPECT_LE(maxDifference(run(settings, input), input, in * out), 1.0e-6f)
        << "dry copied after the input gain";
    settings.inputGainAfterDryCopy = true;
    EXPECT_LE(maxDifference(run(settings, input), input, out), 1.0e-6f) << "dry copied before the input gain";
}

TEST_F(EffectIOStageTest, TheLimiterRunsLastInItsMode)
{
    auto loud = noiseBuffer(block, 3);
    // Peaks can now come close to 20, far above the limit checked below. The mix is fully dry, so
    // the bound holds only if the limiter comes after the mix.
    loud.applyGain(40.0f);
    QXVEffectIOSettings settings;
    settings.mix = 0.0f;
    settings.limiterMode = 1;
    const auto limited = run(settings, loud);
    EXPECT_EQ(stage.limiter.mode, 1);
    EXPECT_EQ(stage.limiterMode, 1);
    EXPECT_LE(limited.getMagnitude(0, 0, block), 0.9440609f);
}

// Mixed after the output stage, the dry copy meets neither the output gain
// nor the limiter; with mid/side coding it is decoded like the wet signal.
TEST_F(EffectIOStageTest, ALateMixLeavesTheDryPathToTheInputSide)
{
    auto loud = noiseBuffer(block, 4);
    // Peaks near 2 are still near 1 after the -6 dB, enough for a limiter in the dry path to
    // change them and fail the comparison.
    loud.applyGain(4.0f);
    const float in = std::pow(10.0f, -6.0f / 20.0f), out = std::pow(10.0f, -12.0f / 20.0f);
    stage.mixAfterOutput = true;
    QXVEffectIOSettings settings;
    settings.inputGainDecibels = -6.0f;
    settings.outputGainDecibels = -12.0f;
    for (const bool midSide : {false, true})
    {
        settings.midSide = midSide;
        settings.mix = 0.0f;
        settings.limiterMode = 1;
        EXPECT_LE(maxDifference(run(settings, loud), loud, in), 1.0e-5f) << midSide;
        // Half wet: the wet half went through the -12 dB, the dry half not.
        settings.mix = 0.5f;
        // The limiter is off here because it would change the wet half by an amount the formula
        // does not contain.
        settings.limiterMode = 0;
        // The dry half adds 0.5 * in and the wet half 0.5 * in * 0.5 * out; with 0.501 and 0.251
        // the sum is 0.282.
        EXPECT_LE(maxDifference(run(settings, loud), loud, 0.5f * in * (1.0f + 0.5f * out)), 1.0e-5f)
            << midSide;
    }
}

TEST_F(EffectIOStageTest, RampingBlocksAllocateNothing)
{
    QXVEffectIOSettings settings;
    auto buffer = noiseBuffer(block, 4);
    // Counting starts after the noise buffer exists, so its own allocation is not included.
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 10; ++i)
    {
        // Mix and gain change target on every block, and mid/side switches on a cycle of three, so
        // it meets both settings of the other two.
        settings.mix = i % 2 == 0 ? 0.2f : 0.9f;
        settings.inputGainDecibels = i % 2 == 0 ? -12.0f : 0.0f;
        settings.midSide = i % 3 == 0;
        stage.setParameters(settings, false);
        stage.processInput(buffer);
        stage.processOutput(buffer);
    }
    EXPECT_EQ(allocations.count(), 0u);
    // Created after the count was checked; a block without samples only has to pass through both
    // calls.
    juce::AudioBuffer<float> empty(2, 0);
    stage.processInput(empty);
    stage.processOutput(empty);
}
