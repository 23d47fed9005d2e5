// The diffusion network (a stage's delays and its orthonormal mix, both
// variants' positions, gains and clears) and the single-sideband shifter and
// amplitude modulator, measured against the Hilbert pair, textbook
// Butterworth magnitudes and sine spectra.

#include "dsp/effects/motion/QXVFrequencyShifter.h"
#include "dsp/effects/space/QXVFixedDiffuser.h"
#include "dsp/filters/FilterReference.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tessaly::test;

namespace
{
// Full double precision, so the expected sines and magnitudes below add no error of their own.
constexpr double pi = 3.14159265358979323846;

// Each sample's phase comes from its index in double precision, so no rounding error builds up
// over a long run, and the wave starts at exactly 0.
std::vector<float> sine(double frequency, double rate, int length, double amplitude = 0.5)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * i / rate));
    return out;
}

// Left channel through the shifter at a fixed shift (the right one gets the same input).
std::vector<float> shifted(QXVFrequencyShifter& shifter, const std::vector<float>& input)
{
    std::vector<float> out(input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        // The parameters step once per sample, ahead of the audio. processSample then overwrites l
        // and r in place, which is why the input is copied into them first.
        shifter.advanceParameters();
        float l = input[i], r = input[i];
        shifter.processSample(l, r);
        out[i] = l;
    }
    return out;
}

template <typename Diffuser> void feedNoise(Diffuser& diffuser, int samples)
{
    const auto noise = reference::whiteNoise(samples, 7, 0.5f);
    for (float x : noise)
    {
        // The right channel carries the inverted left one, so the network is fed two different
        // signals.
        float l = x, r = -x;
        diffuser.processSample(l, r);
    }
}
} // namespace

//==============================================================================
// Delay scale 19 makes the line delays the whole numbers 2, 3, 5, ..., 19: an
// impulse on lane j leaves, D_j - 1 samples later, as 1/sqrt 8 on every lane.
TEST(FixedDiffuser, AStageSpreadsAnImpulseOverEveryLaneAfterItsLineDelay)
{
    // Every delay is shorter than the 32 samples allocated, and the 40 calls run past the longest
    // one, so a second, late arrival would fail as well.
    const int delays[8] = {2, 3, 5, 7, 11, 13, 17, 19};
    for (int lane = 0; lane < 8; ++lane)
    {
        QXVPlainDiffuser::Stage stage;
        std::array<float, 8> lengths{};
        lengths.fill(32.0f);
        stage.allocateLines(lengths);
        for (int t = 0; t < 40; ++t)
        {
            std::array<float, 8> a{};
            if (t == 0)
                a[static_cast<size_t>(lane)] = 1.0f;
            stage.process(a, 19.0f);
            // The call at t = 0 already counts as one sample of delay: lane 0, with delay 2,
            // arrives at t = 1, and lane 7, with delay 19, at t = 18. Only magnitudes are compared
            // here; the signs are left to the next test.
            const bool arrival = t == delays[lane] - 1;
            for (size_t i = 0; i < 8; ++i)
                ASSERT_NEAR(std::abs(a[i]), arrival ? 1.0 / std::sqrt(8.0) : 0.0, 1.0e-7)
                    << "lane " << lane << " t " << t << " out " << i;
        }
    }
}

