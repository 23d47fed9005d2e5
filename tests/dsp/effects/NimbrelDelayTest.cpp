// The delay's colour stage (each mode's mapping of depth, rate and width, the
// phase placement on a host position) and its multi-tap core (tap layout,
// ramps, spray, saturation), measured against the formulas of the layout and
// against the building blocks run on their own.

#include "dsp/effects/space/QXVNimbrelDelay.h"
#include "dsp/effects/space/QXVNimbrelDelayEffects.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Mode = QXVNimbrelDelayEffects::Mode;

namespace
{
constexpr float rate = 48000.0f;
constexpr int block = 256;
constexpr double pi = 3.14159265358979323846;

// The two amplitudes add up to 0.5, so the signal stays within +-0.5, a bound the saturation test
// uses to scale it. The value depends on the index alone: two processors fed the same index get
// identical samples, which the exact comparisons below rely on.
float input(int i)
{
    return 0.4f * static_cast<float>(std::sin(2.0 * pi * 441.0 * i / rate)) +
           0.1f * static_cast<float>(std::sin(2.0 * pi * 3100.0 * i / rate));
}

// Owns one effects stage, prepared on construction, and a running sample index, so the test signal
// goes on without a jump from block to block and from one run to the next.
struct Stage
{
    Stage() { effects.prepare(rate, static_cast<float>(block)); }

    // Runs `blocks` blocks of the test signal through a mode; returns the last block's (in, out) pairs.
    std::vector<std::pair<float, float>> run(int mode, float depth, float r, float width, int blocks)
    {
        std::vector<std::pair<float, float>> last;
        for (int b = 0; b < blocks; ++b)
        {
            effects.update(mode, depth, r, width, 1, block);
            // Clearing here leaves just the final block in the result, so the earlier blocks give
            // ramps time to finish unchecked. With 0 blocks the result is empty and a caller's
            // loop would check nothing.
            last.clear();
            for (int i = 0; i < block; ++i)
            {
                const float x = input(position++);
                float l = x, rr = x;
                effects.processSample(l, rr);
                last.emplace_back(x, l);
            }
        }
        return last;
    }

    QXVNimbrelDelayEffects effects;
    int position = 0;
};

QXVNimbrelDelay::BlockSettings layout(int taps, float spacing = 0.0f)
{
    QXVNimbrelDelay::BlockSettings s;
    // 0.1 s is 4,800 samples at 48 kHz. Fields not set here keep the defaults of BlockSettings.
    s.baseTime = 0.1f;
    s.tapCount = taps;
    s.tapSpacing = spacing;
    s.blockLength = block;
    return s;
}

float decibels(float gain)
{
    // A gain of 0 gives minus infinity, so the muted taps of the spray test are compared as plain
    // gains instead.
    return 20.0f * std::log10(gain);
}
} // namespace

//==============================================================================
TEST(NimbrelDelayEffects, WobbleWithoutDepthPassesTheInputOnceItsDelaysHaveRamped)
{
    Stage stage;
    // 40 blocks are 10,240 samples, about 213 ms, in which the delays can ramp. After that the
    // match has to be exact, not merely close.
    const auto last = stage.run(Mode::wobble, 0.0f, 2.0f, 0.5f, 40);
    EXPECT_EQ(stage.effects.vibrato.parameters[0].getCurrentValue(), 0.0f);
    for (const auto& [in, out] : last)
        ASSERT_EQ(out, in);
}

// Width 0 gives the dry input; width 1 twice what the diffuser alone makes of it.
TEST(NimbrelDelayEffects, DiffusionBlendsTheDryInputWithTwiceTheDiffuser)
{
    Stage dry;
    for (const auto& [in, out] : dry.run(Mode::diffusion, 0.3f, 0.5f, 0.0f, 8))
        ASSERT_EQ(out, in);

    Stage wet;
    QXVPlainDiffuser alone;
    alone.prepare(rate, static_cast<float>(block));
    alone.reset();
    int position = 0;
    for (int b = 0; b < 6; ++b)
    {
        wet.effects.update(Mode::diffusion, 0.3f, 0.5f, 1.0f, 1, block);
        // For depth 0.3 these come to 0.607, 0.19 and 0.2375. Both diffusers get their settings
        // before each block and are compared from the first sample, so their parameters must ramp
        // alike; a call left out on one side would part their states.
        alone.setParameters(1.99f * 0.3f + 0.01f, (1.0f - 0.8f * 0.3f) * 0.25f, 0.75f * 0.25f + 0.05f, block,
                            false);
        for (int i = 0; i < block; ++i)
        {
            const float x = input(position++);
            float l = x, r = x, dl = x, dr = x;
            wet.effects.processSample(l, r);
            alone.processSample(dl, dr);
            ASSERT_EQ(l, 2.0f * dl) << b << " " << i;
        }
    }
}

