// The morphing LFO node at 48 kHz with its four parameter rows (slot 1): the
// tempo-synced rates measured from its output, the trigger fade, the three
// trigger modes seen from the voices, legato hand-overs and the phase after
// a host relocation.

#include "nodes/ModulatorVoiceDriver.h"
#include "nodes/SlotModulatorRig.h"

#include "nodes/QXVSynthMorphingLFONode.h"
#include "parameters/QXVSyncRates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;

struct LfoRig : ModulatorVoiceDriver<QXVSynthMorphingLFONode>
{
    // The base has already built and prepared the node on rows 22 to 25. The node keeps only a
    // pointer to the play head, so a test can change playHead's fields between blocks and the node
    // sees them.
    LfoRig() : ModulatorVoiceDriver(9, {22, 23, 24, 25}, rate) { node.setPlayHead(&playHead); }

    // Rate in Hz, a picked shape (0 sine, 1 triangle, 2 ramp, 3 square).
    void setHz(float hz)
    {
        // The range is selected before the value because a plain value is read in the active
        // range: 8 is 8 Hz here but "1 Bar" in range 2.
        parameter(QXVSynthMorphingLFONode::rateRow).selectRange(0);
        parameter(QXVSynthMorphingLFONode::rateRow).setPlainValue(hz);
    }
    void setShape(int shape)
    {
        parameter(QXVSynthMorphingLFONode::shapeRow).selectRange(1);
        parameter(QXVSynthMorphingLFONode::shapeRow).setPlainValue(static_cast<float>(shape));
    }
    QXVVoiceNoteOnState freshNote() const { return {}; }

    TestPlayHead playHead;
};

// Rising crossings of 0.5 per second of the global output, from blocks of 64 samples.
double measuredHz(LfoRig& rig, double seconds)
{
    const int blocks = static_cast<int>(seconds * rate / 64.0);
    float last = rig.block(64);
    int first = -1, lastCrossing = -1, crossings = 0;
    for (int b = 1; b < blocks; ++b)
    {
        const float value = rig.block(64);
        if (last < 0.5f && value >= 0.5f)
        {
            // The first crossing only starts the clock, so crossings counts whole cycles between
            // the first and the last one. Two crossings 1500 blocks apart give 1 / (1500 * 64 /
            // 48000) = 0.5 Hz.
            if (first < 0)
                first = b;
            else
                ++crossings;
            lastCrossing = b;
        }
        last = value;
    }
    // Fewer than two crossings span no cycle, and the division below would have a zero span.
    if (crossings == 0)
        return 0.0;
    return crossings / ((lastCrossing - first) * 64.0 / rate);
}
} // namespace

