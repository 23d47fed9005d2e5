// The six MIDI modulators at 48 kHz, driven the way the synth voices drive
// them: the response curve against values worked out by hand, each node's raw
// input from the note or the controllers, the block value, the 12.5 ms hold
// of pressure, lift's pending releases, the key-track glide and the names.

#include "nodes/EngineNodeRig.h"
#include "nodes/ModulatorVoiceDriver.h"

#include "nodes/QXVMidiModNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;

namespace
{
constexpr float tolerance = 1e-4f;

// Calls the node's response curve directly, with no voice or block involved, so the curve tests
// depend only on the node's settings and the input x.
template <typename Node> float curveOf(ModulatorVoiceDriver<Node>& rig, float x)
{
    return rig.node.responseCurve(x);
}

// Writes the note's total bend straight into its field. No pitch wheel message is involved, so the
// node's own bend range alone decides which raw value comes out.
juce::MPENote bentNote(double semitones)
{
    auto note = makeNote(60);
    note.totalPitchbendInSemitones = semitones;
    return note;
}

// Pressure and timbre are rounded to 14-bit steps: 0.5 becomes 8192 of 16383, a little above one
// half. Comparisons with such values therefore need a tolerance.
juce::MPENote noteWith(float pressure01, float timbre01 = 0.5f)
{
    auto note = makeNote(60);
    note.pressure = juce::MPEValue::from14BitInt(juce::roundToInt(pressure01 * 16383.0f));
    note.timbre = juce::MPEValue::from14BitInt(juce::roundToInt(timbre01 * 16383.0f));
    return note;
}

QXVVoiceNoteOnState mpeState(bool mpe)
{
    QXVVoiceNoteOnState state;
    state.mpeKeyModsActive = mpe;
    return state;
}
} // namespace

//==============================================================================
TEST(MidiModulatorCurve, DefaultSettingsAreTheIdentity)
{
    // Later tests lean on this identity: with an untouched curve, the value a voice gives out
    // equals its raw input.
    ModulatorVoiceDriver<QXVMidiModKeyTrackNode> rig(44);
    for (const float x : {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f})
        EXPECT_FLOAT_EQ(curveOf(rig, x), x) << x;
}

TEST(MidiModulatorCurve, PowerBendsTheCurve)
{
    ModulatorVoiceDriver<QXVMidiModKeyTrackNode> rig(44);
    // The same amount of bend up and down mirrors the curve around its middle: at x = 0.5 the
    // first two results, 0.99807 and 0.00193, add up to 1.
    const struct
    {
        double power;
        float x, expected;
    } cases[] = {{0.5, 0.5f, 0.99807f}, {-0.5, 0.5f, 0.00193f}, {1.0, 0.25f, 0.99945f}};
    for (const auto& c : cases)
    {
        rig.set("CurvePower", c.power);
        EXPECT_NEAR(curveOf(rig, c.x), c.expected, tolerance) << c.power;
    }
    // A power beyond 1 acts as 1.
    for (const float x : {0.05f, 0.25f, 0.6f})
    {
        rig.set("CurvePower", 1);
        const float one = curveOf(rig, x);
        rig.set("CurvePower", 2);
        // Compared exactly, not within a tolerance: the power has to be limited before the curve
        // is computed.
        EXPECT_EQ(curveOf(rig, x), one) << x;
    }
}