// out = in (1 - g) + 2 g x the chorus alone, g = 0.334 D + 0.333.
TEST(NimbrelDelayEffects, TheChorusBlendGrowsFromOneToTwoThirds)
{
    for (const float depth : {0.0f, 1.0f})
    {
        Stage stage;
        QXVSimpleChorus alone;
        alone.prepare(rate, static_cast<float>(block));
        const float g = depth == 0.0f ? 0.333f : 0.667f;
        int position = 0;
        for (int b = 0; b < 4; ++b)
        {
            stage.effects.update(Mode::chorusMode, depth, 1.0f, 0.5f, 1, block);
            // At depth 0 this gives 0.25, 0.25, 0.5 and 0, at depth 1 it gives 1, 0.25, 0.5 and
            // 2/3.
            alone.setParameters(0.75f * depth + 0.25f, 0.25f, 0.5f, 2.0f * depth / 3.0f, false, block);
            for (int i = 0; i < block; ++i)
            {
                const float x = input(position++);
                float l = x, r = x, cl = x, cr = x;
                stage.effects.processSample(l, r);
                alone.processSample(cl, cr);
                // Both choruses run from the first sample to keep their states equal, but the
                // first 512 samples are not compared: the expected value uses the final g and
                // takes no account of a ramp towards it.
                if (b >= 2)
                {
                    ASSERT_NEAR(l, x * (1.0f - g) + 2.0f * cl * g, 1.0e-6f) << depth << " " << i;
                }
            }
        }
    }
}

// D = 0: the stage position stays within 0.5907165 +- 0.0568 (1,300 Hz at its
// centre) and no feedback; the flanger's comb sits at 650 Hz while its
// oscillators stand at a zero crossing.
TEST(NimbrelDelayEffects, ThePhaserCentresOn1300HzAndTheFlangerOn650Hz)
{
    Stage phaser;
    float lowest = 1.0f, highest = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        // No sample is processed here; update alone moves the oscillators. 400 blocks are 2.13 s,
        // over two periods at 1 Hz, so both extremes are met. The expected ends are 0.6475 and
        // 0.5339.
        phaser.effects.update(Mode::phaserMode, 0.0f, 1.0f, 0.0f, 1, block);
        lowest = std::min(lowest, phaser.effects.lastPhaserPositions[0]);
        highest = std::max(highest, phaser.effects.lastPhaserPositions[0]);
    }
    EXPECT_NEAR(highest, 0.5907165f + 0.0568f, 2.0e-4f);
    EXPECT_NEAR(lowest, 0.5907165f - 0.0568f, 2.0e-4f);
    EXPECT_EQ(phaser.effects.phaser.parameters[0].getTargetValue(), 0.0f);
    EXPECT_EQ(phaser.effects.phaserActiveStages, 4);

    Stage still;
    // Rate 0 holds the oscillators where they start, so one update shows the centre. Targets are
    // read, not current values, because nothing has been processed to ramp them.
    still.effects.update(Mode::phaserMode, 0.0f, 0.0f, 0.0f, 1, block);
    for (int s = 0; s < 4; ++s)
        EXPECT_NEAR(still.effects.phaser.leftStages[static_cast<size_t>(s)].parameters[0].getTargetValue(),
                    1300.0f, 0.5f);

    Stage flanger;
    flanger.effects.update(Mode::flangerMode, 0.0f, 0.0f, 0.0f, 1, block);
    EXPECT_NEAR(flanger.effects.lastCombFrequencies[0], 650.0f, 0.5f);
    EXPECT_NEAR(flanger.effects.flanger.parameters[0].getTargetValue(), 1.0f / 650.0f, 1.0e-6f);
}