TEST(MorphingLfoNode, TempoSyncedRatesAt120Bpm)
{
    // At 120 BPM a bar of four beats lasts 2 s, hence 0.5 Hz. The triplet bar is two thirds as
    // long (0.75 Hz), the dotted bar one and a half times as long (1/3 Hz).
    const struct
    {
        int range;
        float index;
        const char* label;
        double hz;
    } cases[] = {{2, 8.0f, "1 Bar", 0.5}, {3, 0.0f, "1 Bar T", 0.75}, {4, 0.0f, "1 Bar D", 1.0 / 3.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        LfoRig rig;
        rig.setShape(0);
        auto& rateParameter = rig.parameter(QXVSynthMorphingLFONode::rateRow);
        ASSERT_TRUE(rateParameter.selectRange(c.range) || rateParameter.getActiveRangeIndex() == c.range);
        rateParameter.setPlainValue(c.index);
        EXPECT_EQ(rateParameter.getActiveRange().valueToText(c.index, true), c.label);
        rig.block();
        EXPECT_NEAR(rig.node.getRateHz(), c.hz, 1e-6);
        // Crossings are located to within a block of 64 samples, 1.33 ms. Over a span of about 20
        // s that is an error below 0.01 percent, well inside the 0.2 percent allowed.
        EXPECT_NEAR(measuredHz(rig, 24.0), c.hz, c.hz * 0.002);
    }
}

TEST(MorphingLfoNode, DefaultTriggerFadeFadesInNoMode)
{
    for (const int mode : {0, 1, 2})
    {
        LfoRig rig;
        rig.set("TriggerMode", mode);
        rig.setHz(0.5f);
        rig.setShape(3);
        rig.block();
        rig.noteOn(0, makeNote(60));
        for (int i = 0; i < 200; ++i)
        {
            // One block of 512 per eight steps of 64 keeps the global LFO level with the voice.
            // Both cover 12800 samples, about 0.27 s, so the 0.5 Hz square stays in its first
            // half, which lasts a second.
            rig.advance(0, makeNote(60), 64);
            if (i % 8 == 0)
                rig.block(512);
            ASSERT_EQ(rig.node.voiceLfo(0).fadeGain, 1.0f) << mode << " " << i;
            ASSERT_EQ(rig.node.globalLfo.fadeGain, 1.0f) << mode << " " << i;
        }
        EXPECT_EQ(rig.value(0), 1.0f) << "square, first half";
    }
}

TEST(MorphingLfoNode, TriggerFadeBelowTheMiddleFadesOutAfterEachRestart)
{
    LfoRig rig;
    rig.set("TriggerMode", 1);
    rig.set("TriggerFade", 27.0);
    rig.setHz(0.25f); // a square holding 1 for two seconds
    rig.setShape(3);
    rig.block();
    // The conversion gives a negative time for a setting below the middle, which means a fade out;
    // the sign is turned to get its length.
    const double fadeSeconds = -bipolarInvertedSyncRateToSeconds(1.0, 27, 120.0);
    ASSERT_GT(fadeSeconds, 0.0);
    const int fadeSamples = static_cast<int>(std::lround(fadeSeconds * rate));
    // The loop below runs 4000 samples past the fade, so under 44000. The square holds 1 for 96000
    // samples, so a falling value can only come from the fade.
    ASSERT_LT(fadeSamples, 40000);

    for (int note = 0; note < 2; ++note)
    {
        rig.noteOn(note, makeNote(60 + note));
        EXPECT_EQ(rig.start(note), 1.0f) << "full at the restart";
        float last = 1.0f;
        int samples = 0;
        while (samples < fadeSamples + 4000)
        {
            const float value = rig.advance(note, makeNote(60), 8);
            samples += 8;
            ASSERT_LE(value, last) << samples;
            if (samples >= fadeSamples)
            {
                ASSERT_EQ(value, 0.0f) << samples;
            }
            else if (samples <= fadeSamples - 16)
            {
                ASSERT_GT(value, 0.0f) << samples;
            }
            last = value;
        }
    }
    // The global LFO restarted with the notes and faded the same way.
    float global = 1.0f;
    // Advancing a voice doesn't move the global LFO, only block() does, so its whole fade is still
    // ahead here. The inclusive bound runs fadeSamples / 512 + 1 blocks, which always passes the
    // end.
    for (int samples = 0; samples <= fadeSamples; samples += 512)
        global = rig.block(512);
    EXPECT_EQ(global, 0.0f);
}

TEST(MorphingLfoNode, FreeRunningVoicesOutputTheGlobalValue)
{
    LfoRig rig;
    rig.set("TriggerMode", 0);
    rig.setHz(3.0f);
    rig.parameter(QXVSynthMorphingLFONode::shapeRow).selectRange(0);
    rig.parameter(QXVSynthMorphingLFONode::shapeRow).setPlainValue(0.4f);
    rig.block(100);
    rig.noteOn(0, makeNote(60));
    rig.block(37);
    rig.noteOn(1, makeNote(62));
    for (int b = 0; b < 40; ++b)
    {
        // The block comes first, as the voices hand on the value it left. Exact equality for
        // control periods of changing length shows that they don't run a phase of their own.
        const float global = rig.block(b % 2 == 0 ? 97 : 512);
        for (int v : {0, 1})
            ASSERT_EQ(rig.advance(v, makeNote(60), 8 + b), global) << b << " " << v;
    }
}

TEST(MorphingLfoNode, OneShotHoldsTheEndOfTheCycle)
{
    LfoRig rig;
    rig.set("TriggerMode", 2);
    rig.setHz(1.0f);
    rig.setShape(1); // triangle: 0.5 at the end of the cycle
    rig.block();
    rig.noteOn(0, makeNote(60));
    float value = 0.0f;
    // 751 steps of 64 samples: 750 make up the one-second cycle, and one more goes past its end.
    for (int samples = 0; samples < 48000 + 64; samples += 64)
        value = rig.advance(0, makeNote(60), 64);
    // The phase stops at exactly 1 and doesn't wrap to 0, where a new cycle would begin.
    EXPECT_EQ(rig.node.voiceLfo(0).phase, 1.0);
    EXPECT_FLOAT_EQ(value, 0.5f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(rig.advance(0, makeNote(60), 64), value) << i;
}

TEST(MorphingLfoNode, LegatoTransitionLeavesPhasesAndFades)
{
    LfoRig rig;
    rig.set("TriggerMode", 1);
    rig.set("TriggerFade", 20.0);
    rig.setHz(0.7f);
    rig.block();
    rig.noteOn(0, makeNote(60));
    for (int i = 0; i < 50; ++i)
        rig.advance(0, makeNote(60), 64);
    // The global LFO moves 3000 samples against the voice's 3200, so their phases differ and a
    // state taken from the wrong one would show.
    rig.block(3000);
    const double globalPhase = rig.node.globalLfo.phase;
    const int globalFade = rig.node.globalLfo.fadeCounter;

    // The voice side hands the state over, then starts the note as a legato transition.
    rig.mods().onCopyVoiceState(0, 1);
    QXVVoiceNoteOnState legato;
    legato.legatoActive = true;
    legato.retrigger = false;
    legato.previousVoiceActive = true;
    rig.noteOn(1, makeNote(62), legato);
    const auto& from = rig.node.voiceLfo(0);
    const auto& to = rig.node.voiceLfo(1);
    EXPECT_EQ(rig.node.globalLfo.phase, globalPhase);
    EXPECT_EQ(rig.node.globalLfo.fadeCounter, globalFade);
    EXPECT_EQ(to.phase, from.phase);
    EXPECT_EQ(to.fadeCounter, from.fadeCounter);
    EXPECT_EQ(to.fadeGain, from.fadeGain);
    EXPECT_EQ(to.fadeActive, from.fadeActive);
    // An advance of 0 samples reads voice 0's value without moving its phase.
    EXPECT_FLOAT_EQ(rig.start(1), rig.advance(0, makeNote(60), 0));
}

TEST(MorphingLfoNode, HostRelocationInFreeRunningSetsThePhase)
{
    LfoRig rig;
    rig.set("TriggerMode", 0);
    rig.setHz(1.5f);
    rig.block();
    rig.noteOn(0, makeNote(60));
    // The rate as the parameter holds it (the Hz range's curve may round it).
    const double hz = rig.node.getParameterValueArrayEntry(QXVSynthMorphingLFONode::rateRow);
    // The read-back rate matters at the largest position below, some 308,000 cycles in: a relative
    // error of one millionth would shift the phase there by about 0.3 of a cycle.
    ASSERT_NEAR(hz, 1.5, 1e-5);
    const double samplesPerCycle = rate / hz;
    // At 32000 samples per cycle, 123457 leaves 27457, a phase of about 0.858. The last position
    // doesn't fit in 32 bits, so a narrowed sample count would show.
    for (const juce::int64 position : {juce::int64{123457}, juce::int64{0}, juce::int64{9876543211}})
    {
        rig.playHead.timeInSamples = position;
        rig.node.reset();
        // The reset applies at the block start; the block then moves on by its one sample.
        rig.block(1);
        const double expected = std::fmod(static_cast<double>(position), samplesPerCycle) / samplesPerCycle +
                                1.0 / samplesPerCycle;
        EXPECT_NEAR(rig.node.globalLfo.phase, expected, 1e-9) << position;
        // The voice isn't advanced after the reset, so it stands at the block's start, one sample
        // behind the global LFO.
        EXPECT_NEAR(rig.node.voiceLfo(0).phase, expected - 1.0 / samplesPerCycle, 1e-9) << position;
    }
}

TEST(MorphingLfoNode, TriggerSettingsFromOutsideAreHeldToTheirRanges)
{
    LfoRig rig;
    const auto& state = rig.node.getCachedState();
    rig.set("TriggerMode", 7);
    EXPECT_EQ(rig.node.getTriggerMode(), 2);
    rig.set("TriggerFade", 500.0);
    const float fade = state.getFloat(state.indexOf("TriggerFade"));
    EXPECT_TRUE(fade >= 0.0f && fade <= 62.0f) << fade;
    rig.set("PhaseOffset", std::numeric_limits<double>::quiet_NaN());
    // NaN compares false with both ends of a range, so a plain clamp could let it through; it has
    // to become 0 before it reaches the phase.
    EXPECT_EQ(state.getFloat(state.indexOf("PhaseOffset")), 0.0f);
    rig.block();
    EXPECT_TRUE(std::isfinite(rig.block()));
}
