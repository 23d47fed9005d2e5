// The shifter engine measured with sines (the shifted tone and its image, ring
// modulation's side bands), host-position sync, the feedback saturation and
// the audio-thread rules of its reset; the phaser's preparation.

#include "dsp/blocks/QXVShapingFunctions.h"
#include "dsp/effects/motion/QXVGraddoShifter.h"
#include "dsp/effects/motion/QXVPardunePhaser.h"
#include "dsp/filters/FilterReference.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ref = tessaly::test::reference;
namespace measure = tessaly::test::measure;

namespace
{
// The helpers below share this rate, so a tone's frequency converts to samples the same way when
// it is generated and when it is measured.
constexpr float rate = 88200.0f;

// Both sides get the same shift, which lets answer compare the two channels. As later tests use
// them, the fifth argument is the feedback drive, the sixth the modulation amount and the seventh
// the modulation's ratio to the shift.
std::unique_ptr<QXVGraddoShifter> plainShifter(float shift)
{
    auto shifter = std::make_unique<QXVGraddoShifter>();
    shifter->prepare(rate, 512.0f);
    shifter->setParameters(shift, shift, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true);
    shifter->delay.setParameters(0.1f, 0.1f, 0.0f, true); // no feedback
    return shifter;
}

// Left output for a sine of `frequency` on both channels, after one second.
std::vector<float> answer(QXVGraddoShifter& shifter, double frequency, int length)
{
    std::vector<float> out;
    const int settle = static_cast<int>(rate);
    // n runs on through the settling second, so the sine has no phase jump where collection starts
    // and the start-up transient stays out of the measurement.
    for (int n = 0; n < settle + length; ++n)
    {
        // The phase is computed from n in double for each sample, so no rounding error builds up
        // over the 88200 + 65536 = 153736 samples of a long answer.
        float l = static_cast<float>(std::sin(2.0 * ref::pi * frequency * n / rate)), r = l;
        shifter.processSample(l, r, 0.0f, 0.0f);
        // EXPECT and not ASSERT: a fatal gtest check needs a function that returns void.
        EXPECT_NEAR(l, r, 1.0e-6); // the channels differ only by their anti-denormal offsets
        if (n >= settle)
            out.push_back(l);
    }
    return out;
}

// The whole signal is measured. 65536 samples last about 0.74 s, in which tones 100 Hz apart drift
// by some 74 cycles, enough to tell a side band from its neighbour.
double amplitudeAt(const std::vector<float>& signal, double frequency)
{
    return measure::toneAmplitude(signal, 0, signal.size(), frequency, rate);
}
} // namespace

TEST(GraddoShifter, AnUpwardShiftMovesTheToneAndSuppressesItsImage)
{
    // The image lies at 1000 Hz minus the shift. For 2500 that is -1500 Hz, which a real signal
    // shows at 1500 Hz, hence the std::abs when it is measured.
    for (const auto& [shift, target, image] : std::vector<std::tuple<float, double, double>>{
             {100.0f, 1100.0, 900.0}, {-100.0f, 900.0, 1100.0}, {2500.0f, 3500.0, -1500.0}})
    {
        auto shifter = plainShifter(shift);
        const auto out = answer(*shifter, 1000.0, 65536);
        const double wanted = amplitudeAt(out, target);
        // The input has amplitude 1, so 0 dB means the shift neither gains nor loses level.
        EXPECT_NEAR(measure::toDecibels(wanted), 0.0, 0.05) << shift;
        EXPECT_LT(measure::toDecibels(amplitudeAt(out, std::abs(image)) / wanted), -70.0) << shift;
        // What is left of the unshifted input has to meet the same limit as the image.
        EXPECT_LT(measure::toDecibels(amplitudeAt(out, 1000.0) / wanted), -70.0) << shift;
    }
}

