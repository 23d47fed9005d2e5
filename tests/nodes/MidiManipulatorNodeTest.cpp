// The MIDI manipulator in the constructed engine: the arpeggiator's step
// positions at 120 BPM for every block size, the chords alone, both routes,
// the scale read from the state, resets and all-notes-off, a stuck-note fuzz
// of the node's output and the audio thread free of allocations.

#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <vector>

using namespace tessaly::test;

namespace
{
struct Out
{
    long sample;
    int status;
    int note;
    int velocity;
};

struct ManipulatorEngine : EffectEngine<QXVMidiManipulatorNode>
{
    ManipulatorEngine() : EffectEngine(51) {}

    // One block of n samples with these (sample, three bytes) events; the node's output, absolute.
    std::vector<Out> run(QXVMidiManipulatorNode& node, const std::vector<std::array<int, 4>>& events, int n)
    {
        midi.clear();
        for (const auto& e : events)
        {
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(e[1]), static_cast<std::uint8_t>(e[2]),
                                           static_cast<std::uint8_t>(e[3])};
            midi.addEvent(bytes, 3, e[0]);
        }
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 0, n);
        node.processBlock(view, midi);
        return taken(n);
    }

    // One block of n samples with the node bypassed, as the render sequence runs it: the
    // node's MIDI output starts silent and the node sends only what it still owes.
    std::vector<Out> runBypassed(QXVMidiManipulatorNode& node, int n)
    {
        midi.clear();
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 0, n);
        node.processBlockBypassed(view, midi);
        return taken(n);
    }

    // The block's output at absolute positions; the clock moves on by n.
    std::vector<Out> taken(int n)
    {
        std::vector<Out> out;
        for (const auto m : midi)
            out.push_back({now + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0,
                           m.numBytes > 2 ? m.data[2] : 0});
        now += n;
        return out;
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio{1, 4096};
    long now = 0;
};

bool isNoteOn(const Out& e)
{
    return (e.status & 0xf0) == 0x90 && e.velocity > 0;
}
bool isNoteOff(const Out& e)
{
    return (e.status & 0xf0) == 0x80 || ((e.status & 0xf0) == 0x90 && e.velocity == 0);
}

// Checks every note-off ends a sounding note, once.
struct PairChecker
{
    std::map<std::pair<int, int>, long> sounding;
    int faults = 0;
    void take(const std::vector<Out>& events)
    {
        for (const auto& e : events)
        {
            const std::pair<int, int> key{e.status & 0x0f, e.note};
            if (isNoteOn(e))
                sounding.emplace(key, e.sample); // a second note-on retriggers the sounding note
            else if (isNoteOff(e))
                faults += sounding.erase(key) == 1 ? 0 : 1;
        }
    }
};
} // namespace

TEST(MidiManipulatorNode, ArpeggioStepsLandOnTheSameSamplesForEveryBlockSize)
{
    for (const int size : {64, 512, 4096, 0, 1})
    {
        ManipulatorEngine e;
        auto& node = e.prepared(0, 48000.0, 4096);
        setState(node, "ArpActive", true);
        std::mt19937 random(static_cast<unsigned>(size + 1));
        const long keyAt = 612;
        const long end = size == 1 ? 48000L * 2 : 48000L * 6;
        std::vector<Out> ons, offs;
        PairChecker pairs;
        bool pressed = false;
        e.run(node, {}, size == 0 ? 512 : std::min(size, 512)); // block 0 is empty
        while (e.now < end)
        {
            const int n = size > 0 ? size : 1 + static_cast<int>(random() % 4096);
            std::vector<std::array<int, 4>> events;
            if (!pressed && keyAt < e.now + n)
            {
                const int at = static_cast<int>(std::max(0L, keyAt - e.now));
                for (int note : {60, 64, 67})
                    events.push_back({at, 0x90, note, 100});
                pressed = true;
            }
            const auto out = e.run(node, events, n);
            pairs.take(out);
            for (const auto& o : out)
            {
                if (isNoteOn(o))
                    ons.push_back(o);
                else if (isNoteOff(o))
                    offs.push_back(o);
            }
        }
        EXPECT_EQ(pairs.faults, 0) << size;
        ASSERT_GE(ons.size(), 3u) << size;
        const long first = ons.front().sample;
        if (size == 512 || size == 64 || size == 4096)
        {
            EXPECT_EQ(first, 611) << size;
        }
        for (size_t k = 0; k < ons.size(); ++k)
        {
            EXPECT_EQ(ons[k].sample, first + 12000L * static_cast<long>(k)) << size << " step " << k;
            EXPECT_EQ(ons[k].status, 0x90);
            EXPECT_EQ(ons[k].note, (std::vector<int>{60, 64, 67})[k % 3]);
            EXPECT_EQ(ons[k].velocity, 100);
        }
        ASSERT_GE(offs.size(), ons.size() - 1);
        for (size_t k = 0; k < offs.size(); ++k)
        {
            EXPECT_EQ(offs[k].sample, ons[k].sample + 6000) << size << " step " << k;
            EXPECT_EQ(offs[k].status, 0x80);
        }
    }
}

