// The global LFO and the global drawn curve with no voice playing: a note-on
// in the block's MIDI restarts them at its sample in trigger modes 1 and 2;
// a note-on of velocity 0, a note-off, free running and playing voices do not,
// and reading the MIDI allocates nothing.

#include "SlotModulatorRig.h"

#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double hz = 1.0;
constexpr int controlTick = 64; // the longest control period of the voices at this rate

struct LfoKind
{
    using Node = QXVSynthMorphingLFONode;
    static constexpr int module = 9;
    static int firstRow() { return slotRow(1, 9); }
    static double phase(Node& node) { return node.globalLfo.phase; }
};
struct CurveKind
{
    using Node = QXVSynthClickableEnvelopeNode;
    static constexpr int module = 10;
    static int firstRow() { return slotRow(1, 13); }
    static double phase(Node& node) { return node.getCurve().phase; }
};

template <typename Kind> struct RestartRig : SlotModulatorRig<typename Kind::Node>
{
    RestartRig(int mode) : SlotModulatorRig<typename Kind::Node>(Kind::module, Kind::firstRow(), rate)
    {
        this->node.nodeState.setProperty("TriggerMode", mode, nullptr);
        this->set(0, static_cast<float>(hz), 0);
        for (int i = 0; i < 20; ++i) // past the rate's smoothing, away from phase 0
            this->block();
        this->midi.clear();
    }
    double phase() { return Kind::phase(this->node); }
    // One 512-sample block holding the given event at `sample`.
    void blockWith(const juce::MidiMessage& message, int sample)
    {
        this->midi.addEvent(message, sample);
        this->block();
        this->midi.clear();
    }
};

template <typename Kind> class NoteOnRestart : public ::testing::Test
{
};
using Kinds = ::testing::Types<LfoKind, CurveKind>;
TYPED_TEST_SUITE(NoteOnRestart, Kinds);

constexpr double perSample = hz / rate;
} // namespace

TYPED_TEST(NoteOnRestart, ANoteOnRestartsTheGlobalModulatorAtItsSampleInTriggerAndOneShot)
{
    for (const int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        RestartRig<TypeParam> rig(mode);
        ASSERT_GT(rig.phase(), 100.0 * perSample);
        rig.blockWith(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 300);
        // Restarted at sample 300, it ran the block's last 212 samples.
        EXPECT_NEAR(rig.phase(), 212.0 * perSample, controlTick * perSample);

        // Two note-ons: the later one counts.
        rig.midi.addEvent(juce::MidiMessage::noteOn(1, 62, static_cast<juce::uint8>(90)), 10);
        rig.blockWith(juce::MidiMessage::noteOn(2, 64, static_cast<juce::uint8>(1)), 500);
        EXPECT_NEAR(rig.phase(), 12.0 * perSample, controlTick * perSample);
    }
}

TYPED_TEST(NoteOnRestart, NoRestartForVelocityZeroANoteOffFreeRunningOrPlayingVoices)
{
    const struct
    {
        const char* label;
        int mode;
        juce::MidiMessage message;
        bool voicePlays;
    } cases[] = {
        {"velocity 0", 1, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)), false},
        {"note-off", 2, juce::MidiMessage::noteOff(1, 60, static_cast<juce::uint8>(64)), false},
        {"a controller", 1, juce::MidiMessage::controllerEvent(1, 1, 100), false},
        {"free running", 0, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), false},
        {"a voice plays", 1, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        RestartRig<TypeParam> rig(c.mode);
        if (c.voicePlays)
        {
            rig.noteOn(0);
            rig.block();
        }
        const double start = rig.phase();
        rig.blockWith(c.message, 300);
        EXPECT_NEAR(rig.phase(), start + 512.0 * perSample, 1.0e-9);
    }
}

TYPED_TEST(NoteOnRestart, ReadingTheBlocksMidiAllocatesNothing)
{
    RestartRig<TypeParam> rig(1);
    juce::MidiBuffer events;
    for (int i = 0; i < 64; ++i)
        events.addEvent(
            juce::MidiMessage::noteOn(1 + i % 16, 36 + i, static_cast<juce::uint8>(i % 2 == 0 ? 100 : 0)),
            i * 8);
    rig.midi.ensureSize(4096);
    int blocks = 0;
    {
        tessaly::test::ScopedAllocationCount allocations;
        for (; blocks < 50; ++blocks)
        {
            rig.midi.clear();
            rig.midi.addEvents(events, 0, 512, 0);
            rig.block();
        }
        EXPECT_EQ(allocations.count(), 0u);
    }
    EXPECT_NEAR(rig.phase(), (512.0 - 62 * 8) * perSample, controlTick * perSample);
}