TEST(GraddoShifter, RingModulationMakesTwoHalfAmplitudeSideBands)
{
    auto shifter = plainShifter(100.0f);
    shifter->amplitudeMode = 1;
    shifter->bipolarAmplitude = true;
    auto out = answer(*shifter, 1000.0, 65536);
    // A product of two unit sines is half their difference tone and half their sum tone, so 1000
    // Hz times 100 Hz gives 0.5 at 900 and at 1100 Hz and leaves nothing at 1000 Hz.
    EXPECT_NEAR(amplitudeAt(out, 900.0), 0.5, 1.0e-3);
    EXPECT_NEAR(amplitudeAt(out, 1100.0), 0.5, 1.0e-3);
    EXPECT_LT(amplitudeAt(out, 1000.0), 1.0e-3);

    // Amplitude modulation keeps the carrier at half level with quarter side bands.
    auto am = plainShifter(100.0f);
    // bipolarAmplitude is left alone here, so the modulator swings from 0 to 1 as 0.5 + 0.5 sin:
    // the carrier keeps 0.5, and each side band gets half of the other 0.5.
    am->amplitudeMode = 1;
    out = answer(*am, 1000.0, 65536);
    EXPECT_NEAR(amplitudeAt(out, 1000.0), 0.5, 1.0e-3);
    EXPECT_NEAR(amplitudeAt(out, 1100.0), 0.25, 1.0e-3);
}

TEST(GraddoShifter, FeedbackReturnsThroughTheDelayAsACombFilter)
{
    // A 0 Hz modulator standing at sin(pi / 2) = 1 passes the signal unchanged;
    // the output then follows y[n] = x[n] + g y[n - (D + 1)], the delay read one sample late.
    auto shifter = plainShifter(0.0f);
    shifter->amplitudeMode = 1;
    shifter->bipolarAmplitude = true;
    // A quarter cycle is the pi / 2 named above. The reset comes after it so that the oscillators
    // start from the new reference.
    shifter->ampModulator.referencePhase = 0.25;
    shifter->ampModulator.resetPhases();
    // The delay is given in seconds, so 100 / rate is D = 100 samples and an echo returns every
    // 101.
    shifter->delay.setParameters(100.0f / rate, 100.0f / rate, 0.5f, true);
    for (int n = 0; n < 400; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = l;
        shifter->processSample(l, r, 0.0f, 0.0f);
        // Each trip round the loop halves the impulse: 1 at n = 0, 0.5 at 101, 0.25 at 202, 0.125
        // at 303, and exact silence is expected in between.
        const float want = n % 101 == 0 ? std::pow(0.5f, static_cast<float>(n / 101)) : 0.0f;
        ASSERT_NEAR(l, want, 1.0e-6) << n;
    }
}

TEST(GraddoShifter, TheFeedbackSaturationIsContinuousAtPlusMinusThree)
{
    for (const float edge : {3.0f, -3.0f})
        EXPECT_NEAR(QXVShaping::clampedSoftClip(edge * 1.0001f), QXVShaping::clampedSoftClip(edge * 0.9999f),
                    1.0e-4);
    EXPECT_EQ(QXVShaping::clampedSoftClip(3.0f), 1.0f);

    // Through the feedback path: drive 1 gives k = 1.5 above a level of 1, so the clip edge sits at x = 2.
    QXVGraddoShifter shifter;
    shifter.prepare(48000.0f, 64.0f);
    shifter.setParameters(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, true);
    for (const float edge : {2.0f, -2.0f})
    {
        // processFeedback writes its results over its arguments, so each side of the edge needs
        // its own pair, and the names hold outputs once the calls return.
        float below = edge * 0.99999f, belowRight = below, above = edge * 1.00001f, aboveRight = above;
        shifter.processFeedback(below, belowRight);
        shifter.processFeedback(above, aboveRight);
        EXPECT_NEAR(below, above, 1.0e-4) << edge;
        EXPECT_NEAR(std::abs(above), 1.0f, 1.0e-4);
    }
}

