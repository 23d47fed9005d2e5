// The multi-model filter's state copy: a copy measures like its source, the
// mode flag, the members' rate, the comb lines, and a voice hand-over that
// continues the source's output.

#include "FilterModelMeasure.h"

#include <gtest/gtest.h>

using namespace tessaly::test::filters;

namespace
{
// Only the states left behind matter, so the output is dropped. The right channel gets half the
// left one, which gives the two channels different states.
void runNoise(QXVDorrelFilter& filter, int length, juce::int64 seed)
{
    for (const float x : ref::whiteNoise(length, seed))
    {
        float l = x, r = 0.5f * x;
        filter.processSample(l, r);
    }
}
} // namespace

TEST(DorrelFilterCopy, ACopyOfLP24MeasuresLikeItsSourceAndFlagsTheNewMode)
{
    auto source = configuredFilter(48000.0f, settingsFor(2, 1500.0f, 0.3f, 0.0f, 0.2f));
    runNoise(*source, 1000, 1);
    auto copy = preparedFilter(48000.0f);
    // The destination has to start with the flag down; otherwise the check after the copy could
    // not tell who raised it.
    ASSERT_FALSE(copy->modelChanged);
    copy->copyStateFrom(*source);
    EXPECT_TRUE(copy->modelChanged);
    EXPECT_EQ(copy->settings.filterMode, 2);
    EXPECT_EQ(copy->modelFamily, 0);
    EXPECT_EQ(copy->numActiveSections, 2u);
    for (const double f : logSpaced(10.0, 23000.0, 200))
    {
        float sl = 0.0f, sr = 0.0f, cl = 0.0f, cr = 0.0f;
        source->getMagnitude(static_cast<float>(f), sl, sr);
        copy->getMagnitude(static_cast<float>(f), cl, cr);
        // Exact equality is intended: the copy has to answer with the same bits as the source, not
        // with a close recomputation.
        ASSERT_EQ(cl, sl) << f;
        ASSERT_EQ(cr, sr) << f;
        // Without a difference between the channels, a copy that took one channel for both would
        // pass the two checks above.
        ASSERT_NE(sl, sr) << "the spread parts the channels";
    }
}

// Source and destination share mode 20 but differ in cutoff, resonance and morph. The copy may
// neither raise nor clear the flag, hence one run from each starting value.
TEST(DorrelFilterCopy, ACopyWithinOneModeLeavesTheModeFlag)
{
    auto source = configuredFilter(48000.0f, settingsFor(20, 800.0f, 0.5f, 0.5f));
    for (const bool flag : {false, true})
    {
        auto copy = configuredFilter(48000.0f, settingsFor(20, 3000.0f));
        copy->modelChanged = flag;
        copy->copyStateFrom(*source);
        EXPECT_EQ(copy->modelChanged, flag);
    }
}

// The ramp lengths reveal which rate a block uses: 255 samples at 44100 Hz and 557 at 96000 Hz are
// both about 5.8 ms. After the copy the outer filter therefore still counts in its own rate while
// its members count in the source's.
TEST(DorrelFilterCopy, MembersTakeTheSourcesRateAndTheBaseKeepsItsOwn)
{
    auto source = configuredFilter(96000.0f, settingsFor(40, 800.0f, 0.5f));
    auto copy = preparedFilter(44100.0f);
    copy->copyStateFrom(*source);
    EXPECT_EQ(copy->sampleRate, 44100.0f);
    EXPECT_EQ(copy->parameters[0].linearRamp.length, 255);
    // Two helpers are needed because some blocks are read through their linear ramp (morph filter,
    // phaser) and others through their multiplicative one (sections, comb, phaser stages).
    const auto rampOf = [](const auto& block) { return block.parameters[0].linearRamp.length; };
    const auto multiplicativeRampOf = [](const auto& block)
    { return block.parameters[0].multiplicativeRamp.length; };
    EXPECT_EQ(copy->sections[3].sampleRate, 96000.0f);
    EXPECT_EQ(multiplicativeRampOf(copy->sections[3]), 557);
    EXPECT_EQ(copy->morphFilter.sampleRate, 96000.0f);
    EXPECT_EQ(rampOf(copy->morphFilter), 557);
    EXPECT_EQ(copy->morphFilter.sections[7].sampleRate, 96000.0f);
    EXPECT_EQ(copy->combBank.sampleRate, 96000.0f);
    EXPECT_EQ(copy->combBank.combB.sampleRate, 96000.0f);
    EXPECT_EQ(multiplicativeRampOf(copy->combBank.combB), 557);
    EXPECT_EQ(copy->combBank.bankFilters[6].sampleRate, 96000.0f);
    EXPECT_EQ(copy->phaser.sampleRate, 96000.0f);
    EXPECT_EQ(rampOf(copy->phaser), 557);
    EXPECT_EQ(copy->phaser.rightStages[7].sampleRate, 96000.0f);
    EXPECT_EQ(multiplicativeRampOf(copy->phaser.rightStages[7]), 557);
    EXPECT_EQ(copy->phaser.outputFilter.sampleRate, 96000.0f);
    // The comb lines keep their own length: no allocation on a hand-over.
    EXPECT_EQ(copy->combBank.combA.delayLength, 6073);
}