// The "Classic" rhythm's swing up to the panel's 200 %: at 120 BPM a step
// of 12000 samples, moved by a third of it per unit of swing, so that
// 150 % plays pairs of 18000 and 6000 samples and 200 % pairs of 20000 and 4000.
TEST(MidiManipulatorNode, SwingUpToTwoHundredPercentSwingsTheStepPairs)
{
    const struct
    {
        double swing;
        long longStep, shortStep;
    } cases[] = {{0.5, 14000, 10000}, {1.5, 18000, 6000}, {2.0, 20000, 4000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.swing);
        ManipulatorEngine e;
        auto& node = e.prepared(0, 48000.0, 512);
        setState(node, "ArpActive", true);
        setState(node, "ArpPatternMode", 0);
        setState(node, "ArpSwingAmount", c.swing);
        std::vector<long> ons;
        e.run(node, {}, 512);
        bool pressed = false;
        while (e.now < 48000L * 4)
        {
            std::vector<std::array<int, 4>> events;
            if (!pressed)
                for (int note : {60, 64, 67})
                    events.push_back({0, 0x90, note, 100});
            pressed = true;
            for (const auto& o : e.run(node, events, 512))
                if (isNoteOn(o))
                    ons.push_back(o.sample);
        }
        ASSERT_GE(ons.size(), 5u);
        for (size_t k = 1; k < ons.size(); ++k)
            EXPECT_EQ(ons[k] - ons[k - 1], k % 2 == 1 ? c.longStep : c.shortStep) << "step " << k;
    }
}

TEST(MidiManipulatorNode, ChordsAloneStartOnTheBlockAndEndOnceOnChannelOne)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    setState(node, "ChordActive", true);
    std::vector<Out> all;
    for (int block = 0; block < 14; ++block)
    {
        std::vector<std::array<int, 4>> events;
        if (block == 1)
            events.push_back({100, 0x90, 64, 100});
        if (block == 10)
            events.push_back({50, 0x80, 64, 0});
        for (const auto& o : e.run(node, events, 512))
            all.push_back(o);
    }
    std::vector<std::array<long, 3>> seen;
    for (const auto& o : all)
        if (isNoteOn(o) || isNoteOff(o))
            seen.push_back({o.sample, o.status, o.note});
    const std::vector<std::array<long, 3>> expected{
        {512, 0x90, 64},  {513, 0x90, 67},  {514, 0x90, 71},
        {5120, 0x80, 64}, {5120, 0x80, 67}, {5120, 0x80, 71},
    };
    EXPECT_EQ(seen, expected);
}

TEST(MidiManipulatorNode, ArpeggioOverChordsPlaysNoChordNoteDirectly)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    setState(node, "ChordActive", true);
    setState(node, "ArpActive", true);
    std::vector<int> notes;
    PairChecker pairs;
    for (int block = 0; block < 200; ++block)
    {
        const auto out = e.run(node,
                               block == 1 ? std::vector<std::array<int, 4>>{{100, 0x90, 60, 100}}
                                          : std::vector<std::array<int, 4>>{},
                               512);
        pairs.take(out);
        for (const auto& o : out)
            if (isNoteOn(o))
                notes.push_back(o.note);
    }
    EXPECT_EQ(pairs.faults, 0);
    ASSERT_GE(notes.size(), 6u);
    // One note per step, the chord's notes in order.
    EXPECT_EQ(std::vector<int>(notes.begin(), notes.begin() + 6), (std::vector<int>{60, 64, 67, 60, 64, 67}));
}

