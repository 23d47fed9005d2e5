// The multi-model filter's rules: a fresh filter, clamped resonance and
// morph, mode changes and resets, the phaser measured against its all-pass
// chain in double, the block path, and outside input.

#include "FilterModelMeasure.h"

#include <gtest/gtest.h>

using namespace tessaly::test::filters;

namespace
{
// Looks only at the cascade's own sections, not at the morph filter, comb bank or phaser. It
// therefore suits tests in cascade modes; those below use modes 1, 2 and 3.
bool anySectionState(const QXVDorrelFilter& filter)
{
    for (const auto& section : filter.sections)
        for (const auto& state : section.sections)
            if (state.z1 != 0.0 || state.z2 != 0.0)
                return true;
    return false;
}

// Fills the states with a repeatable signal, the same in both channels; the output is dropped.
void runNoise(QXVDorrelFilter& filter, int length, juce::int64 seed)
{
    for (const float x : ref::whiteNoise(length, seed))
    {
        float l = x, r = x;
        filter.processSample(l, r);
    }
}

// The phaser stage Q for a morph: the proportion 0.5 morph + 0.5 on a range
// 0.07071068 .. 1.767767 skewed so that 0.5 maps to 0.35355338.
double stageQ(double morph)
{
    const double low = 0.07071068, high = 1.767767;
    // Solves for the exponent that sends proportion 0.5 to 0.35355338. That value lies one sixth
    // of the way up the range, so the skew is log(0.5) / log(1/6), about 0.387. Morph 0.3 then has
    // proportion 0.65, and 0.65^(1/0.387) = 0.328 gives a Q of about 0.628.
    const double skew = std::log(0.5) / std::log((0.35355338 - low) / (high - low));
    return low + (high - low) * std::pow(0.5 * morph + 0.5, 1.0 / skew);
}
} // namespace

TEST(DorrelFilter, AFreshFilterPassesAudioAndReportsUnity)
{
    // Runs once without prepare, because a filter has to pass audio even before it knows its rate.
    for (const bool prepared : {false, true})
    {
        QXVDorrelFilter filter;
        if (prepared)
            filter.prepare(48000.0f, 512.0f);
        for (const float x : ref::whiteNoise(1000, 1))
        {
            float l = x, r = -0.25f * x;
            filter.processSample(l, r);
            // Equality is exact: with no mode chosen the samples go through untouched, not through
            // sections that happen to have unity gain. The different right-channel signal would
            // show a mix-up of the channels.
            ASSERT_EQ(l, x);
            ASSERT_EQ(r, -0.25f * x);
        }
        for (const float f : {20.0f, 1000.0f, 20000.0f})
        {
            float l = 0.0f, r = 0.0f;
            filter.getMagnitude(f, l, r);
            EXPECT_EQ(l, 1.0f);
            EXPECT_EQ(r, 1.0f);
        }
        // Mode -1 stands for no model; it counts as family 0 but has no active section.
        EXPECT_EQ(filter.settings.filterMode, -1);
        EXPECT_EQ(filter.modelFamily, 0);
        EXPECT_EQ(filter.numActiveSections, 0u);
    }
}