TEST(HostPositionSync, LFOPhasesFollowTheHostPosition)
{
    QXVPardunePhaser phaser;
    phaser.prepare(48000.0f, 512.0f);
    for (auto& lfo : phaser.lfos)
        lfo.frequency = 1.0;
    // 72000 samples at 48 kHz are 1.5 s, so a 1 Hz LFO has run 1.5 cycles and stands at 0.5; 96000
    // samples make two whole cycles and wrap to 0.
    phaser.syncLFOPhasesToPosition(72000.0);
    EXPECT_DOUBLE_EQ(phaser.lfos[0].phase, 0.5);
    phaser.syncLFOPhasesToPosition(96000.0);
    EXPECT_DOUBLE_EQ(phaser.lfos[0].phase, 0.0);
    phaser.lfos[1].playbackMode = QXVMorphingLFO::oneShot;
    phaser.syncLFOPhasesToPosition(96000.0);
    EXPECT_DOUBLE_EQ(phaser.lfos[0].phase, 0.0);
    EXPECT_DOUBLE_EQ(phaser.lfos[1].phase, 1.0); // a whole number of cycles: the one-shot has ended
    // Position 0 is a whole number of cycles too, but none has run yet, so the one-shot stands at
    // its start and not at its end.
    phaser.syncLFOPhasesToPosition(0.0);
    EXPECT_DOUBLE_EQ(phaser.lfos[1].phase, 0.0);

    QXVGraddoShifter shifter;
    shifter.prepare(48000.0f, 512.0f);
    shifter.lfos[0].frequency = 1.0;
    shifter.lfos[1].frequency = 0.0; // no period: phase 0
    shifter.modulationOscillators[0].frequency = 2.0f;
    shifter.modulationOscillators[1].frequency = 0.25f;
    shifter.ampModulator.oscillators[0].frequency = 1.0f;
    shifter.frequencyShifter.frequency = {3.0f, 1.0f};
    shifter.frequencyShifter.phaseOffset = {0.0f, 0.25f};
    // Each phase expected below is 1.5 s times the frequency, plus the offset where there is one,
    // with the whole cycles dropped.
    shifter.syncLFOPhasesToPosition(72000.0, true);
    EXPECT_DOUBLE_EQ(shifter.lfos[0].phase, 0.5);
    EXPECT_DOUBLE_EQ(shifter.lfos[1].phase, 0.0);
    // The absolute tolerance also demands a clean wrap: a phase left just under 1 would fail
    // although it means nearly the same point.
    EXPECT_NEAR(shifter.modulationOscillators[0].phase, 0.0, 1.0e-9);   // three whole cycles
    EXPECT_NEAR(shifter.modulationOscillators[1].phase, 0.375, 1.0e-9); // 1.5 s of a 4 s cycle
    EXPECT_NEAR(shifter.ampModulator.oscillators[0].phase, 0.5, 1.0e-9);
    EXPECT_NEAR(shifter.frequencyShifter.phase[0], 0.5, 1.0e-9);  // 4.5 cycles
    EXPECT_NEAR(shifter.frequencyShifter.phase[1], 0.75, 1.0e-9); // 1.5 cycles + 0.25
}

TEST(PardunePhaser, PrepareSetsTheFrequencyCeilingAndSilencesTheAmount)
{
    QXVPardunePhaser phaser;
    // A value other than zero before prepare, so that the zero read afterwards can only come from
    // prepare.
    phaser.parameters[0].setValueAndTarget(0.7f);
    phaser.prepare(96000.0f, 256.0f);
    // The ceiling is 47990.4 Hz here, just under half the sample rate.
    EXPECT_FLOAT_EQ(phaser.maxFrequency, 0.4999f * 96000.0f);
    EXPECT_EQ(phaser.parameters[0].getCurrentValue(), 0.0f);
    EXPECT_EQ(phaser.stageCount, 24);
    // Index 23 is the last of the 24 stages, so this shows that preparation reaches the end of the
    // row.
    EXPECT_TRUE(phaser.leftStages[23].isPrepared);
    EXPECT_TRUE(phaser.filters[3].isPrepared);
}