TEST(MidiManipulatorNode, EachArpeggiatedStepSoundsItsTriadWhenRoutedIntoChords)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    setState(node, "ChordActive", true);
    setState(node, "ArpActive", true);
    setState(node, "RouteArpIntoChord", true);
    std::map<long, std::vector<int>> onsByBlock;
    PairChecker pairs;
    for (int block = 0; block < 120; ++block)
    {
        const auto out =
            e.run(node,
                  block == 1 ? std::vector<std::array<int, 4>>{{100, 0x90, 60, 100}, {100, 0x90, 64, 100}}
                             : std::vector<std::array<int, 4>>{},
                  512);
        pairs.take(out);
        for (const auto& o : out)
            if (isNoteOn(o))
            {
                EXPECT_LT(o.sample % 512, 3);
                onsByBlock[o.sample / 512].push_back(o.note);
            }
    }
    EXPECT_EQ(pairs.faults, 0);
    ASSERT_GE(onsByBlock.size(), 2u);
    auto it = onsByBlock.begin();
    EXPECT_EQ(it->second, (std::vector<int>{60, 64, 67}));
    ++it;
    EXPECT_EQ(it->second, (std::vector<int>{64, 67, 71}));
}

TEST(MidiManipulatorNode, TheScaleComesFromTheStateAsASevenNoteScale)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    EXPECT_EQ(node.getScale().snapNoteToScale(61), 60);
    const struct
    {
        int storedType, storedRoot, type, root;
    } cases[] = {{9, -1, 0, 11}, {14, -13, 1, 11}, {99, 25, 18, 1}, {3, 2, 3, 2}};
    for (const auto& c : cases)
    {
        setState(node, "ScaleType", c.storedType);
        setState(node, "ScaleRoot", c.storedRoot);
        e.run(node, {}, 64);
        EXPECT_EQ(node.getScale().type, c.type) << c.storedType;
        EXPECT_EQ(node.getScale().root, c.root) << c.storedRoot;
        EXPECT_EQ(node.getScale().mask, QXVScale::defaultMask(c.type));
    }
}

TEST(MidiManipulatorNode, ResetsAndAllNotesOffEndWhatSounds)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    setState(node, "ChordActive", true);
    e.run(node, {{0, 0x90, 60, 100}, {0, 0x91, 64, 100}}, 512);
    EXPECT_EQ(node.soundingOutputNotes(), 4); // 60 64 67 71 on channel 1: the two chords share 64 and 67
    EXPECT_TRUE(node.getInputHeld().test(60));

    // CC 123: every held key counts as released; the chords end.
    const auto out = e.run(node, {{10, 0xb0, 123, 0}}, 512);
    EXPECT_FALSE(node.getInputHeld().any());
    EXPECT_EQ(node.soundingOutputNotes(), 0);
    int offs = 0;
    for (const auto& o : out)
        offs += isNoteOff(o) ? 1 : 0;
    EXPECT_LE(offs, 4);

    // A reset without a position jump forgets the held notes and ends the sounding ones.
    e.run(node, {{0, 0x90, 62, 100}}, 512);
    EXPECT_GT(node.soundingOutputNotes(), 0);
    node.onReset(false);
    e.run(node, {}, 512);
    EXPECT_FALSE(node.getInputHeld().any());
    EXPECT_EQ(node.soundingOutputNotes(), 0);
    // With a jump the held notes stay.
    e.run(node, {{0, 0x90, 62, 100}}, 512);
    node.onReset(true);
    e.run(node, {}, 512);
    EXPECT_TRUE(node.getInputHeld().test(62));
}