TEST(FixedDiffuser, AStageMixesItsLanesByTheShuffledSignedHadamardMatrix)
{
    // The matrix written out: lane k of the mix takes line source[k] with
    // sign[k], and output i is the sum over k of (-1)^popcount(i & k) / sqrt 8.
    constexpr int source[8] = {1, 3, 2, 0, 6, 5, 4, 7};
    constexpr float sign[8] = {1, -1, 1, -1, 1, -1, 1, -1};
    const int delays[8] = {2, 3, 5, 7, 11, 13, 17, 19};
    for (const bool shaped : {false, true})
        for (int lane = 0; lane < 8; ++lane)
        {
            QXVPlainDiffuser::Stage plainStage;
            QXVShapedDiffuser::Stage shapedStage;
            std::array<float, 8> lengths{};
            lengths.fill(32.0f);
            plainStage.allocateLines(lengths);
            shapedStage.allocateLines(lengths);
            std::array<float, 8> a{};
            // Exactly delays[lane] calls run, so afterwards a holds the output of the call in
            // which the impulse leaves its line. Each pass of the lane loop thus reads one column
            // of the mix matrix.
            for (int t = 0; t < delays[lane]; ++t)
            {
                // process writes its outputs over its inputs, so the array is cleared before each
                // call; otherwise the last output would go back in as new input.
                a = {};
                if (t == 0)
                    a[static_cast<size_t>(lane)] = 1.0f;
                if (shaped)
                    shapedStage.process(a, 19.0f);
                else
                    plainStage.process(a, 19.0f);
            }
            // Inverts source to find the mix position this lane feeds. source is a permutation of
            // 0 to 7, so the search ends. Lane 0 is found at k = 3, where sign is -1: for output
            // 1, popcount(1 & 3) is 1, h is -1, and the expected value is +1 / sqrt 8, about
            // 0.354.
            int k = 0;
            while (source[k] != lane)
                ++k;
            for (int i = 0; i < 8; ++i)
            {
                const double h = (__builtin_popcount(static_cast<unsigned>(i & k)) % 2 == 0 ? 1.0 : -1.0);
                EXPECT_NEAR(a[static_cast<size_t>(i)], sign[k] * h / std::sqrt(8.0), 1.0e-7)
                    << (shaped ? "shaped" : "plain") << " lane " << lane << " out " << i;
            }
        }
}

// An orthonormal matrix keeps the sum of squares, which is what the random vectors check. With
// delay scale 0 the mix acts on the input of the same call, so the energies on both sides of
// process belong to the same vector; the first is summed beforehand because process overwrites a.
TEST(FixedDiffuser, AStageWithoutDelayIsAnOrthonormalMix)
{
    QXVPlainDiffuser::Stage stage;
    std::array<float, 8> lengths{};
    lengths.fill(16.0f);
    stage.allocateLines(lengths);
    std::mt19937 random(3);
    std::normal_distribution<float> normal;
    for (int trial = 0; trial < 200; ++trial)
    {
        std::array<float, 8> a{};
        double before = 0.0;
        for (auto& v : a)
        {
            v = normal(random);
            before += static_cast<double>(v) * v;
        }
        stage.process(a, 0.0f);
        double after = 0.0;
        for (float v : a)
            after += static_cast<double>(v) * v;
        // The tolerance is relative for energies above 1 and stays at 1e-6 below that, so a small
        // vector does not demand more than float precision gives.
        ASSERT_NEAR(after, before, 1.0e-6 * std::max(1.0, before)) << trial;
    }
}

TEST(FixedDiffuser, TheShapedVariantAtAttackZeroKeepsPowerOfTwoPositionsAndUnitGains)
{
    QXVShapedDiffuser diffuser;
    diffuser.prepare(48000.0f, 512.0f);
    diffuser.setParameters(0.5f, 0.0f, 1.0f, 0.0f, 512);
    for (int k = 0; k < 4; ++k)
    {
        // The four positions are 1/15, 2/15, 4/15 and 8/15, which add up to 1. The value is
        // compared as well as the target, so no ramp may be under way after this first
        // setParameters.
        const float want = static_cast<float>(1 << k) / 15.0f;
        EXPECT_FLOAT_EQ(diffuser.positions[static_cast<size_t>(k)].value, want) << k;
        EXPECT_FLOAT_EQ(diffuser.positions[static_cast<size_t>(k)].target, want) << k;
        EXPECT_EQ(diffuser.stageGains[static_cast<size_t>(k)].target, 1.0f) << k;
    }
    for (const auto& gain : diffuser.laneGains)
        EXPECT_EQ(gain.target, 1.0f);
}