TEST(GraddoShifter, ResetSilencesTheTailWithoutLockingOrAllocating)
{
    auto shifter = plainShifter(37.0f);
    // Long delays with feedback 0.9 leave a strong tail in the lines for the reset to remove.
    shifter->delay.setParameters(0.05f, 0.07f, 0.9f, true);
    shifter->setParameters(37.0f, -20.0f, 0.1f, 0.3f, 0.5f, 0.4f, 1.5f, true);
    const auto noise = ref::whiteNoise(44100, 53);

    const auto locks = noiseLocksTakenOnThisThread();
    // Counting starts only after the shifter and the noise exist, since building them allocates;
    // from here it covers processing in every mode as well as the reset.
    tessaly::test::ScopedAllocationCount count;
    for (int mode = 0; mode <= 6; ++mode)
    {
        shifter->shiftMode = mode;
        shifter->amplitudeMode = mode % 3;
        // Each mode replays the same first 44100 / 7 = 6300 samples, without a reset between
        // modes, so switching modes on a live signal is covered too.
        for (size_t i = 0; i < noise.size() / 7; ++i)
        {
            float l = noise[i], r = -noise[i];
            shifter->processSample(l, r, noise[i], 0.5f * noise[i]);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        }
    }
    shifter->reset();
    shifter->shiftMode = 0;
    shifter->amplitudeMode = 0;
    float peak = 0.0f;
    // 20000 samples are more than three times the longer delay (0.07 s, 6174 samples), so anything
    // still readable in the lines would come out within the loop.
    for (int i = 0; i < 20000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        shifter->processSample(l, r, 0.0f, 0.0f);
        peak = std::max({peak, std::abs(l), std::abs(r)});
    }
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(noiseLocksTakenOnThisThread(), locks);
    // A tiny bound and not zero, because the anti-denormal offsets may remain in the output.
    EXPECT_LT(peak, 1.0e-9f);
}

TEST(GraddoShifter, TheModulationSinesMoveOnAtTheirRateWhileTheAmountIsZeroAndSoundOnceItRises)
{
    // The phase a sine reaches is the plain count of its cycles; with an
    // amount the shifted tone gains side bands at the modulation's rate.
    struct Case
    {
        float shift, ratio;
    };
    // The modulation runs at ratio times shift: 50 Hz, -500 Hz and about 13.3 Hz. The negative one
    // makes the phase run backwards.
    for (const auto& c : {Case{100.0f, 0.5f}, Case{-250.0f, 2.0f}, Case{40.0f, 1.0f / 3.0f}})
    {
        auto shifter = plainShifter(c.shift);
        shifter->setParameters(c.shift, c.shift, 0.0f, 0.0f, 0.0f, 0.0f, c.ratio, true);
        constexpr int steps = 20000;
        for (int n = 0; n < steps; ++n)
        {
            float l = 0.1f, r = 0.1f;
            shifter->processSample(l, r, 0.0f, 0.0f);
        }
        // Case 1 gives 50 x 20000 / 88200 = 11.338 cycles and phase 0.338; case 2 gives -113.379,
        // which floor turns into 0.621. The product is rounded to float before it is widened, and
        // the 1e-9 bound depends on that: for 40 x 1/3 a product in double would be off by about
        // 5e-8.
        const double cycles = static_cast<double>(c.ratio * c.shift) / rate * steps;
        for (const auto& oscillator : shifter->modulationOscillators)
            EXPECT_NEAR(oscillator.phase, cycles - std::floor(cycles), 1.0e-9) << c.shift << " " << c.ratio;

        // An amount: the tone at 1 kHz + shift gains a side band one modulation rate away.
        shifter->setParameters(c.shift, c.shift, 0.0f, 0.0f, 0.0f, 0.5f, c.ratio, true);
        const auto out = answer(*shifter, 1000.0, 65536);
        const double tone = 1000.0 + c.shift, rateHz = std::abs(c.ratio * c.shift);
        // The stronger of the two side bands counts, as only one needs to show that the modulation
        // sounds.
        const double side = std::max(amplitudeAt(out, tone + rateHz), amplitudeAt(out, tone - rateHz));
        EXPECT_GT(measure::toDecibels(side / amplitudeAt(out, tone)), -40.0) << c.shift << " " << c.ratio;
    }
}