TEST(MidiModulatorCurve, InputRangeAndEnds)
{
    ModulatorVoiceDriver<QXVMidiModKeyTrackNode> rig(44);
    rig.set("CurveMidiMin", 32);
    rig.set("CurveMidiMax", 96);
    rig.set("CurveStart", 0.2);
    rig.set("CurveEnd", 0.8);
    // 0.5 is 63.5 on the 0 to 127 scale. (63.5 - 32) / 64 = 0.4922 of the input range, and 0.2 +
    // 0.6 * 0.4922 = 0.4953.
    EXPECT_NEAR(curveOf(rig, 0.5f), 0.4953f, tolerance);
    EXPECT_FLOAT_EQ(curveOf(rig, 32.0f / 127.0f), 0.2f);
    // 0.1 is 12.7 on the MIDI scale, below 32, and 0.9 is 114.3, above 96. Outside the input range
    // the curve stays at its nearer end and does not extrapolate.
    EXPECT_FLOAT_EQ(curveOf(rig, 0.1f), 0.2f);
    EXPECT_FLOAT_EQ(curveOf(rig, 0.9f), 0.8f);

    // The ends in either order.
    std::vector<float> forward;
    for (int i = 0; i <= 20; ++i)
        forward.push_back(curveOf(rig, static_cast<float>(i) / 20.0f));
    // With the two limits swapped the results must be bit for bit the same, so a reversed range
    // does not turn the curve around.
    rig.set("CurveMidiMin", 96);
    rig.set("CurveMidiMax", 32);
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(curveOf(rig, static_cast<float>(i) / 20.0f), forward[static_cast<size_t>(i)]) << i;

    // One point: up to and including it the start, above it the end.
    rig.set("CurveMidiMin", 64);
    // The input range now has no width, so a position inside it cannot be found by dividing by the
    // width. The curve becomes a step, and nextafter gives the smallest float above 64/127 to
    // probe the upper side of it.
    rig.set("CurveMidiMax", 64);
    EXPECT_FLOAT_EQ(curveOf(rig, 0.3f), 0.2f);
    EXPECT_FLOAT_EQ(curveOf(rig, 64.0f / 127.0f), 0.2f);
    EXPECT_FLOAT_EQ(curveOf(rig, std::nextafter(64.0f / 127.0f, 1.0f)), 0.8f);
}