// Random notes on random channels while the engines, the route and the scale
// change, the node is bypassed and played again (released and prepared as the
// graph does it) and the transport stops, starts and resets.
TEST(MidiManipulatorNode, NoNoteSticksWhileSettingsChangeUnderRandomMidi)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 4096);
    std::mt19937 random(2024);
    PairChecker pairs;
    std::map<std::pair<int, int>, int> inputHeld;
    bool bypassed = false;
    int bypasses = 0, endedByBypass = 0;
    const auto setBypassed = [&](bool on)
    {
        if (on == bypassed)
            return;
        bypassed = on;
        if (on)
        {
            ++bypasses;
            node.releaseResources();
        }
        else
        {
            node.prepareToPlay(48000.0, 4096);
            node.resetOnResume = true;
        }
    };
    for (int block = 0; block < 2000; ++block)
    {
        if (block % 97 == 20)
            setBypassed(!bypassed);
        if (block % 43 == 0)
            node.setTransportPlaying(random() % 2 == 0 ? 1 : 0);
        if (block % 131 == 7)
            node.reset(); // the host's reset, as at a transport jump
        if (block % 37 == 0)
            setState(node, "ArpActive", random() % 2 == 0);
        if (block % 41 == 0)
            setState(node, "ChordActive", random() % 2 == 0);
        if (block % 53 == 0)
            setState(node, "RouteArpIntoChord", random() % 2 == 0);
        if (block % 67 == 0)
            setState(node, "ScaleType", static_cast<int>(random() % 20) - 1);
        if (block % 301 == 300)
            node.onReset(random() % 2 == 0);
        const int n = 1 + static_cast<int>(random() % 4096);
        std::vector<std::array<int, 4>> events;
        const int count = static_cast<int>(random() % 4);
        for (int k = 0; k < count; ++k)
        {
            const int channel = static_cast<int>(random() % 16);
            const int note = 48 + static_cast<int>(random() % 24);
            const int at = static_cast<int>(random() % static_cast<unsigned>(n));
            const bool on = random() % 2 == 0;
            events.push_back({at, (on ? 0x90 : 0x80) | channel, note, on ? 90 : 0});
            // The keys as the input holds them: a note-off ends one note-on of its channel.
            if (on)
                ++inputHeld[{channel, note}];
            else if (inputHeld.count({channel, note}) > 0 && --inputHeld[{channel, note}] == 0)
                inputHeld.erase({channel, note});
        }
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
        if (bypassed)
        {
            const auto out = e.runBypassed(node, n);
            for (const auto& o : out)
                endedByBypass += isNoteOff(o) ? 1 : 0;
            pairs.take(out);
        }
        else
        {
            pairs.take(e.run(node, events, n));
        }
    }
    setBypassed(false);
    node.setTransportPlaying(1);
    std::vector<std::array<int, 4>> releases;
    for (const auto& [key, count] : inputHeld)
        for (int k = 0; k < count; ++k)
            releases.push_back({0, 0x80 | key.first, key.second, 0});
    pairs.take(e.run(node, releases, 512));
    for (int block = 0; block < 200; ++block)
        pairs.take(e.run(node, {}, 512));
    EXPECT_EQ(pairs.faults, 0);
    EXPECT_TRUE(pairs.sounding.empty()) << pairs.sounding.size() << " notes stuck";
    for (const auto& [key, since] : pairs.sounding)
        ADD_FAILURE() << "channel " << key.first << " note " << key.second << " since " << since << " now "
                      << e.now;
    EXPECT_EQ(node.soundingOutputNotes(), static_cast<int>(pairs.sounding.size()));
    EXPECT_EQ(node.notesOwedAnEnd(), 0);
    // The run bypassed the node while notes sounded.
    EXPECT_GE(bypasses, 10);
    EXPECT_GT(endedByBypass, 0);
}

TEST(MidiManipulatorNode, TheWorstCaseBlockAllocatesNothing)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 4096);
    setState(node, "ChordActive", true);
    setState(node, "ArpActive", true);
    setPlain(node, 2, 8.0f); // Steps
    setPlain(node, 3, 1.0f); // Shift
    auto settings = QXVChordGenSettings::writeToValueTree(node.getChordGenerator());
    for (int i = 0; i < settings.getNumChildren(); ++i)
        settings.getChild(i).setProperty("VOICING_TYPE", 7, nullptr);
    QXVChordGenSettings::fromValueTree(node.getChordGenerator(), settings);
    std::vector<std::array<int, 4>> keys;
    for (int k = 0; k < 16; ++k)
        keys.push_back({0, 0x90, 40 + 3 * k, 100});
    e.run(node, keys, 512);
    // The first full blocks grow the block buffer the node and its engines trade storage with.
    for (int block = 0; block < 4; ++block)
        e.run(node, {}, 4096);
    std::mt19937 random(9);
    for (int block = 0; block < 300; ++block)
    {
        if (block == 150)
            setState(node, "RouteArpIntoChord", true);
        const int n = 1 + static_cast<int>(random() % 4096);
        e.midi.clear();
        juce::AudioBuffer<float> view(e.audio.getArrayOfWritePointers(), 0, n);
        const ScopedAllocationCount count;
        node.processBlock(view, e.midi);
        EXPECT_EQ(count.count(), 0u) << "block " << block;
    }
}

