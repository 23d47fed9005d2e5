// The envelope generator: segment lengths and hand-overs, the curve against
// its closed form computed in double, gliding settings, the three modes,
// the signed level, state copies between rates and the audio-thread rule.

#include "dsp/modulators/QXVADSR.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// (e^(kx) - 1) / (e^k - 1) with k = -10 c (2 + |c|), in double.
double closedForm(double x, double c)
{
    // Positive c makes k negative, so the curve rises early; negative c mirrors it. With c = 0.25,
    // k is -5.625 and the value at x = 0.5 is about 0.943; with c = -0.25 it is about 0.057.
    const double k = -10.0 * c * (2.0 + std::abs(c));
    // At c = 0 the quotient below would be 0 / 0; its limit for small k is the straight line.
    if (std::abs(k) < 1.0e-12)
        return x;
    return (std::exp(k * x) - 1.0) / (std::exp(k) - 1.0);
}

QXVADSR preparedEnvelope(const QXVADSRSettings& settings, float rate = 44100.0f)
{
    // The rate goes in before the settings because times in seconds become lengths in samples with
    // it. The true passed to setParameters takes the settings at once, so no test starts in the
    // middle of a glide unless it asks for one.
    QXVADSR envelope;
    envelope.prepare(rate, 512.0f);
    envelope.setParameters(settings, true);
    return envelope;
}

QXVADSRSettings settingsOf(int mode, float attack, float hold, float decay, float sustain, float release)
{
    // Times are in seconds. The curves and the level keep their defaults, and the tests that don't
    // set them count on those being a straight line and full, uninverted output.
    QXVADSRSettings s;
    s.mode = mode;
    s.attack = attack;
    s.hold = hold;
    s.decay = decay;
    s.sustain = sustain;
    s.release = release;
    return s;
}
} // namespace

TEST(ADSR, AttackLengthIsRoundedSamplesAndStartsAtItsStartLevel)
{
    QXVADSR envelope; // construction defaults: 44.1 kHz, attack 0.1 s
    // noteOn(false) begins the attack from whatever start level is set, while noteOn(true) further
    // down starts again from zero.
    envelope.attackStartLevel = 0.3f;
    envelope.noteOn(false);
    EXPECT_EQ(envelope.attackSamples, 4410);
    EXPECT_EQ(envelope.segment, QXVADSR::attack);
    // A step returns the value at the position it finds and moves on afterwards, so the first step
    // gives the start level itself.
    EXPECT_FLOAT_EQ(envelope.updateParameters(1), 0.3f);

    envelope.noteOn(true);
    EXPECT_EQ(envelope.updateParameters(1), 0.0f);
}

TEST(ADSR, StraightAttackIsTheLineAndHalfWayAtItsMiddle)
{
    auto envelope = preparedEnvelope(settingsOf(0, 0.1f, 0.0f, 0.1f, 1.0f, 0.1f));
    envelope.noteOn(true);
    // Both ends are included: position 4410 is still played by the attack, with the value 1, and
    // the hand-over happens within that same step. That makes 4411 values for a length of 4410.
    for (int p = 0; p <= 4410; ++p)
    {
        ASSERT_EQ(envelope.segment, QXVADSR::attack) << p;
        const float v = envelope.updateParameters(1);
        ASSERT_NEAR(v, p / 4410.0, 1.0e-6) << p;
        if (p == 2205)
        {
            EXPECT_FLOAT_EQ(v, 0.5f);
        }
    }
}