TEST(DorrelFilter, ResonanceAndMorphAreClampedByFamily)
{
    for (int mode = 0; mode < QXVDorrelFilter::numModes; ++mode)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(mode, 1000.0f, -1.0f, -1.0f));
        // The lower limits change at different modes. Resonance may be negative from 38 on, morph
        // only from 51 on, so modes 38 to 50 take resonance -1 as it is but raise morph -1 to 0.
        EXPECT_EQ(filter->settings.resonance, mode >= 38 ? -1.0f : 0.0f) << mode;
        EXPECT_EQ(filter->settings.morph, mode >= 51 ? -1.0f : 0.0f) << mode;
        auto high = configuredFilter(48000.0f, settingsFor(mode, 1000.0f, 3.0f, 2.0f));
        // The upper limit is 1 for both values in every mode.
        EXPECT_EQ(high->settings.resonance, 1.0f) << mode;
        EXPECT_EQ(high->settings.morph, 1.0f) << mode;
    }
    // Resonance -1 in LP 12 is resonance 0: the Butterworth Q.
    EXPECT_FLOAT_EQ(configuredFilter(48000.0f, settingsFor(1, 1000.0f, -1.0f))
                        ->sections[0]
                        .parameters[1]
                        .getTargetValue(),
                    0.70710677f);
    // In the comb and phaser modes it is the feedback -0.99999 (Comb + hands on 0.98 of it).
    EXPECT_FLOAT_EQ(configuredFilter(48000.0f, settingsFor(38, 1000.0f, -1.0f))
                        ->combBank.combA.parameters[2]
                        .getTargetValue(),
                    -0.98f * 0.99999f);
    // The feedback stops just short of -1, since a loop with a gain of magnitude 1 would never die
    // away.
    EXPECT_FLOAT_EQ(configuredFilter(48000.0f, settingsFor(40, 1000.0f, -1.0f))->combBank.combFeedback,
                    -0.99999f);
    // Reads the stored target and not the current value, because the phaser's feedback ramps even
    // when settings are applied at once.
    EXPECT_FLOAT_EQ(configuredFilter(48000.0f, settingsFor(54, 1000.0f, -1.0f))->phaser.feedbackTarget,
                    -0.99999f);
    // Morph -1 gives the phaser's lowest stage Q; 0 and 1 the middle and the top.
    const std::pair<float, float> stageQs[] = {{-1.0f, 0.07071068f}, {0.0f, 0.35355338f}, {1.0f, 1.767767f}};
    for (const auto& [morph, q] : stageQs)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(51, 1000.0f, 0.0f, morph));
        EXPECT_NEAR(filter->phaser.leftStages[0].parameters[1].getTargetValue(), q, 1.0e-6) << morph;
    }
}

TEST(DorrelFilter, SeriesOddAndEvenIgnoreTheMorph)
{
    // Whatever morph is asked for, mode 29 pins the morph filter's first parameter to 0 and mode
    // 30 pins it to 1, the two ends of its range.
    for (const float morph : {0.0f, 0.3f, 1.0f})
    {
        EXPECT_EQ(configuredFilter(48000.0f, settingsFor(29, 500.0f, 0.2f, morph))
                      ->morphFilter.parameters[0]
                      .getTargetValue(),
                  0.0f);
        EXPECT_EQ(configuredFilter(48000.0f, settingsFor(30, 500.0f, 0.2f, morph))
                      ->morphFilter.parameters[0]
                      .getTargetValue(),
                  1.0f);
    }
}

TEST(DorrelFilter, AModeChangeResetsAndACutoffChangeNever)
{
    auto filter = configuredFilter(48000.0f, settingsFor(2, 1000.0f, 0.4f));
    runNoise(*filter, 2000, 2);
    ASSERT_TRUE(anySectionState(*filter));
    // Cleared by hand, so that a raised flag further down can only come from the updates under
    // test.
    filter->modelChanged = false;
    // The cutoff drops, rises and returns to where it began. None of these moves may clear the
    // states, as that would cut the sound during a sweep.
    for (const float cutoff : {300.0f, 5000.0f, 1000.0f})
    {
        filter->updateSettings(settingsFor(2, cutoff, 0.4f), false);
        EXPECT_TRUE(anySectionState(*filter)) << cutoff;
        EXPECT_FALSE(filter->modelChanged);
        runNoise(*filter, 100, 3);
    }
    // The filter stands in mode 2, so the first pass changes 2 to 1 and the second 1 to 2:
    // returning to an earlier mode resets as well.
    for (const int mode : {1, 2})
    {
        // The previous change emptied the states, so they are filled again; otherwise finding them
        // empty after the update would prove nothing.
        runNoise(*filter, 500, 4);
        ASSERT_TRUE(anySectionState(*filter));
        // The states are checked straight after this call, before any sample runs, so the reset
        // has to happen inside updateSettings.
        filter->updateSettings(settingsFor(mode, 1000.0f, 0.4f), false);
        EXPECT_FALSE(anySectionState(*filter)) << "LP 24 -> LP 12 -> LP 24 resets each time";
        EXPECT_TRUE(filter->modelChanged);
        filter->modelChanged = false;
    }
}