TEST(NimbrelDelayEffects, AHostPositionOfWholePeriodsPlacesTheSources)
{
    // Whole periods of 2 Hz (the LFOs and oscillators) and of 0.5 Hz (the chorus's, a quarter of the rate).
    const double position = 3.0 * rate / 0.5;
    // The position is 288,000 samples or 6 s: 12 periods at 2 Hz and 3 at 0.5 Hz.
    for (const int mode : {Mode::wobble, Mode::chorusMode, Mode::phaserMode, Mode::flangerMode})
    {
        Stage stage;
        // These blocks select the mode and rate and move the phases off their start, at 2 Hz by
        // 0.032 of a period, far beyond the tolerances. syncPhases is given the position alone, so
        // it depends on the updates made here.
        stage.run(mode, 0.5f, 2.0f, 0.5f, 3);
        stage.effects.syncPhases(position);
        if (mode == Mode::wobble)
        {
            for (const auto& lfo : stage.effects.vibrato.lfos)
                EXPECT_NEAR(lfo.phase, 0.75, 1.0e-9);
        }
        else
        {
            const auto& oscillators = mode == Mode::chorusMode   ? stage.effects.chorus.oscillators
                                      : mode == Mode::phaserMode ? stage.effects.phaser.oscillators
                                                                 : stage.effects.flanger.oscillators;
            // The distance to the nearest whole cycle, since rounding can leave a phase just below
            // the wrap: 0.9999999 counts as 0.0000001 away from 0.
            for (const auto& oscillator : oscillators)
                EXPECT_NEAR(std::min(oscillator.phase, 1.0 - oscillator.phase), 0.0, 1.0e-6) << mode;
        }
    }
}

TEST(NimbrelDelayEffects, ShiftingWithoutDepthPassesTheInput)
{
    Stage stage;
    for (const auto& [in, out] : stage.run(Mode::frequencyShift, 0.0f, 300.0f, 0.5f, 3))
        ASSERT_EQ(out, in);
}

//==============================================================================
TEST(NimbrelDelay, OneTapSitsAtTheBaseTimeAtUnity)
{
    QXVNimbrelDelay delay;
    delay.prepare(rate, static_cast<float>(block));
    delay.update(layout(1));
    EXPECT_FLOAT_EQ(delay.tapTimes[0].getTargetValue(), 0.1f);
    // Left taps are stored from index 0 and right taps from maxTaps, so this is the first tap of
    // the right side.
    EXPECT_FLOAT_EQ(delay.tapTimes[QXVNimbrelDelay::maxTaps].getTargetValue(), 0.1f);
    EXPECT_EQ(delay.tapGains[0].getTargetValue(), 1.0f);
    EXPECT_EQ(delay.tapGains[QXVNimbrelDelay::maxTaps].getTargetValue(), 1.0f);
}

// U = 4: spacing 0 puts the taps at T .. 4T; +1 crowds them towards the end
// ((0.01^p - 1) / (0.01 - 1) of 4T), -1 towards the start.
TEST(NimbrelDelay, TheSpacingWarpsTheFourTapsOfTheSequence)
{
    struct Case
    {
        float spacing;
        float shares[4];
    };
    // Worked for +1: the first of four taps has p = 0.25, 0.01^0.25 = 0.3162, and (0.3162 - 1) /
    // (0.01 - 1) = 0.6907. The row for -1 is its mirror image, as in 1 - 0.9782 = 0.0218. The last
    // tap stays at 4T in all three rows.
    const Case cases[] = {{0.0f, {0.25f, 0.5f, 0.75f, 1.0f}},
                          {1.0f, {0.6907f, 0.9091f, 0.9782f, 1.0f}},
                          {-1.0f, {0.0218f, 0.0909f, 0.3093f, 1.0f}}};
    for (const auto& c : cases)
    {
        QXVNimbrelDelay delay;
        delay.prepare(rate, static_cast<float>(block));
        delay.update(layout(4, c.spacing));
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(delay.tapTimes[static_cast<size_t>(j)].getTargetValue() / 0.4f, c.shares[j], 1.0e-4f)
                << c.spacing << " tap " << j;
    }
}