TEST(ADSR, CurvedSegmentsFollowTheClosedForm)
{
    for (const float c : {0.25f, -0.25f, 0.5f, -0.5f, 1.0f, -1.0f})
    {
        auto s = settingsOf(0, 0.02f, 0.0f, 0.03f, 0.4f, 0.024f);
        s.attackCurve = s.decayCurve = s.releaseCurve = c;
        auto envelope = preparedEnvelope(s);
        envelope.noteOn(true);
        // The times at 44.1 kHz: 0.02 s is 882 samples, 0.03 s is 1323, and 0.024 s is 1058.4,
        // which rounds to 1058.
        const int attackLength = 882, decayLength = 1323, releaseLength = 1058;
        const double T = 0.4;

        int attackSteps = 0, decaySteps = 0;
        // Attack and decay take 883 + 1323 = 2206 steps, so the last 194 steps check the sustain.
        for (int step = 0; step < 2400; ++step)
        {
            // Segment and position are read before the step, since the step may already have moved
            // both on when it returns the value that belongs to them.
            const int segment = envelope.segment;
            const int p = envelope.sampleInSegment;
            const float v = envelope.updateParameters(1);
            if (segment == QXVADSR::attack)
            {
                ASSERT_NEAR(v, closedForm(static_cast<double>(p) / attackLength, c), 2.0e-6) << c << " " << p;
                ++attackSteps;
            }
            else if (segment == QXVADSR::decay)
            {
                // The decay runs the curve backwards from 1 down to the sustain level. Halfway
                // with c = 0.25 that is 0.4 + 0.6 * 0.943, about 0.966; at u = 1 the curve is 0
                // and T remains.
                const double u = static_cast<double>(p) / decayLength;
                ASSERT_NEAR(v, T + (1.0 - T) * closedForm(1.0 - u, c), 2.0e-6) << c << " " << p;
                ++decaySteps;
            }
            else
            {
                ASSERT_EQ(segment, QXVADSR::sustain);
                ASSERT_NEAR(v, T, 1.0e-7);
            }
        }
        EXPECT_EQ(attackSteps, attackLength + 1) << "positions 0 to L of the first attack";
        EXPECT_EQ(decaySteps, decayLength) << "positions 1 to L: position 0 is the attack's last value";

        envelope.noteOff();
        ASSERT_EQ(envelope.segment, QXVADSR::release);
        // The release scales its curve by the level held when the note ended, so the expected
        // values start from this field and not from the sustain setting.
        const double R = envelope.releaseStartLevel;
        EXPECT_NEAR(R, T, 1.0e-7);
        int releaseSteps = 0;
        while (!envelope.isIdle())
        {
            const int p = envelope.sampleInSegment;
            const float v = envelope.updateParameters(1);
            ASSERT_NEAR(v, R * closedForm(1.0 - static_cast<double>(p) / releaseLength, c), 2.0e-6)
                << c << " " << p;
            // This limit also ends the loop if the envelope never becomes idle, turning a hang
            // into a failure.
            ASSERT_LE(++releaseSteps, releaseLength + 1);
        }
        // A release begun by noteOff plays its position 0 as well, hence one step more than its
        // length. A release reached from the segment before it starts at position 1, as the
        // one-shot test counts.
        EXPECT_EQ(releaseSteps, releaseLength + 1);
        EXPECT_EQ(envelope.updateParameters(1), 0.0f);
    }
}

TEST(ADSR, SettingsGlideOverTheRampWhileRunningAndStandStillWhileIdle)
{
    // The ramp is counted in steps of one sample and grows with the rate; both pairs last about
    // 5.8 ms.
    for (const auto& [rate, ramp] : {std::pair<float, int>{44100.0f, 255}, {48000.0f, 278}})
    {
        auto s = settingsOf(0, 1.0f, 0.0f, 0.1f, 1.0f, 0.1f);
        auto envelope = preparedEnvelope(s, rate);
        envelope.noteOn(true);
        // One step is taken before the change so that the envelope is running when the new setting
        // arrives.
        envelope.updateParameters(1);
        s.attack = 0.5f;
        envelope.setParameters(s, false);
        const int target = static_cast<int>(std::round(0.5f * rate));
        // The length has to move 22050 samples in 255 steps at 44.1 kHz, about 86 a step. Rounding
        // therefore can't bring it to the target early, and only the last step of the ramp may
        // reach it.
        for (int i = 1; i < ramp; ++i)
        {
            envelope.updateParameters(1);
            ASSERT_NE(envelope.attackSamples, target) << rate << " " << i;
        }
        envelope.updateParameters(1);
        EXPECT_EQ(envelope.attackSamples, target) << rate;
        EXPECT_FALSE(envelope.parameters[QXVADSR::attackLength].isSmoothing());
    }

    // Idle: a change waits; none of its ramp is used up.
    auto s = settingsOf(0, 0.1f, 0.0f, 0.1f, 1.0f, 0.1f);
    auto envelope = preparedEnvelope(s);
    s.decay = 0.3f;
    envelope.setParameters(s, false);
    // Far more steps than the ramp is long: if idle steps used it up, the countdown would be 0 and
    // the length 13230, not 255 and 4410.
    for (int i = 0; i < 1000; ++i)
        envelope.updateParameters(1);
    const auto& decay = envelope.parameters[QXVADSR::decayLength].linearRamp;
    EXPECT_EQ(decay.countdown, 255);
    EXPECT_EQ(decay.present, 4410.0f);

    // Without smoothing a change is taken at once.
    envelope.smoothingEnabled = false;
    s.decay = 0.2f;
    envelope.setParameters(s, false);
    EXPECT_EQ(envelope.parameters[QXVADSR::decayLength].getCurrentValue(), 8820.0f);
}