TEST(DorrelFilter, PhaserSpreadSplitsTheStages)
{
    // With cutoff 1000 Hz, spread 0.5 moves the left stages to 0.75 times the cutoff and the right
    // ones to twice it. The opposite sign swaps the channels.
    const std::tuple<float, float, float> cases[] = {{0.5f, 750.0f, 2000.0f}, {-0.5f, 2000.0f, 750.0f}};
    for (const auto& [spread, left, right] : cases)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(58, 1000.0f, 0.0f, 0.0f, spread));
        // Mode 58 runs 8 stages per channel, and each has to receive the split cutoff.
        for (size_t k = 0; k < 8; ++k)
        {
            EXPECT_FLOAT_EQ(filter->phaser.leftStages[k].parameters[0].getTargetValue(), left) << spread;
            EXPECT_FLOAT_EQ(filter->phaser.rightStages[k].parameters[0].getTargetValue(), right) << spread;
        }
    }
}

// With no feedback a phaser mode is (1 + polarity P) / 2 through the 5 Hz
// high-pass, P the product of its TPT all-pass stages.
TEST(DorrelFilter, PhaserWithoutFeedbackIsHalfDryHalfAllPassChain)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
        for (const float cutoff : {100.0f, 1000.0f, 10000.0f})
            for (const int mode : {51, 53, 54, 55, 58})
            {
                const float morph = 0.3f;
                // The count repeats every four modes: 51 has 2 stages, 53 has 6, 54 has 8, then 55
                // starts again with 2 and 58 has 8.
                const int stages = 2 * ((mode - 51) % 4 + 1);
                // From mode 55 on the chain is subtracted from the dry signal instead of added.
                const double polarity = mode >= 55 ? -1.0 : 1.0;
                // The spread is 0 here, so a single gain g and a single Q describe all stages of
                // both channels.
                const double g = tptIntegratorGain(cutoff, rate);
                const double q = stageQ(morph);
                const auto highPass = ref::cookbook(10, rate, 5.0, 0.70710677);
                auto filter = configuredFilter(rate, settingsFor(mode, cutoff, 0.0f, morph));
                for (const double f : logSpaced(20.0, 0.45 * rate, 16))
                {
                    // The stages are identical, so the chain is one stage's complex response to
                    // the power of their number. It must stay complex: an all-pass has magnitude
                    // 1, and only its phase against the dry signal makes the notches. With
                    // polarity 1, p = -1 gives (1 - 1) / 2 = 0.
                    const auto p = std::pow(tptAllPass(f, rate, g, q), stages);
                    const double expected = std::abs((1.0 + polarity * p) * 0.5 * highPass.response(f, rate));
                    // Close to a notch the expected gain runs towards zero and 0.05 dB would be an
                    // unreasonably narrow window, so such points are left out.
                    if (decibels(expected) < -60.0)
                        continue;
                    // The 5 Hz high-pass settles over 0.4 s (eight time constants at any rate).
                    filter->reset();
                    const int settle = static_cast<int>(0.4f * rate);
                    EXPECT_NEAR(decibels(sineGain(*filter, f, rate, settle).left), decibels(expected), 0.05)
                        << describe(mode, rate, cutoff, f);
                }
            }
}

TEST(DorrelFilter, AnImmediateUpdateStillRampsThePhaserFeedback)
{
    auto filter = configuredFilter(48000.0f, settingsFor(52, 1000.0f, 0.0f));
    // The filter starts with resonance 0, so the feedback has a way to go. Its target is 0.99999
    // times the square root of the resonance: 0.81 gives 0.9.
    filter->updateSettings(settingsFor(52, 2000.0f, 0.81f), true);
    EXPECT_TRUE(filter->phaser.parameters[0].isSmoothing());
    EXPECT_FLOAT_EQ(filter->phaser.parameters[0].getTargetValue(), 0.99999f * 0.9f);
    EXPECT_FALSE(filter->phaser.leftStages[0].parameters[0].isSmoothing()) << "the stages jump";
    // With smoothing switched off the same call jumps: resonance 0.25 gives 0.99999 x 0.5 as the
    // current value before a single sample has run.
    filter->phaser.smoothingEnabled = false;
    filter->updateSettings(settingsFor(52, 2000.0f, 0.25f), true);
    EXPECT_FALSE(filter->phaser.parameters[0].isSmoothing());
    EXPECT_FLOAT_EQ(filter->phaser.parameters[0].getCurrentValue(), 0.99999f * 0.5f);
}