TEST(FixedDiffuser, ThePlainVariantJumpsWhenImmediateAndRampsOtherwise)
{
    for (const bool immediate : {true, false})
    {
        QXVPlainDiffuser diffuser;
        diffuser.prepare(48000.0f, 64.0f);
        diffuser.lfoOscillator.phase = 0.1;
        diffuser.setParameters(0.5f, 0.3f, 1.0f, 64, immediate);
        float l = 0.0f, r = 0.0f;
        diffuser.processSample(l, r);
        // Read after a single sample of a 64-sample block: the immediate case must already stand
        // at 0.5 s x 48000 = 24000 samples, while the ramped one must still lie below it.
        const float size = diffuser.parameters[0].getCurrentValue();
        if (immediate)
        {
            EXPECT_FLOAT_EQ(size, 0.5f * 48000.0f);
            for (const auto& position : diffuser.positions)
                EXPECT_EQ(position.value, position.target);
        }
        else
        {
            EXPECT_LT(size, 0.5f * 48000.0f);
            EXPECT_NE(diffuser.positions[0].value, diffuser.positions[0].target);
        }
    }
}

TEST(FixedDiffuser, AfterResetSilenceGivesExactSilence)
{
    QXVPlainDiffuser plain;
    QXVShapedDiffuser shaped;
    plain.prepare(48000.0f, 256.0f);
    shaped.prepare(48000.0f, 256.0f);
    plain.setParameters(0.05f, 0.5f, 2.0f, 256, false);
    shaped.setParameters(0.05f, 0.5f, 2.0f, 0.7f, 256);
    // One second of noise is 20 times the 0.05 s size, so both networks are full of signal when
    // reset is called.
    feedNoise(plain, 48000);
    feedNoise(shaped, 48000);
    plain.reset();
    shaped.reset();
    // The silent run is as long as the noise was, which gives anything left in a line time to come
    // out. The comparison is with exactly 0, so even a tiny remainder fails.
    for (int i = 0; i < 48000; ++i)
    {
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
        plain.processSample(a, b);
        shaped.processSample(c, d);
        ASSERT_EQ(a, 0.0f) << i;
        ASSERT_EQ(b, 0.0f) << i;
        ASSERT_EQ(c, 0.0f) << i;
        ASSERT_EQ(d, 0.0f) << i;
    }
}

//==============================================================================
// At 0 Hz and no offset the shifter is the pair's second output, band-limited
// by the 22 kHz low-pass and the 5 Hz high-pass.
TEST(FrequencyShifter, AtZeroShiftItIsTheHilbertPairsSecondOutputBandLimited)
{
    QXVFrequencyShifter shifter;
    shifter.prepare(48000.0f, 512.0f);
    // The copy is taken after prepare and before the first sample, so it starts from the same
    // state as the shifter's own pair and then runs separately. setParameters is not called on the
    // shifter; its parameters stand at 0 after prepare.
    DenormalGuardState pair = shifter.hilbert[0];
    QXVMultiFilter<0, QXVIIRFilter> lowPass, highPass;
    lowPass.prepare(48000.0f, 512.0f);
    highPass.prepare(48000.0f, 512.0f);
    lowPass.setParameters(QXVIIRType::lowPass, 22000.0f, 0.70710677f, 0.0f, 0.0f, true);
    highPass.setParameters(QXVIIRType::highPass, 5.0f, 0.70710677f, 0.0f, 0.0f, true);

    const auto noise = reference::whiteNoise(4096, 11, 0.5f);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        shifter.advanceParameters();
        float l = noise[i], r = noise[i];
        shifter.processSample(l, r);
        float first = 0.0f, second = 0.0f, other = 0.0f;
        // Rebuilds the shifter's path in the order Hilbert pair, low-pass, high-pass. The outputs
        // are compared bit for bit, so even a reordering that is equal in theory would fail
        // through its rounding. The pair's first output is not used.
        hilbertTransformProcess(pair, &noise[i], &first, &second, 1);
        other = second;
        lowPass.processSample(second, other);
        highPass.processSample(second, other);
        ASSERT_EQ(l, second) << i;
    }
}