TEST(ADSR, NegativeLevelInvertsTheOutput)
{
    // Zero attack, hold and decay put the envelope in its sustain at noteOn, so a single step
    // shows the level's effect on 0.2.
    auto s = settingsOf(0, 0.0f, 0.0f, 0.0f, 0.2f, 0.1f);
    s.level = -0.5f;
    auto envelope = preparedEnvelope(s);
    envelope.noteOn(true);
    EXPECT_EQ(envelope.segment, QXVADSR::sustain);
    // A negative level flips the value within 0 to 1 and then scales by its size: 0.5 * (1 - 0.2)
    // = 0.4.
    EXPECT_NEAR(envelope.updateParameters(1), 0.4f, 1.0e-7);

    s.level = -1.0f;
    auto idle = preparedEnvelope(s);
    // The flip applies to an idle envelope too: its value 0 comes out as 1 at level -1, so silence
    // is not zero output for negative levels.
    EXPECT_EQ(idle.updateParameters(1), 1.0f);
    s.level = 0.5f;
    idle.setParameters(s, true);
    EXPECT_EQ(idle.updateParameters(1), 0.0f);
}

TEST(ADSR, NoteOffWithoutReleaseStopsAtOnce)
{
    auto envelope = preparedEnvelope(settingsOf(0, 0.01f, 0.0f, 0.01f, 0.7f, 0.0f));
    envelope.noteOn(true);
    // The attack is 441 samples long, so after 100 steps the note ends in mid-attack at a level
    // above zero. With a zero-length release there is nothing to fade it, and the next output must
    // already be 0.
    for (int i = 0; i < 100; ++i)
        envelope.updateParameters(1);
    envelope.noteOff();
    EXPECT_TRUE(envelope.isIdle());
    EXPECT_EQ(envelope.updateParameters(1), 0.0f);
}

TEST(ADSR, OneShotIgnoresNoteOffAndRunsEverySegmentAlone)
{
    auto envelope = preparedEnvelope(settingsOf(1, 0.01f, 0.006f, 0.01f, 0.5f, 0.01f));
    envelope.noteOn(true);
    std::vector<int> order;
    int steps = 0;
    while (!envelope.isIdle() && steps < 10000)
    {
        // The segment is noted before each step, and only when it differs from the last one noted,
        // so the list holds the order of segments that were stepped through.
        if (order.empty() || order.back() != envelope.segment)
            order.push_back(envelope.segment);
        envelope.updateParameters(1);
        // Step 20 lies well inside the 441-sample attack. If noteOff were obeyed, the release
        // would follow the attack directly and the order below would lack hold and decay.
        if (++steps == 20)
            envelope.noteOff();
    }
    EXPECT_EQ(order, (std::vector<int>{QXVADSR::attack, QXVADSR::hold, QXVADSR::decay, QXVADSR::release}));
    // Only the attack plays its position 0; each later segment starts at position 1, because its
    // position 0 is the last value of the one before. The hold is 0.006 * 44100 = 264.6, rounded
    // to 265, which gives 1589 steps in all.
    EXPECT_EQ(steps, (441 + 1) + 265 + 441 + 441);
}