TEST(DorrelFilterCopy, ACombCopyCarriesTheDelayLinesAndKeepsTheDestinationsHighPassSwitch)
{
    auto source = configuredFilter(48000.0f, settingsFor(38, 400.0f, 0.7f));
    ASSERT_TRUE(source->combBank.dcBlockerOn);
    // The noise has to run before the copy. Two silent delay lines would be equal without anything
    // having been copied.
    runNoise(*source, 9000, 2);
    auto copy = preparedFilter(48000.0f);
    copy->copyStateFrom(*source);
    EXPECT_FALSE(copy->combBank.dcBlockerOn);
    EXPECT_EQ(copy->combBank.combA.delayLine, source->combBank.combA.delayLine);
    EXPECT_EQ(copy->combBank.combB.delayLine, source->combBank.combB.delayLine);
    // Equal line contents are not enough: with another write position the same samples would come
    // out at other delays.
    EXPECT_EQ(copy->combBank.combA.writePosition, source->combBank.combA.writePosition);
    EXPECT_EQ(copy->combBank.combMode, 0);
}

// A new voice takes over the old one's filter, applies the copied settings at
// once, and then continues the old voice's output as if nothing happened.
TEST(DorrelFilterCopy, AHandOverContinuesTheSourcesOutput)
{
    const auto before = ref::whiteNoise(4000, 3);
    const auto after = ref::whiteNoise(3000, 4);
    for (int mode = 0; mode < QXVDorrelFilter::numModes; ++mode)
    {
        // Resonance is negative from mode 38 and morph from mode 51, the ranges where the filter
        // accepts negative values; in lower modes they would be clamped to 0 and test less.
        const auto settings =
            settingsFor(mode, 900.0f, mode >= 38 ? -0.6f : 0.6f, mode >= 51 ? -0.3f : 0.4f, 0.15f);
        auto source = configuredFilter(48000.0f, settings);
        for (const float x : before)
        {
            float l = x, r = -x;
            source->processSample(l, r);
        }
        // The destination played something else before.
        auto destination = configuredFilter(48000.0f, settingsFor((mode + 23) % 59, 3000.0f, 0.2f, 0.9f));
        runNoise(*destination, 700, 5);
        destination->copyStateFrom(*source);
        // The copied settings are applied with the immediate flag, after the copy, as a voice
        // does. The source has run 4000 samples by now, far more than a ramp of about 5.8 ms (some
        // 280 samples), so it sits on its targets too and the jump makes no difference.
        destination->updateSettings(destination->settings, true);
        // Collects the largest deviation of both channels over all 3000 samples, so a failing mode
        // gives one message with its size.
        double worst = 0.0;
        for (const float x : after)
        {
            float sl = x, sr = -x, dl = x, dr = -x;
            source->processSample(sl, sr);
            destination->processSample(dl, dr);
            worst = std::max(
                {worst, std::abs(static_cast<double>(sl) - dl), std::abs(static_cast<double>(sr) - dr)});
        }
        EXPECT_LE(worst, 1.0e-6) << "mode " << mode;
    }
}