TEST(DorrelFilter, TheBlockPathEqualsTheSamplePath)
{
    const auto noise = ref::whiteNoise(1500, 12);
    for (int mode = 0; mode < QXVDorrelFilter::numModes; ++mode)
    {
        const auto settings = settingsFor(mode, 700.0f, 0.6f, 0.4f, 0.2f);
        auto perSample = configuredFilter(44100.0f, settings);
        auto perBlock = configuredFilter(44100.0f, settings);
        std::vector<float> left(noise), right(noise.size());
        // The right channel is the inverted noise, so that swapped channels would be noticed.
        // `noise` itself is kept, because the block path overwrites its buffers and the sample
        // path still needs the input.
        for (size_t i = 0; i < noise.size(); ++i)
            right[i] = -noise[i];
        // Three blocks of 500 samples with cutoffs of 700, 1200 and 1700 Hz. The step has to
        // divide the 1500 samples, as each pass processes a full 500.
        for (size_t start = 0; start < noise.size(); start += 500)
        {
            // A new target each block: the ramps run inside the members.
            const auto next = settingsFor(mode, 700.0f + static_cast<float>(start), 0.6f, 0.4f, 0.2f);
            // Both filters get the new target before either processes a sample, so their ramps
            // start at the same place.
            perSample->updateSettings(next, false);
            perBlock->updateSettings(next, false);
            perBlock->processBlock(left.data() + start, right.data() + start, 500);
            for (size_t i = start; i < start + 500; ++i)
            {
                float l = noise[i], r = -noise[i];
                perSample->processSample(l, r);
                // Exact comparison: the block path has to do the same arithmetic in the same order
                // as the sample path, not merely come close.
                ASSERT_EQ(l, left[i]) << "mode " << mode << " sample " << i;
                ASSERT_EQ(r, right[i]) << "mode " << mode << " sample " << i;
            }
        }
    }
}

TEST(DorrelFilter, OutsideValuesKeepTheOutputFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int mode : {1, 18, 24, 38, 46, 54})
    {
        auto filter = configuredFilter(48000.0f, settingsFor(mode, 1000.0f, 0.5f, 0.5f));
        // First modes outside the table, then one non-finite value at a time, then infinities in
        // all four values, and last finite numbers far outside their ranges.
        std::vector<QXVDorrelFilterSettings> bad;
        bad.push_back(settingsFor(99, 1000.0f, 0.5f));
        bad.push_back(settingsFor(-7, 1000.0f, 0.5f));
        bad.push_back(settingsFor(mode, nan, 0.5f, 0.5f));
        bad.push_back(settingsFor(mode, 1000.0f, inf, 0.5f));
        bad.push_back(settingsFor(mode, 1000.0f, 0.5f, nan));
        bad.push_back(settingsFor(mode, 1000.0f, 0.5f, 0.5f, nan));
        bad.push_back(settingsFor(mode, inf, -inf, inf, -inf));
        bad.push_back(settingsFor(mode, 1.0e30f, 0.5f, 0.5f, 1.0e30f));
        bad.push_back(settingsFor(mode, -5.0e4f, 0.5f, 0.5f, -1.0e30f));
        // The entries run one after another on the same filter, each ramped first and then applied
        // at once, so every entry starts from whatever the one before it left.
        for (const auto& settings : bad)
            for (const bool immediate : {false, true})
            {
                filter->updateSettings(settings, immediate);
                // 600 samples are longer than a ramp of about 5.8 ms (some 280 samples at 48 kHz),
                // so the run covers both the way to the new target and the time after it.
                for (const float x : ref::whiteNoise(600, mode))
                {
                    float l = x, r = x;
                    filter->processSample(l, r);
                    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "mode " << mode;
                }
                for (const float f : {20.0f, 1000.0f})
                {
                    float l = 0.0f, r = 0.0f;
                    filter->getMagnitude(f, l, r);
                    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << "mode " << mode;
                }
            }
        // Non-finite values kept the last finite ones.
        filter->updateSettings(settingsFor(mode, 1234.0f, 0.25f, 0.5f, 0.0f), false);
        // All four values are non-finite at once, and each has to fall back on its own value from
        // the line before; the cutoff, for instance, stays at 1234 Hz.
        filter->updateSettings(settingsFor(mode, nan, inf, nan, nan), false);
        EXPECT_EQ(filter->settings.cutoff, 1234.0f);
        EXPECT_EQ(filter->settings.resonance, 0.25f);
        EXPECT_EQ(filter->settings.morph, 0.5f);
        EXPECT_EQ(filter->settings.spread, 0.0f);
    }
}