TEST(ADSR, LoopDecaysToZeroAndRestartsEveryAttackHoldDecay)
{
    for (const float hold : {0.0f, 0.002f})
    {
        // The sustain level of 0.6 must have no effect here: in loop mode the decay goes down to
        // zero.
        auto envelope = preparedEnvelope(settingsOf(2, 0.01f, hold, 0.05f, 0.6f, 0.1f));
        envelope.noteOn(true);
        std::vector<int> zeros;
        for (int step = 0; step < 12000; ++step)
        {
            const int segment = envelope.segment;
            const int p = envelope.sampleInSegment;
            const float v = envelope.updateParameters(1);
            // The last position of the decay gives exactly zero, and the same step has already
            // handed over to the attack when it returns.
            if (segment == QXVADSR::decay && p == envelope.decaySamples)
            {
                EXPECT_EQ(v, 0.0f);
                EXPECT_EQ(envelope.segment, QXVADSR::attack);
                zeros.push_back(step);
            }
        }
        ASSERT_GE(zeros.size(), 3u);
        // The restarted attack begins at position 1, sharing the zero with the decay's end, so a
        // round is the plain sum of the lengths: 2646 steps without hold, 2734 with the 88-sample
        // hold. Playing that zero twice would make each round one step longer.
        const int period = 441 + static_cast<int>(std::round(hold * 44100.0f)) + 2205;
        for (size_t i = 1; i < zeros.size(); ++i)
            EXPECT_EQ(zeros[i] - zeros[i - 1], period) << hold;
    }
}

TEST(ADSR, ZeroLengthsStartWhereTheModeSays)
{
    // Sustain mode: sustain at once.
    auto sustained = preparedEnvelope(settingsOf(0, 0.0f, 0.0f, 0.0f, 0.6f, 0.1f));
    sustained.noteOn(true);
    EXPECT_EQ(sustained.segment, QXVADSR::sustain);
    EXPECT_FLOAT_EQ(sustained.updateParameters(1), 0.6f);

    // One-shot: sustain, then the release from the first step.
    auto oneShot = preparedEnvelope(settingsOf(1, 0.0f, 0.0f, 0.0f, 0.6f, 0.1f));
    oneShot.noteOn(true);
    EXPECT_EQ(oneShot.segment, QXVADSR::sustain);
    EXPECT_FLOAT_EQ(oneShot.updateParameters(1), 0.6f);
    // The sustain lasts for a single step in this mode; the release then takes over from the level
    // just played.
    EXPECT_EQ(oneShot.segment, QXVADSR::release);
    EXPECT_FLOAT_EQ(oneShot.releaseStartLevel, 0.6f);

    // Loop: the zero-length attack hands over to itself, every step at its start level.
    auto loop = preparedEnvelope(settingsOf(2, 0.0f, 0.0f, 0.0f, 0.6f, 0.1f));
    loop.attackStartLevel = 0.25f;
    // noteOn(false) keeps the start level set above, which noteOn(true) would reset to 0.
    loop.noteOn(false);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(loop.segment, QXVADSR::attack);
        EXPECT_FLOAT_EQ(loop.updateParameters(1), 0.25f);
    }
}

TEST(ADSR, AZeroSampleStepKeepsThePositionButStillHandsOver)
{
    auto s = settingsOf(0, 0.01f, 0.0f, 0.1f, 0.5f, 0.1f);
    auto envelope = preparedEnvelope(s);
    envelope.noteOn(true);
    // A step of 200 returns the value at position 0 and leaves the position at 200, so the
    // zero-sample steps that follow read position 200.
    envelope.updateParameters(200);
    EXPECT_EQ(envelope.sampleInSegment, 200);
    const float before = envelope.updateParameters(0);
    EXPECT_EQ(envelope.sampleInSegment, 200);
    EXPECT_EQ(envelope.updateParameters(0), before);

    // The attack shrinks below the position: the next step hands over, the surplus carried.
    s.attack = 0.001f; // 44 samples
    envelope.setParameters(s, true);
    envelope.updateParameters(0);
    EXPECT_EQ(envelope.segment, QXVADSR::decay);
    EXPECT_EQ(envelope.sampleInSegment, 200 - 44);

    // A zero-length segment hands over on a zero-sample step.
    auto zero = preparedEnvelope(settingsOf(0, 0.0f, 0.01f, 0.1f, 0.5f, 0.1f));
    // The zero-length attack is passed over within noteOn itself, so the note begins in the hold.
    zero.noteOn(true);
    EXPECT_EQ(zero.segment, QXVADSR::hold);
    s = settingsOf(0, 0.0f, 0.0f, 0.1f, 0.5f, 0.1f);
    zero.setParameters(s, true);
    zero.updateParameters(0);
    EXPECT_EQ(zero.segment, QXVADSR::decay);
    EXPECT_EQ(zero.sampleInSegment, 0);
}