TEST(MidiManipulatorNode, EveryInputNoteOnIsReportedWithItsDegreeInOrder)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 4096);
    auto* bus = dynamic_cast<QXVMessageManager*>(e.processor.getMessageManager());
    ASSERT_NE(bus, nullptr);
    bus->drainRealtimeMessages();
    std::vector<std::pair<int, int>> received;
    QXVMessageListener listener(&e.processor);
    listener.messageHandler = [&](const QXVMessage* m)
    { received.emplace_back(static_cast<int>(m->value1), static_cast<int>(m->value2)); };
    listener.listenForMessage(QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON);

    // 100 note-ons in one block, all reported in order; a note-on of velocity 0 is none.
    std::vector<std::array<int, 4>> events;
    for (int k = 0; k < 100; ++k)
        events.push_back({k * 10, 0x90, 40 + k % 30, 100});
    events.push_back({1001, 0x90, 64, 0});
    e.run(node, events, 4096);
    EXPECT_TRUE(received.empty()) << "delivered on the message thread";
    bus->drainRealtimeMessages();
    ASSERT_EQ(received.size(), 100u);
    for (int k = 0; k < 100; ++k)
    {
        const int note = 40 + k % 30;
        EXPECT_EQ(received[static_cast<size_t>(k)].second, note);
        EXPECT_EQ(received[static_cast<size_t>(k)].first,
                  QXVScale::degreeRow(1)[static_cast<size_t>(note % 12)]);
    }
}