TEST(DorrelFilter, ModesOutsideTheTableMeanNoneAndResetOnlyOnce)
{
    // Starts in a real mode with filled states, so that leaving it has something to reset.
    auto filter = configuredFilter(48000.0f, settingsFor(3, 800.0f, 0.5f));
    runNoise(*filter, 1000, 6);
    filter->modelChanged = false;
    filter->updateSettings(settingsFor(99, 800.0f), false);
    EXPECT_EQ(filter->settings.filterMode, -1);
    EXPECT_EQ(filter->numActiveSections, 0u);
    EXPECT_TRUE(filter->modelChanged);
    EXPECT_FALSE(anySectionState(*filter));
    // Pass-through, and a repeated outside mode changes nothing.
    filter->modelChanged = false;
    // A marker planted by hand: a further reset would set it to 0, so finding 0.125 later shows
    // that none took place.
    filter->sections[0].sections[0].z1 = 0.125;
    // 59 is the first number past the table, whose last mode is 58. All three mean the same as the
    // current mode -1 and so are no change of mode.
    for (const int mode : {-7, 59, 99})
    {
        filter->updateSettings(settingsFor(mode, 800.0f), false);
        EXPECT_FALSE(filter->modelChanged) << mode;
        EXPECT_EQ(filter->sections[0].sections[0].z1, 0.125) << "states keep what they hold";
    }
    // The marker is still in the first section here. Output equal to the input therefore also
    // shows that the sections do not run in this mode.
    for (const float x : ref::whiteNoise(100, 7))
    {
        float l = x, r = x;
        filter->processSample(l, r);
        ASSERT_EQ(l, x);
    }
}

TEST(DorrelFilter, ANotANumberInputIsClearedByTheOwnersCheck)
{
    for (const int mode : {0, 4, 16, 17, 23, 31, 38, 41, 46, 50, 51, 58})
    {
        auto filter = configuredFilter(48000.0f, settingsFor(mode, 900.0f, 0.7f, 0.3f));
        runNoise(*filter, 500, 8);
        // On finite output the check returns false, so a later true can only come from the NaN fed
        // in below.
        EXPECT_FALSE(filter->resetIfOutputNotFinite());
        // A single NaN in the left channel is enough: a recursive state that has taken it in stays
        // NaN, because every sum with it is NaN again.
        float l = std::numeric_limits<float>::quiet_NaN(), r = 0.0f;
        filter->processSample(l, r);
        // Ordinary samples follow, so the check has to find damage that lasts and not just the one
        // bad sample. 64 samples are a little more than a period of the 900 Hz cutoff (53.3 at 48
        // kHz).
        for (int i = 0; i < 64; ++i)
        {
            float a = 0.1f, b = 0.1f;
            filter->processSample(a, b);
        }
        EXPECT_TRUE(filter->resetIfOutputNotFinite()) << mode;
        // The run is this long so that a NaN left deep in a comb's delay line would have time to
        // come out; clearing only the latest output would not pass.
        for (const float x : ref::whiteNoise(20000, 9))
        {
            float a = x, b = x;
            filter->processSample(a, b);
            ASSERT_TRUE(std::isfinite(a) && std::isfinite(b)) << "mode " << mode;
        }
        // After the reset the check finds nothing more, so an owner that calls it once per block
        // does not keep resetting the filter.
        EXPECT_FALSE(filter->resetIfOutputNotFinite());
    }
}