TEST(MidiModulatorCurve, SettingsFromOutsideAreHeldToTheirRanges)
{
    ModulatorVoiceDriver<QXVMidiModGlidePitchNode> rig(46);
    const auto& state = rig.node.getCachedState();
    rig.set("CurveMidiMin", 500);
    EXPECT_EQ(state.getInt(state.indexOf("CurveMidiMin")), 127);
    // NaN fails every ordered comparison, so a plain limit to a range can let it through. It has
    // to end up as 0, and the curve must still give a finite number.
    rig.set("CurvePower", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(state.getFloat(state.indexOf("CurvePower")), 0.0f);
    EXPECT_TRUE(std::isfinite(curveOf(rig, 0.5f)));
    // The bend range is held to 1 to 48 semitones: 0 and -7 become 1, 1000 becomes 48, and 12
    // passes unchanged. The pitch input must stay finite even when the stored range is 0.
    for (const auto& [stored, used] : {std::pair{0, 1}, {1000, 48}, {-7, 1}, {12, 12}})
    {
        rig.set("PitchBendRangeSemitone", stored);
        EXPECT_EQ(rig.node.getBendRange(), used) << stored;
        EXPECT_TRUE(std::isfinite(rig.node.pitchInput(bentNote(0.5), false))) << stored;
    }
}

//==============================================================================
TEST(MidiModulatorInputs, KeyTrackTakesTheNoteNumber)
{
    ModulatorVoiceDriver<QXVMidiModKeyTrackNode> rig(44);
    rig.noteOn(0, makeNote(60));
    EXPECT_NEAR(rig.start(0), 0.4724f, tolerance);
    EXPECT_NEAR(rig.advance(0, makeNote(60)), 0.4724f, tolerance);
    EXPECT_NEAR(rig.block(), 0.4724f, tolerance);
    // Note 127 is the top of the scale, so 127 / 127 gives exactly 1 and needs no tolerance.
    rig.noteOn(1, makeNote(127));
    EXPECT_EQ(rig.start(1), 1.0f);
    EXPECT_EQ(rig.block(), 1.0f) << "the newest voice gives the block value";
}

TEST(MidiModulatorInputs, GlideMapsTheBendOverItsRange)
{
    ModulatorVoiceDriver<QXVMidiModGlidePitchNode> rig(46);
    // The raw value is (semitones / range + 1) / 2, held to 0 to 1. With MPE off the node's
    // initial range of 2 applies, as nothing here sets it, so a bend of 5 is cut to 1. With MPE on
    // the range is 48 either way.
    const struct
    {
        bool mpe;
        double semitones;
        float raw;
    } cases[] = {{false, -2.0, 0.0f}, {false, 0.0, 0.5f}, {false, 2.0, 1.0f}, {false, 5.0, 1.0f},
                 {true, -48.0, 0.0f}, {true, 48.0, 1.0f}, {true, 0.0, 0.5f}};
    for (const auto& c : cases)
    {
        // Every case starts on the same voice, so each note start must replace the raw value left
        // by the case before it.
        rig.noteOn(3, bentNote(c.semitones), mpeState(c.mpe));
        EXPECT_FLOAT_EQ(rig.input(3), c.raw) << c.mpe << " " << c.semitones;
        EXPECT_FLOAT_EQ(rig.start(3), c.raw) << c.mpe << " " << c.semitones;
    }
}

TEST(MidiModulatorInputs, GlideBlockValueIsChannelOnesBendAndVoicesFollowTheirNotes)
{
    ModulatorVoiceDriver<QXVMidiModGlidePitchNode> rig(46);
    rig.noteOn(0, bentNote(0.0));
    EXPECT_FLOAT_EQ(rig.block(), 0.5f);
    rig.midi.addEvent(juce::MidiMessage::pitchWheel(2, 16383), 0);
    EXPECT_FLOAT_EQ(rig.block(), 0.5f) << "channel 2 is not the keyboard's";
    // Two bends in one block, at samples 0 and 10: the later one must win, whatever the first one
    // said.
    rig.midi.addEvent(juce::MidiMessage::pitchWheel(1, 0), 0);
    rig.midi.addEvent(juce::MidiMessage::pitchWheel(1, 16383), 10);
    EXPECT_FLOAT_EQ(rig.block(), 1.0f) << "the block's last bend";

    // The voice follows its own note's bend (1 semitone of 2) over the 600-sample ramp.
    float value = 0.0f;
    // 75 steps of 8 samples make the 600 samples of the ramp, 12.5 ms at 48 kHz. The target is (1
    // / 2 + 1) / 2 = 0.75.
    for (int i = 0; i < 75; ++i)
        value = rig.advance(0, bentNote(1.0), 8);
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_FLOAT_EQ(rig.block(), 1.0f) << "MPE off: the block value stays channel 1's";
}

TEST(MidiModulatorInputs, SlideAddsTheWheelToTimbreInMpe)
{
    ModulatorVoiceDriver<QXVMidiModSlideModWheelNode> rig(47);
    rig.node.addModWheelToSlide = true;
    // Timbre 0.5 plus wheel 0.3 gives 0.8. With wheel 0.7 the sum is 1.2, which is cut to 1.
    for (const auto& [wheel, expected] : {std::pair{0.3f, 0.8f}, {0.7f, 1.0f}})
    {
        rig.node.modWheel = wheel;
        rig.noteOn(0, noteWith(0.0f, 0.5f), mpeState(true));
        EXPECT_NEAR(rig.input(0), expected, 1e-3f) << wheel;
        EXPECT_NEAR(rig.block(), expected, 1e-3f) << wheel;
    }
    // Controller 1 of channel 2 changes nothing; of channel 1 it sets the wheel.
    rig.node.modWheel = 0.3f;
    rig.midi.addEvent(juce::MidiMessage::controllerEvent(2, 1, 127), 0);
    rig.block();
    EXPECT_EQ(rig.node.modWheel, 0.3f);
    rig.midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 127), 0);
    rig.block();
    EXPECT_EQ(rig.node.modWheel, 1.0f);

    // Outside MPE the block value is the wheel itself.
    rig.noteOn(1, noteWith(0.0f, 0.9f), mpeState(false));
    rig.midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 0), 0);
    EXPECT_EQ(rig.block(), 0.0f);
    EXPECT_EQ(rig.input(1), 1.0f) << "the note start took the wheel as it stood";
}