TEST(ADSR, CopyTakesThePositionAndReroundsTheLengthsAtItsOwnRate)
{
    auto source = preparedEnvelope(settingsOf(0, 0.0105f, 0.0f, 0.0333f, 0.5f, 0.0777f));
    source.noteOn(true);
    // The attack is 463 samples long, so 600 steps end in the decay, at position 137.
    for (int i = 0; i < 600; ++i)
        source.updateParameters(1);
    ASSERT_EQ(source.segment, QXVADSR::decay);

    QXVADSR target;
    // The target needs its own rate before the copy, because the lengths are worked out with it.
    target.prepare(96000.0f, 512.0f);
    target.attackStartLevel = 0.9f;
    target.copyStateFrom(source);
    EXPECT_EQ(target.segment, source.segment);
    // The position is taken over as a plain count of samples and not scaled to the new rate.
    EXPECT_EQ(target.sampleInSegment, source.sampleInSegment);
    EXPECT_EQ(target.lastValue, source.lastValue);
    EXPECT_EQ(target.releaseStartLevel, source.releaseStartLevel);
    EXPECT_EQ(target.attackStartLevel, source.lastValue) << "outside the attack: the source's value";
    EXPECT_EQ(target.parameters[QXVADSR::attackLength].getCurrentValue(), std::round(0.0105f * 96000.0f));
    // The length comes from the time in seconds: 0.0333 * 96000 = 3196.8 gives 3197. Converting
    // the source's rounded 1469 samples instead would give 3198.
    EXPECT_EQ(target.parameters[QXVADSR::decayLength].getCurrentValue(), std::round(0.0333f * 96000.0f));
    EXPECT_EQ(target.parameters[QXVADSR::releaseLength].getCurrentValue(), std::round(0.0777f * 96000.0f));
    EXPECT_FALSE(target.parameters[QXVADSR::decayLength].isSmoothing());
    // The whole-number length is up to date right after the copy, without a step in between.
    EXPECT_EQ(target.decaySamples, static_cast<int>(std::round(0.0333f * 96000.0f)));

    // In its attack, the source's start level carries over.
    auto rising = preparedEnvelope(settingsOf(0, 0.1f, 0.0f, 0.1f, 0.5f, 0.1f));
    rising.attackStartLevel = 0.2f;
    rising.noteOn(false);
    rising.updateParameters(10);
    target.copyStateFrom(rising);
    EXPECT_EQ(target.attackStartLevel, 0.2f);
}

TEST(ADSR, StepsAndGatesNeitherAllocateNorFree)
{
    auto s = settingsOf(2, 0.01f, 0.003f, 0.02f, 0.5f, 0.02f);
    s.attackCurve = 0.7f;
    s.decayCurve = -0.3f;
    auto envelope = preparedEnvelope(s);
    QXVADSR other;
    // Counting starts here, so building the two envelopes lies outside it.
    tessaly::test::ScopedAllocationCount count;
    envelope.noteOn(true);
    // Steps of 0, 1 and 2 samples average one, and a round is 441 + 132 + 882 samples, so this
    // passes through every hand-over of the loop about three times.
    for (int i = 0; i < 5000; ++i)
        envelope.updateParameters(i % 3);
    s.attack = 0.05f;
    envelope.setParameters(s, false);
    envelope.noteOff();
    other.copyStateFrom(envelope);
    for (int i = 0; i < 2000; ++i)
        envelope.updateParameters(1);
    envelope.stop();
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(count.frees(), 0u);
}