// +100 Hz moves a 1 kHz sine to 1,100 Hz; the image at 900 Hz stays at least 60 dB below.
TEST(FrequencyShifter, AnUpwardShiftMovesASineAndRejectsItsImage)
{
    const double rate = 48000.0;
    QXVFrequencyShifter shifter;
    shifter.prepare(static_cast<float>(rate), 512.0f);
    shifter.setParameters(100.0f, 100.0f, 0.0f, 0.0f, true);
    const auto out = shifted(shifter, sine(1000.0, rate, 48000));
    // The window begins at sample 8000, a sixth of a second in, so the start-up of the filters
    // does not count.
    const double wanted = measure::toneAmplitude(out, 8000, 48000, 1100.0, rate);
    const double image = measure::toneAmplitude(out, 8000, 48000, 900.0, rate);
    const double leftover = measure::toneAmplitude(out, 8000, 48000, 1000.0, rate);
    EXPECT_NEAR(wanted, 0.5, 0.01);
    // 60 dB is a factor of 1000: with the wanted tone near 0.5, the image must stay below about
    // 0.0005. The unshifted 1 kHz tone is held to the same limit.
    const double rejection = measure::toDecibels(wanted / image);
    EXPECT_GT(rejection, 60.0) << rejection;
    EXPECT_GT(measure::toDecibels(wanted / leftover), 60.0);
    std::cout << "[ info ] image rejection at 1 kHz +100 Hz: " << rejection << " dB\n";
}

// The 8th-order Butterworth high-pass at 1.125 x |shift| for downward shifts,
// its digital (bilinear) magnitude 1 / sqrt(1 + (tan(w_c / 2) / tan(w / 2))^16).
TEST(FrequencyShifter, TheInputHighPassFollowsTheShiftBetweenZeroAndTenHertz)
{
    const double rate = 48000.0;
    for (const double frequency : {40.0, 80.0, 112.5, 200.0, 1000.0})
    {
        QXVFrequencyShifter shifter;
        shifter.inputHighPassOn = true;
        shifter.prepare(static_cast<float>(rate), 512.0f);
        shifter.setParameters(-100.0f, -100.0f, 0.0f, 0.0f, true);
        // One step is enough because the shift is set at once and then stays fixed; the loop below
        // runs the high-pass alone, without the rest of the shifter.
        shifter.advanceParameters();
        const auto in = sine(frequency, rate, 96000);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            float l = in[i], r = in[i];
            shifter.applyInputHighPass(l, r);
            out[i] = l;
        }
        // The cutoff is 1.125 x 100 = 112.5 Hz. At that frequency wc / w is 1 and the expected
        // gain is 1 / sqrt 2, about -3 dB; at 40 Hz it is about -72 dB, and at 200 Hz practically
        // 0 dB. The exponent 16 is twice the filter order.
        const double wc = std::tan(pi * 112.5 / rate);
        const double w = std::tan(pi * frequency / rate);
        const double want = 1.0 / std::sqrt(1.0 + std::pow(wc / w, 16.0));
        const double got = measure::toneAmplitude(out, 48000, 96000, frequency, rate) / 0.5;
        EXPECT_NEAR(measure::toDecibels(got), measure::toDecibels(want), 0.2) << frequency;
    }

    // +3 Hz: 30 % of the input passes unfiltered (1 Hz lies far below the 5 Hz high-pass).
    {
        // The low rate makes a 1 Hz tone affordable: 64000 samples hold eight cycles, and the
        // window from 16000 on covers six whole ones.
        const double slowRate = 8000.0;
        QXVFrequencyShifter shifter;
        shifter.inputHighPassOn = true;
        shifter.prepare(static_cast<float>(slowRate), 512.0f);
        shifter.setParameters(3.0f, 3.0f, 0.0f, 0.0f, true);
        shifter.advanceParameters();
        const auto in = sine(1.0, slowRate, 64000);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            float l = in[i], r = in[i];
            shifter.applyInputHighPass(l, r);
            out[i] = l;
        }
        // The unfiltered share is 3 / 10, so an amplitude of 0.5 comes out as 0.15, and dividing
        // by 0.5 gives 0.3.
        EXPECT_NEAR(measure::toneAmplitude(out, 16000, 64000, 1.0, slowRate) / 0.5, 0.3, 0.005);
    }

    // +10 Hz: the input unfiltered.
    {
        QXVFrequencyShifter shifter;
        shifter.inputHighPassOn = true;
        shifter.prepare(static_cast<float>(rate), 512.0f);
        shifter.setParameters(10.0f, 10.0f, 0.0f, 0.0f, true);
        shifter.advanceParameters();
        const auto in = sine(30.0, rate, 4800);
        for (size_t i = 0; i < in.size(); ++i)
        {
            float l = in[i], r = in[i];
            shifter.applyInputHighPass(l, r);
            // Exact equality: at 10 Hz the samples must come through untouched, not merely with a
            // gain close to 1.
            ASSERT_EQ(l, in[i]) << i;
        }
    }
}