// A bypass releases the node: every note it let sound gets one note-off on the
// first sample of the first bypassed block, and after it plays again nothing
// sticks or ends twice. A plain release ends them at the next block instead.
TEST(MidiManipulatorNode, BypassAndReleaseEndEverySoundingNoteOnce)
{
    for (const bool bypassBlock : {true, false})
    {
        SCOPED_TRACE(bypassBlock ? "bypassed block" : "next block after release");
        ManipulatorEngine e;
        auto& node = e.prepared(0, 48000.0, 512);
        setState(node, "ChordActive", true);
        setState(node, "ArpActive", true);
        PairChecker pairs;
        pairs.take(e.run(node, {{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {3, 0x92, 67, 90}}, 512));
        for (int block = 0; block < 7 && node.soundingOutputNotes() == 0; ++block)
            pairs.take(e.run(node, {}, 512));
        const int sounding = node.soundingOutputNotes();
        ASSERT_GT(sounding, 0);
        EXPECT_EQ(static_cast<int>(pairs.sounding.size()), sounding);

        {
            const ScopedAllocationCount count;
            node.releaseResources();
        }
        EXPECT_EQ(node.soundingOutputNotes(), 0);
        EXPECT_EQ(node.notesOwedAnEnd(), sounding);
        EXPECT_TRUE(node.bypassTailPending.load());

        std::vector<Out> out;
        if (bypassBlock)
        {
            e.midi.clear();
            e.midi.addEvent(juce::MidiMessage::noteOn(1, 72, 0.5f), 5); // a bypassed node passes nothing new
            juce::AudioBuffer<float> view(e.audio.getArrayOfWritePointers(), 0, 512);
            {
                const ScopedAllocationCount count;
                node.processBlockBypassed(view, e.midi);
                EXPECT_EQ(count.count(), 0u);
            }
            for (const auto m : e.midi)
                out.push_back({e.now + m.samplePosition, m.data[0], m.data[1], m.data[2]});
            e.now += 512;
            EXPECT_TRUE(node.bypassTailDelivered.load());
            // The next bypassed block owes nothing.
            e.midi.clear();
            node.processBlockBypassed(view, e.midi);
            EXPECT_TRUE(e.midi.isEmpty());
            node.prepareToPlay(48000.0, 512);
        }
        else
        {
            node.prepareToPlay(48000.0, 512);
            out = e.run(node, {}, 512);
        }
        ASSERT_EQ(static_cast<int>(out.size()), sounding);
        for (const auto& o : out)
        {
            EXPECT_TRUE(isNoteOff(o));
            EXPECT_EQ(o.sample, e.now - 512);
        }
        pairs.take(out);
        EXPECT_EQ(pairs.faults, 0);
        EXPECT_TRUE(pairs.sounding.empty());
        EXPECT_EQ(node.notesOwedAnEnd(), 0);
        EXPECT_FALSE(node.bypassTailPending.load());

        // Playing again: the keys held before count as released, new keys arpeggiate.
        int ons = 0;
        pairs.take(e.run(node, {{0, 0x90, 62, 100}}, 512));
        for (int block = 0; block < 40; ++block)
        {
            const auto events = e.run(node,
                                      block == 30 ? std::vector<std::array<int, 4>>{{0, 0x80, 62, 0}}
                                                  : std::vector<std::array<int, 4>>{},
                                      512);
            for (const auto& o : events)
                ons += isNoteOn(o) ? 1 : 0;
            pairs.take(events);
        }
        EXPECT_GT(ons, 0);
        EXPECT_EQ(pairs.faults, 0);
        EXPECT_TRUE(pairs.sounding.empty());
        EXPECT_EQ(node.soundingOutputNotes(), 0);
    }
}

// Through the whole engine with the processed MIDI sent to the host: bypassing
// the manipulator mid-arpeggio ends every note it played once, on the first
// bypassed block; un-bypassed, it plays again and nothing sticks.
TEST(MidiManipulatorNode, BypassInTheEngineEndsTheArpeggioOnceAndPlaysAgain)
{
    EngineNodeRig rig;
    auto& graph = *rig.processor.getGraph();
    rig.node(52).nodeState.setProperty("OutputProcessedMidi", true, nullptr);
    rig.processor.updateMidiOutputRouting();
    rig.processor.prepareToPlay(48000.0, 512);
    runMessageLoopFor(50);
    auto& node = dynamic_cast<QXVMidiManipulatorNode&>(rig.node(51));
    setState(node, "ArpActive", true);
    setState(node, "ChordActive", true);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    PairChecker pairs;
    long now = 0;
    const auto block = [&](std::vector<juce::MidiMessage> in)
    {
        midi.clear();
        for (const auto& m : in)
            midi.addEvent(m, 0);
        buffer.clear();
        rig.processor.processBlock(buffer, midi);
        std::vector<Out> out;
        for (const auto m : midi)
            if (m.numBytes >= 3)
                out.push_back({now + m.samplePosition, m.data[0], m.data[1], m.data[2]});
        now += 512;
        pairs.take(out);
        return out;
    };

    block({juce::MidiMessage::noteOn(1, 60, 0.8f), juce::MidiMessage::noteOn(1, 64, 0.8f)});
    for (int i = 0; i < 20 && pairs.sounding.empty(); ++i)
        block({});
    ASSERT_FALSE(pairs.sounding.empty());
    const auto soundingBefore = pairs.sounding.size();

    graph.setNodeBypassed(51, true);
    const auto ends = block({});
    EXPECT_EQ(ends.size(), soundingBefore);
    for (const auto& o : ends)
    {
        EXPECT_TRUE(isNoteOff(o));
        EXPECT_EQ(o.sample, now - 512);
    }
    EXPECT_TRUE(pairs.sounding.empty());
    runMessageLoopFor(50);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(block({juce::MidiMessage::noteOn(1, 67, 0.8f)}).empty());

    graph.setNodeBypassed(51, false);
    runMessageLoopFor(50);
    block({juce::MidiMessage::noteOn(1, 62, 0.8f)});
    for (int i = 0; i < 20 && pairs.sounding.empty(); ++i)
        block({});
    EXPECT_FALSE(pairs.sounding.empty());
    block({juce::MidiMessage::noteOff(1, 60), juce::MidiMessage::noteOff(1, 62),
           juce::MidiMessage::noteOff(1, 64), juce::MidiMessage::noteOff(1, 67)});
    for (int i = 0; i < 4; ++i)
        block({});
    EXPECT_TRUE(pairs.sounding.empty());
    EXPECT_EQ(pairs.faults, 0);
}

namespace
{
// The step and gate lengths of a rhythm, for comparing two of them.
std::vector<std::int64_t> rhythmLengths(const QXVArpRhythm& rhythm)
{
    std::vector<std::int64_t> lengths;
    for (int i = 0; i < rhythm.size(); ++i)
    {
        lengths.push_back(rhythm.stepLength(i));
        lengths.push_back(rhythm.gateLength(i));
    }
    return lengths;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();
} // namespace

// Out-of-range and non-finite rhythm settings in the node's state are used
// as the nearest valid setting (non-finite as the default): the rhythm built
// from each is the one built from its valid counterpart, and every step
// lasts 1 to 2^30 samples.
TEST(MidiManipulatorNode, OutOfRangeRhythmStateIsReadAsTheNearestValidSetting)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    setState(node, "ArpActive", true);
    const struct
    {
        const char* key;
        juce::var stored, meant;
        juce::var other; // a valid setting whose rhythm differs from the meant one
        int pattern;     // "ArpPatternMode" for the case; -1: the case sets it
    } cases[] = {
        {"ArpPatternMode", 99, 28, 27, -1},
        {"ArpPatternMode", -1, 0, 1, -1},
        {"ArpPatternMode", notANumber, 0, 1, -1},
        {"ArpSwingAmount", notANumber, 0.0, 0.5, 0},
        {"ArpExponentialAmount", notANumber, 1.0, 3.0, 25},
        {"ArpExponentialAmount", 100.0, 10.0, 5.0, 26},
        {"ArpExponentialAmount", -100.0, -10.0, -5.0, 27},
        // The rotation's meaning: the stored start's remainder by the pattern's length.
        {"ArpRhythmicStart", intMax, {}, {}, 27},
        {"ArpRhythmicStart", intMin, {}, {}, 28},
        {"ArpRhythmicStart", intMax, {}, {}, 7},
        {"ArpRhythmicStart", intMin, {}, {}, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " " + c.stored.toString() + " pattern " + juce::String(c.pattern));
        if (c.pattern >= 0)
            setState(node, "ArpPatternMode", c.pattern);
        auto meantValue = c.meant;
        auto otherValue = c.other;
        if (meantValue.isVoid())
        {
            setState(node, c.key, 0);
            e.run(node, {}, 512);
            const std::int64_t length = node.getRhythm().size();
            const auto remainder =
                (static_cast<std::int64_t>(static_cast<int>(c.stored)) % length + length) % length;
            meantValue = static_cast<int>(remainder);
            otherValue = static_cast<int>((remainder + 1) % length);
        }
        setState(node, c.key, otherValue);
        e.run(node, {}, 512);
        const auto other = rhythmLengths(node.getRhythm());
        setState(node, c.key, meantValue);
        e.run(node, {}, 512);
        const auto meant = rhythmLengths(node.getRhythm());
        setState(node, c.key, c.stored);
        e.run(node, {}, 512);
        const auto& rhythm = node.getRhythm();
        EXPECT_EQ(rhythmLengths(rhythm), meant) << "read as " << meantValue.toString();
        EXPECT_NE(other, meant) << "the setting changes the rhythm";
        ASSERT_GT(rhythm.size(), 0);
        for (int i = 0; i < rhythm.size(); ++i)
        {
            EXPECT_GE(rhythm.stepLength(i), 1);
            EXPECT_LE(rhythm.stepLength(i), QXVArpRhythm::longestStep);
        }
        setState(node, c.key, meantValue);
    }
}

// Out-of-range orders are limited to the first and last; step offsets at the
// ends of the stored integer's range start the pattern at the entry their
// remainder names, as 64-bit arithmetic gives it. The arpeggio keeps playing
// held notes only, and every note ends once.
TEST(MidiManipulatorNode, OutOfRangeArpeggioStateStillPlaysTheHeldNotes)
{
    const std::vector<int> held{60, 62, 64, 65};
    const struct
    {
        const char* key;
        juce::var stored;
        int order;         // the order the node uses
        std::int64_t step; // the step offset it uses
    } cases[] = {
        {"ArpStepPattern", 40, 18, 0},        {"ArpStepPattern", -5, 0, 0},
        {"ArpStepPattern", notANumber, 0, 0}, {"ArpStepOffset", intMax, 0, intMax},
        {"ArpStepOffset", intMin, 0, intMin}, {"ArpStepOffset", -1, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " " + c.stored.toString());
        ManipulatorEngine e;
        auto& node = e.prepared(0, 48000.0, 512);
        setState(node, "ArpActive", true);
        setState(node, c.key, c.stored);
        std::vector<std::array<int, 4>> keys;
        for (int note : held)
            keys.push_back({0, 0x90, note, 100});
        PairChecker pairs;
        std::vector<int> played;
        for (int block = 0; block < 120; ++block)
        {
            const auto out = e.run(node, block == 0 ? keys : std::vector<std::array<int, 4>>{}, 512);
            pairs.take(out);
            for (const auto& o : out)
                if (isNoteOn(o))
                    played.push_back(o.note);
        }
        const auto& settings = node.getArpeggiator().getSettings();
        EXPECT_EQ(settings.noteOrder, c.order);
        EXPECT_EQ(settings.stepOffset, c.step);
        ASSERT_GE(played.size(), 4u);
        for (int note : played)
            EXPECT_NE(std::find(held.begin(), held.end(), note), held.end()) << note;
        if (c.order == 0) // "Up": the offset's remainder names the first entry
        {
            const auto first = static_cast<size_t>((c.step % 4 + 4) % 4);
            EXPECT_EQ(played.front(), held[first]);
        }
        std::vector<std::array<int, 4>> releases;
        for (int note : held)
            releases.push_back({0, 0x80, note, 0});
        pairs.take(e.run(node, releases, 512));
        for (int block = 0; block < 40; ++block)
            pairs.take(e.run(node, {}, 512));
        EXPECT_EQ(pairs.faults, 0);
        EXPECT_TRUE(pairs.sounding.empty());
    }
}

// The chord slots read from the state's "CHORD_GEN_SETTINGS": out-of-range
// types and voicings are limited, children beyond the seven degrees (a
// "CHORD_7", a thousand more, repeated names) are ignored, and the node
// plays the chords it read.
TEST(MidiManipulatorNode, ChordSettingsInTheStateAreLimitedAndExtraChildrenIgnored)
{
    ManipulatorEngine e;
    auto& node = e.prepared(0, 48000.0, 512);
    setState(node, "ChordActive", true);
    auto settings = node.nodeState.getOrCreateChildWithName("CHORD_GEN_SETTINGS", nullptr);
    settings.removeAllChildren(nullptr);
    const struct
    {
        juce::var chordType, voicingType;
        int type, voicing;
    } slots[] = {
        {99, -3, 17, 0},   {-4, 12, 0, 9},           {3, 1, 3, 1}, {notANumber, notANumber, 0, 0},
        {"junk", 2, 0, 2}, {1.0e12, -1.0e12, 17, 0}, {5, 7, 5, 7},
    };
    for (int i = 0; i < 7; ++i)
    {
        juce::ValueTree chord("CHORD_" + juce::String(i));
        chord.setProperty("CHORD_TYPE", slots[i].chordType, nullptr);
        chord.setProperty("VOICING_TYPE", slots[i].voicingType, nullptr);
        settings.appendChild(chord, nullptr);
    }
    for (int i = 7; i < 1000; ++i)
    {
        juce::ValueTree extra("CHORD_" + juce::String(i % 9)); // CHORD_7, CHORD_8 and repeats
        extra.setProperty("CHORD_TYPE", 4, nullptr);
        extra.setProperty("VOICING_TYPE", 5, nullptr);
        settings.appendChild(extra, nullptr);
    }
    node.applyStateTree(false);
    const auto& read = node.getChordGenerator().getSettings();
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(read.chords[static_cast<size_t>(i)].chordType, slots[i].type) << "degree " << i;
        EXPECT_EQ(read.chords[static_cast<size_t>(i)].voicingType, slots[i].voicing) << "degree " << i;
    }

    // Every degree's chord plays in range and ends once.
    PairChecker pairs;
    int ons = 0;
    for (int note : {48, 50, 52, 53, 55, 57, 59, 120, 127, 0})
    {
        auto out = e.run(node, {{0, 0x90, note, 100}}, 512);
        out = [&]
        {
            auto more = e.run(node, {{0, 0x80, note, 0}}, 512);
            out.insert(out.end(), more.begin(), more.end());
            return out;
        }();
        for (const auto& o : out)
        {
            ons += isNoteOn(o) ? 1 : 0;
            EXPECT_TRUE(o.note >= 0 && o.note <= 127);
        }
        pairs.take(out);
    }
    for (int block = 0; block < 4; ++block)
        pairs.take(e.run(node, {}, 512));
    EXPECT_GT(ons, 20);
    EXPECT_EQ(pairs.faults, 0);
    EXPECT_TRUE(pairs.sounding.empty());
}