TEST(MidiModulatorInputs, PressureOfANoteStartingAtZeroHoldsItsStartValue)
{
    // The hold lasts 12.5 ms: 600 samples at 48 kHz, and 551.25, counted as 551, at 44.1 kHz.
    for (const auto& [rate, heldSamples] : {std::pair{48000.0, 600}, {44100.0, 551}})
    {
        SCOPED_TRACE(rate);
        for (const bool rises : {false, true})
        {
            ModulatorVoiceDriver<QXVMidiModPressureAfterTouchNode> rig(48, {}, rate);
            // Voice 0 has to be sounding at 0.6 before voice 1 starts at zero pressure, because
            // voice 1 takes its start value from the newest voice at that moment.
            rig.noteOn(0, noteWith(0.6f));
            rig.advance(0, noteWith(0.6f));
            rig.noteOn(1, noteWith(0.0f));
            const float startValue = rig.start(1);
            EXPECT_NEAR(startValue, 0.6f, 1e-4f) << "the newest voice's pressure";

            int samples = 0;
            int firstChange = -1;
            while (samples < heldSamples + 200)
            {
                // The note's own pressure rises after 200 samples in the second run.
                const float own = rises && samples >= 200 ? 0.3f : 0.0f;
                const float value = rig.advance(1, noteWith(own), 8);
                // Records the sample position at which the changing step began, before the step is
                // added. A change in the step from 200 to 208 therefore counts as 200.
                if (firstChange < 0 && value != startValue)
                    firstChange = samples;
                samples += 8;
            }
            if (rises)
            {
                // A pressure of the note's own ends the hold at once, in the very step where it
                // first appears.
                EXPECT_EQ(firstChange, 200);
            }
            else
            {
                // Values change only in steps of 8 samples, so the end of the hold may show up to
                // two steps late. At 44.1 kHz the first step that can qualify starts at 552.
                EXPECT_GE(firstChange, heldSamples);
                EXPECT_LE(firstChange, heldSamples + 16);
            }
        }
    }
}

TEST(MidiModulatorInputs, LiftWaitsForEveryPendingRelease)
{
    ModulatorVoiceDriver<QXVMidiModLiftNoteOffNode> rig(49);
    // A start of 0.1 makes the waiting state visible: an input of 0 gives 0.1, which differs from
    // an output that was merely cleared.
    rig.set("CurveStart", 0.1);
    auto first = makeNote(60);
    auto second = makeNote(64);
    first.noteOffVelocity = juce::MPEValue::from14BitInt(8192);
    second.noteOffVelocity = juce::MPEValue::from14BitInt(4096);
    rig.noteOn(0, first);
    rig.noteOn(1, second);
    EXPECT_FLOAT_EQ(rig.block(), 0.1f);
    rig.release(0, first);
    // The released voice takes its own velocity immediately. Only the block value waits for the
    // other voice.
    EXPECT_FLOAT_EQ(rig.value(0), curveOf(rig, 8192.0f / 16383.0f));
    EXPECT_FLOAT_EQ(rig.block(), 0.1f) << "voice 1 still pending";
    rig.release(1, second);
    // Once nothing is pending, the block value comes from the last release, though its velocity of
    // 4096 is lower than the first one's 8192.
    const float lifted = curveOf(rig, 4096.0f / 16383.0f);
    EXPECT_FLOAT_EQ(rig.block(), lifted);

    // The voice stops after its release: no second velocity.
    second.noteOffVelocity = juce::MPEValue::from14BitInt(16383);
    rig.stop(1, second);
    EXPECT_FLOAT_EQ(rig.block(), lifted);
    EXPECT_FLOAT_EQ(rig.advance(1, second), lifted);

    // A voice that ends without a release takes its velocity once.
    rig.noteOn(2, second);
    EXPECT_FLOAT_EQ(rig.block(), 0.1f) << "a note start brings back the start";
    rig.stop(2, second);
    EXPECT_FLOAT_EQ(rig.block(), curveOf(rig, 1.0f));
}

TEST(MidiModulatorInputs, KeyTrackGlidesFromThePreviousVoice)
{
    ModulatorVoiceDriver<QXVMidiModKeyTrackNode> rig(44);
    // Places voice 0 at exactly 0.5 by hand. No note number gives that value, as it would be 63.5
    // of 127, so the start of the glide cannot be mistaken for a note.
    rig.node.noteRamps.jumpTo(0, 0.5f);
    rig.previous = 0;
    QXVVoiceNoteOnState state;
    state.glide = true;
    state.glideTime = 0.1f;
    state.previousVoiceIndex = 0;
    const float target = 102.0f / 127.0f;
    rig.noteOn(1, makeNote(102), state);
    EXPECT_FLOAT_EQ(rig.input(1), 0.5f);
    std::vector<float> inputs;
    // 0.1 s at 48 kHz is 4800 samples. The loop runs two periods longer to show that the value
    // stays on the target after arriving. inputs[i] is the value after i + 1 periods.
    for (int samples = 8; samples <= 4800 + 16; samples += 8)
    {
        rig.advance(1, makeNote(102), 8);
        inputs.push_back(rig.input(1));
    }
    // 600 periods of 8 samples; the last lands on the target.
    EXPECT_LT(inputs[598], target);
    EXPECT_FLOAT_EQ(inputs[599], target);
    EXPECT_FLOAT_EQ(inputs[601], target);
    // After 300 of 600 periods the glide is halfway: 0.5 + 0.5 * 0.30315 = 0.6516.
    EXPECT_NEAR(inputs[299], 0.5f + 0.5f * (target - 0.5f), 1e-5f) << "linear, one step per period";
    EXPECT_NEAR(inputs[0], 0.5f + (target - 0.5f) / 600.0f, 1e-6f);
}