// A modulator standing at -1 (phase 0.75 of the sine): amplitude mode silences, ring mode inverts.
TEST(AmpModulator, AtMinusOneAmplitudeModeSilencesAndRingModeInverts)
{
    for (const bool ring : {false, true})
    {
        QXVAmpModulator modulator;
        modulator.prepare(48000.0f, 512.0f);
        // The reference phase is written before resetPhases, and the output is read only after
        // advance. At phase 0.75 the sine is sin(1.5 pi) = -1.
        modulator.referencePhase = 0.75;
        modulator.resetPhases();
        modulator.setParameters(0.0f, 0.0f, 0.0f, 0.0f, ring, true);
        modulator.advance();
        EXPECT_EQ(modulator.outputs[0], -1.0f);
        float l = 0.4f, r = -0.3f;
        modulator.apply(l, r);
        // Ring mode multiplies by the modulator, so 0.4 becomes -0.4 and -0.3 becomes 0.3. In
        // amplitude mode the gain at -1 is 0.
        EXPECT_EQ(l, ring ? -0.4f : 0.0f);
        EXPECT_EQ(r, ring ? 0.3f : 0.0f);
    }
}

// The differing rest values matter when setParameters has not run yet: the zero-shift test above
// relies on the shifter's parameters being 0 straight after prepare.
TEST(AmpModulator, AfterPrepareItsValuesStandAtOneAndTheShiftersAtZero)
{
    QXVAmpModulator modulator;
    QXVFrequencyShifter shifter;
    modulator.prepare(44100.0f, 64.0f);
    shifter.prepare(44100.0f, 64.0f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(modulator.parameters[i].getCurrentValue(), 1.0f);
        EXPECT_EQ(shifter.parameters[i].getCurrentValue(), 0.0f);
    }
}

// Blocks between 10 and 20 ms carry the positions past their targets; longer
// blocks land on them, so that no run of long blocks makes them swing wider
// and wider.
TEST(FixedDiffuser, LongBlocksKeepThePositionRampsBounded)
{
    // At 48 kHz, 700 samples last about 14.6 ms and fall between the two limits, while 4096
    // samples last about 85 ms.
    for (const int block : {700, 4096})
    {
        QXVShapedDiffuser shaped;
        QXVPlainDiffuser plain;
        shaped.prepare(48000.0f, static_cast<float>(block));
        plain.prepare(48000.0f, static_cast<float>(block));
        bool overshot = false;
        for (int b = 0; b < 300; ++b)
        {
            shaped.setParameters(0.5f, 0.8f, 3.0f, 0.5f, block);
            plain.setParameters(0.5f, 0.8f, 3.0f, block, false);
            // Read between setParameters and the first sample, so that from and target belong to
            // the ramp this block is about to run.
            const float from = plain.positions[2].value;
            const float target = plain.positions[2].target;
            for (int i = 0; i < block; ++i)
            {
                float a = 0.1f, b2 = -0.1f, c = 0.1f, d = -0.1f;
                shaped.processSample(a, b2);
                plain.processSample(c, d);
                ASSERT_TRUE(std::isfinite(a) && std::isfinite(c)) << block << " " << b;
            }
            const float to = plain.positions[2].value;
            // Beyond the rounding of 4096 summed increments.
            overshot =
                overshot || ((from - target) * (to - target) < 0.0f && std::abs(to - target) > 1.0e-3f);
            // Overshoot is allowed but must not grow: over 300 blocks no position may reach a
            // magnitude of 3.
            for (const auto& p : plain.positions)
                ASSERT_LT(std::abs(p.value), 3.0f) << block << " " << b;
            for (const auto& p : shaped.positions)
                ASSERT_LT(std::abs(p.value), 3.0f) << block << " " << b;
        }
        // Works both ways: the 700-sample blocks must overshoot at least once and the 4096-sample
        // blocks not at all.
        EXPECT_EQ(overshot, block == 700) << block;
    }
}