TEST(NimbrelDelay, RampAndSprayShapeTheTapGains)
{
    QXVNimbrelDelay delay;
    delay.prepare(rate, static_cast<float>(block));
    auto s = layout(3);
    s.tapRamp = 1.0f;
    delay.update(s);
    // The ramp is even in decibels and leaves the last tap at unity; as gains these are about
    // 0.032, 0.178 and 1.
    const float want[3] = {-30.0f, -15.0f, 0.0f};
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(decibels(delay.tapGains[static_cast<size_t>(j)].getTargetValue()), want[j], 1.0e-4f);

    // The same delay is used again, so the ramp goes back to 0; otherwise its attenuation would
    // mix with the spray's gains.
    s.tapRamp = 0.0f;
    s.tapSpray = 1.0f;
    delay.update(s);
    const auto left = [&](int j) { return delay.tapGains[static_cast<size_t>(j)].getTargetValue(); };
    const auto right = [&](int j)
    { return delay.tapGains[static_cast<size_t>(QXVNimbrelDelay::maxTaps + j)].getTargetValue(); };
    // Full spray puts the first tap on the right alone and the second on the left alone, and
    // leaves the last on both sides.
    EXPECT_EQ(left(0), 0.0f);
    EXPECT_EQ(right(0), 1.0f);
    EXPECT_EQ(left(1), 1.0f);
    EXPECT_EQ(right(1), 0.0f);
    EXPECT_EQ(left(2), 1.0f);
    EXPECT_EQ(right(2), 1.0f);
}

// An impulse comes back after T through the feedback filters, then every
// T + 1 samples (the feedback is read one sample late) at the feedback's level.
TEST(NimbrelDelay, AnImpulseReturnsAtTheTapTime)
{
    QXVNimbrelDelay delay;
    delay.prepare(rate, static_cast<float>(block));
    delay.lowpass.setParameters(QXVIIRType::lowPass, 22000.0f, 0.70710677f, 0.0f, 0.0f, true);
    delay.highpass.setParameters(QXVIIRType::highPass, 5.0f, 0.70710677f, 0.0f, 0.0f, true);
    // The feedback, set without a ramp; the ratio of the two echoes below has to match it.
    delay.parameters[0].setValueAndTarget(0.5f);
    delay.parameters[1].setValueAndTarget(0.0f);
    auto s = layout(1);
    s.baseTime = 0.01f; // 480 samples
    std::vector<float> out;
    // 40 silent blocks let smoothed values settle. The impulse is the first sample of block 40,
    // where recording starts, so an index into out is the delay in samples.
    for (int b = 0; b < 80; ++b)
    {
        delay.update(s);
        std::vector<float> l(block, 0.0f), r(block, 0.0f);
        if (b == 40)
            l[0] = r[0] = 1.0f;
        delay.process(l.data(), r.data(), block);
        if (b >= 40)
            out.insert(out.end(), l.begin(), l.end());
    }
    // The split at 700 lies between the first echo at 480 and the second at 480 + 481 = 961, so
    // the two searches find one echo each.
    EXPECT_EQ(tessaly::test::measure::indexOfPeak(out, 0, 700), 480);
    EXPECT_EQ(tessaly::test::measure::indexOfPeak(out, 700, 1200), 961);
    const float first = tessaly::test::measure::peak(out, 0, 700);
    const float second = tessaly::test::measure::peak(out, 700, 1200);
    EXPECT_NEAR(second / first, 0.5f, 0.1f);
}

TEST(NimbrelDelay, DigitalSaturationKeepsTheFeedbackWithinUnity)
{
    QXVNimbrelDelay delay;
    delay.prepare(rate, static_cast<float>(block));
    delay.parameters[0].setValueAndTarget(0.999f);
    auto s = layout(1);
    // 144 samples, shorter than a block, so echoes feed back within it; 200 blocks leave room for
    // more than 300 passes.
    s.baseTime = 0.003f;
    // +12 dB is a factor of 3.98. Dividing the input by its bound of 0.5 first brings it to at
    // most 1, so the drive stays below 4.
    const float loud = std::pow(10.0f, 12.0f / 20.0f);
    int position = 0;
    for (int b = 0; b < 200; ++b)
    {
        delay.update(s);
        std::vector<float> l(block), r(block);
        for (int i = 0; i < block; ++i)
            l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = loud * input(position++) / 0.5f;
        delay.process(l.data(), r.data(), block);
    }
    // The lower limit shows that the signal really reached the saturation; without it a silent
    // delay would pass the upper one.
    EXPECT_GT(delay.saturationPeak, 0.9f);
    EXPECT_LE(delay.saturationPeak, 1.0f);
}