TEST(MidiModulatorInputs, StrikeWithAGlideShorterThanASampleJumpsAtTheFirstPeriod)
{
    ModulatorVoiceDriver<QXVMidiModStrikeVelocityNode> rig(45);
    rig.noteOn(0, makeNote(60, 4000));
    QXVVoiceNoteOnState state;
    state.glide = true;
    // 0.00001 s at 48 kHz is 0.48 of a sample, so the glide has no whole sample to run over. The
    // voice still starts at the previous velocity, 4000 / 16383, and the first period must bring
    // it fully to 12000 / 16383.
    state.glideTime = 0.00001f;
    state.previousVoiceIndex = 0;
    rig.noteOn(1, makeNote(62, 12000), state);
    EXPECT_FLOAT_EQ(rig.start(1), 4000.0f / 16383.0f);
    EXPECT_FLOAT_EQ(rig.advance(1, makeNote(62, 12000)), 12000.0f / 16383.0f);
}

TEST(MidiModulatorNames, FollowTheSynthsMpeMode)
{
    ModulatorVoiceDriver<QXVMidiModKeyTrackNode> key(44);
    ModulatorVoiceDriver<QXVMidiModStrikeVelocityNode> strike(45);
    ModulatorVoiceDriver<QXVMidiModGlidePitchNode> glide(46);
    ModulatorVoiceDriver<QXVMidiModSlideModWheelNode> slide(47);
    ModulatorVoiceDriver<QXVMidiModPressureAfterTouchNode> pressure(48);
    ModulatorVoiceDriver<QXVMidiModLiftNoteOffNode> lift(49);
    const struct
    {
        QXVProcessorNodeBase* node;
        const char *off, *on;
    } cases[] = {{&key.node, "Key Track", "Key Track"},      {&strike.node, "Velocity", "Strike"},
                 {&glide.node, "Pitch Bend", "Glide"},       {&slide.node, "Mod Wheel", "Slide"},
                 {&pressure.node, "Aftertouch", "Pressure"}, {&lift.node, "Note Off", "Lift"}};
    for (const auto& c : cases)
    {
        // The flag is set on each node's handler directly, so this checks only the choice of name.
        // The next test covers how the flag gets there from the synth node.
        c.node->voicedModsHandler->mpeKeyModsActive = false;
        EXPECT_EQ(c.node->getModuleDisplayName(), c.off);
        c.node->voicedModsHandler->mpeKeyModsActive = true;
        EXPECT_EQ(c.node->getModuleDisplayName(), c.on);
    }
}

TEST(MidiModulatorNames, TheSynthNodeHandsOnItsMpeModeEachBlock)
{
    EngineNodeRig rig;
    auto& synth = rig.node(52);
    synth.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> out(synth.getTotalNumOutputChannels(), 64);
    juce::MidiBuffer midi;
    // On, off and on again: the mode must be handed over at each change, not only the first time.
    for (const bool on : {true, false, true})
    {
        synth.nodeState.setProperty("MPEKeyModsActive", on, nullptr);
        // Only the synth node is processed, with no MIDI in the buffer. The modulators run no
        // block of their own, so their names can change only through what the synth's block hands
        // them.
        synth.processBlock(out, midi);
        EXPECT_EQ(rig.node(45).getModuleDisplayName(), on ? "Strike" : "Velocity");
        EXPECT_EQ(rig.node(49).getModuleDisplayName(), on ? "Lift" : "Note Off");
        EXPECT_EQ(rig.node(44).getModuleDisplayName(), "Key Track");
    }
}
