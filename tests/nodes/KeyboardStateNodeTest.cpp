/*
 * Drives the node block by block against a fake processor and compares the MIDI left in the buffer
 * with exact bytes and sample positions. The fixture ties two parameters to the node; its run
 * helper fills one shared buffer, lets the node change it in place and copies out the result. Many
 * tests begin with a run whose output they drop, because the first block after a prepare carries
 * both controllers and would blur later comparisons. Resets, parameter moves and on-screen keys
 * show up in the block after the call, so the order of calls and runs is part of each test.
 */
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVRootKeyboardStateNode.h"
#include "nodes/QXVStereoSendNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

// The keyboard-state node: the host's pitch bend and mod wheel set its two
// parameters, the parameters' own moves go on as MIDI once each, and the
// on-screen keyboard plays in without the audio thread waiting for it. Then
// the stereo send node's pass-through.

using tessaly::test::FakeProcessorInterface;
using tessaly::test::ScopedAllocationCount;

namespace
{
struct Event
{
    std::vector<int> bytes;
    int position;
    bool operator==(const Event& other) const { return bytes == other.bytes && position == other.position; }
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages. The
// bytes print in hex and the position in decimal: centredBend gives {e0 0 40 @0}. The switch back
// to decimal matters because the base stays set on the stream.
std::ostream& operator<<(std::ostream& os, const Event& e)
{
    os << "{";
    for (int b : e.bytes)
        os << std::hex << b << " ";
    return os << std::dec << "@" << e.position << "}";
}

juce::MidiMessage raw(int a, int b, int c)
{
    return juce::MidiMessage(a, b, c);
}

// GoogleTest builds a new fixture for each test, so held keys, queued notes and parameter values
// do not carry over from one test to the next.
class KeyboardStateNode : public ::testing::Test
{
protected:
    KeyboardStateNode()
    {
        for (auto* p : {&pitchbend, &modWheel})
            p->attachChangeFlag(&changesPending);
        node.parameterHandler->registerParameter(0, &pitchbend, cache);
        node.parameterHandler->registerParameter(1, &modWheel, cache);
        node.prepareToPlay(48000.0, blockSize);
        // Reserves storage once, so that the few events of a block fit without the buffer growing.
        // BlocksAllocateNothing counts allocations while the node writes into it.
        midi.ensureSize(4096);
    }

    // One block with these events (message, sample position); what leaves the node.
    std::vector<Event> run(std::initializer_list<std::pair<juce::MidiMessage, int>> in = {},
                           int n = blockSize)
    {
        midi.clear();
        for (const auto& [message, position] : in)
            midi.addEvent(message, position);
        // The view shares the fixture's channel memory and only shortens the length, so n must not
        // exceed blockSize.
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), n);
        node.processBlock(view, midi);
        return eventsOf(midi);
    }

    static std::vector<Event> eventsOf(const juce::MidiBuffer& buffer)
    {
        // The iterated events point into the buffer's own storage, which the next run clears, so
        // the bytes are copied out here.
        std::vector<Event> out;
        for (const auto e : buffer)
            out.push_back({std::vector<int>(e.data, e.data + e.numBytes), e.samplePosition});
        return out;
    }

    static constexpr int blockSize = 512;
    FakeProcessorInterface processor;
    std::atomic<bool> changesPending{false};
    QXVParameter pitchbend{&processor, 175, getParameterDefinition(175)};
    QXVParameter modWheel{&processor, 176, getParameterDefinition(176)};
    QXVModulationIdCache cache;
    // Declared after the processor, parameters and cache it is given, so it is built after them
    // and destroyed before them. The audio buffer below asks it for its channel count and has to
    // stay below it.
    QXVRootKeyboardStateNode node{50, &processor};
    juce::AudioBuffer<float> audio{node.getTotalNumInputChannels(), blockSize};
    juce::MidiBuffer midi;
};

// A bend carries its low seven bits first: 0x00 and 0x40 make 0x40 * 128 = 8192, the centre of 0
// to 16383.
const Event centredBend{{0xe0, 0x00, 0x40}, 0};
const Event wheelAtZero{{0xb0, 0x01, 0x00}, 0};
} // namespace

TEST_F(KeyboardStateNode, SendsBothControllersOnceAfterPrepare)
{
    EXPECT_EQ(node.getModuleDisplayName(), "Keyboard");
    // Comparing whole vectors also fixes the order, bend before wheel, and rules out extra events.
    EXPECT_EQ(run(), (std::vector<Event>{centredBend, wheelAtZero}));
    EXPECT_TRUE(run().empty());
    EXPECT_TRUE(run().empty());

    // A second prepare sends them again.
    node.prepareToPlay(48000.0, blockSize);
    EXPECT_EQ(run(), (std::vector<Event>{centredBend, wheelAtZero}));
}

TEST_F(KeyboardStateNode, AutomationIsSentOnceAtTheStartOfTheNextBlock)
{
    run();
    pitchbend.setValue(1.0f);
    EXPECT_EQ(run(), (std::vector<Event>{{{0xe0, 0x7f, 0x7f}, 0}}));
    EXPECT_TRUE(run().empty());

    // Half of 127 is 63.5 and the expected byte is 0x40 = 64, so the value is rounded, not cut off
    // to 63.
    modWheel.setPlainValue(0.5f);
    EXPECT_EQ(run(), (std::vector<Event>{{{0xb0, 0x01, 0x40}, 0}}));
    EXPECT_TRUE(run().empty());
}

TEST_F(KeyboardStateNode, HostControllersSetTheParametersAndPassUnanswered)
{
    run();
    // The expected value is (msb * 128 + lsb) / 16383. The centre therefore reads as about
    // 0.50003, not exactly 0.5.
    const struct
    {
        int lsb, msb;
        float expected;
    } bends[] = {{0x7f, 0x7f, 1.0f}, {0x00, 0x40, 8192.0f / 16383.0f}, {0x00, 0x00, 0.0f}};
    for (const auto& b : bends)
    {
        // The host's event must leave at its own position, 100, with nothing added at 0.
        const auto out = run({{raw(0xe0, b.lsb, b.msb), 100}});
        EXPECT_EQ(out, (std::vector<Event>{{{0xe0, b.lsb, b.msb}, 100}}));
        EXPECT_FLOAT_EQ(pitchbend.getPlainValue(), b.expected);
        // Still gliding towards the new value, the parameter sends nothing back.
        EXPECT_TRUE(run().empty()) << b.lsb << " " << b.msb;
        EXPECT_TRUE(run().empty());
    }

    const auto out = run({{raw(0xb0, 1, 127), 5}});
    EXPECT_EQ(out, (std::vector<Event>{{{0xb0, 1, 127}, 5}}));
    EXPECT_FLOAT_EQ(modWheel.getPlainValue(), 1.0f);
    EXPECT_TRUE(run().empty());
    // Staying quiet after a host controller must not outlast it: a later move of the parameter
    // itself is sent again.
    modWheel.setPlainValue(0.5f);
    EXPECT_EQ(run(), (std::vector<Event>{{{0xb0, 0x01, 0x40}, 0}}));
}

TEST_F(KeyboardStateNode, TheLastOfSeveralBendsStays)
{
    run();
    // The last bend is neither the highest nor the first, so keeping the maximum or the first one
    // would fail. It gives 0x20 * 128 = 4096, about 0.25.
    run({{raw(0xe0, 0, 0x10), 0}, {raw(0xe0, 0, 0x70), 10}, {raw(0xe0, 0, 0x20), 20}});
    EXPECT_FLOAT_EQ(pitchbend.getPlainValue(), (0x20 * 128) / 16383.0f);
    EXPECT_TRUE(run().empty());
}

TEST_F(KeyboardStateNode, OtherChannelsAndControllersAreIgnoredAndPassed)
{
    run();
    pitchbend.setValue(1.0f);
    // Each event misses in one way: 0xe1 and 0xb1 are on channel 2, and 0xb0 is on channel 1 but
    // carries controller 7 instead of 1.
    const auto out = run({{raw(0xe1, 0x00, 0x00), 3}, {raw(0xb1, 1, 100), 4}, {raw(0xb0, 7, 100), 5}});
    EXPECT_FLOAT_EQ(pitchbend.getPlainValue(), 1.0f);
    EXPECT_FLOAT_EQ(modWheel.getPlainValue(), 0.0f);
    // The channel-1 bend is still sent: the others do not count as one.
    EXPECT_EQ(
        out,
        (std::vector<Event>{
            {{0xe0, 0x7f, 0x7f}, 0}, {{0xe1, 0x00, 0x00}, 3}, {{0xb1, 1, 100}, 4}, {{0xb0, 7, 100}, 5}}));
}

TEST_F(KeyboardStateNode, AResetThatIsNoJumpReleasesTheKeysHeldOnChannelOne)
{
    // Key 64 is let go again and key 50 is on channel 2, so only 60 and 67 are left for the reset
    // to release.
    run({{juce::MidiMessage::noteOn(1, 60, 0.5f), 0},
         {juce::MidiMessage::noteOn(1, 64, 0.5f), 1},
         {juce::MidiMessage::noteOn(1, 67, 0.5f), 2},
         {juce::MidiMessage::noteOff(1, 64), 3},
         {juce::MidiMessage::noteOn(2, 50, 0.5f), 4}});

    node.onReset(false);
    // The note-offs come first, then the controllers, sent again so the synth's state is known.
    EXPECT_EQ(run(), (std::vector<Event>{{{0x80, 60, 0}, 0}, {{0x80, 67, 0}, 0}, centredBend, wheelAtZero}));
    EXPECT_TRUE(run().empty());

    // A note that starts in the block of the reset is not ended by it.
    run({{juce::MidiMessage::noteOn(1, 62, 0.5f), 0}});
    node.onReset(false);
    // All four events share position 0, so their order counts: the old key's release, the new
    // note, then the controllers.
    EXPECT_EQ(run({{juce::MidiMessage::noteOn(1, 65, 0.5f), 0}}),
              (std::vector<Event>{{{0x80, 62, 0}, 0}, {{0x90, 65, 64}, 0}, centredBend, wheelAtZero}));
    node.onReset(false);
    EXPECT_EQ(run(), (std::vector<Event>{{{0x80, 65, 0}, 0}, centredBend, wheelAtZero}))
        << "it is held, and the next reset ends it";

    // A position jump leaves the keys alone.
    run({{juce::MidiMessage::noteOn(1, 70, 0.5f), 0}});
    node.onReset(true);
    EXPECT_EQ(run(), (std::vector<Event>{centredBend, wheelAtZero}));
}

TEST_F(KeyboardStateNode, OnScreenKeysArriveInTheNextBlock)
{
    run();
    // Press and release both happen before the block, yet both must arrive. Comparing the key's
    // state from block to block would miss the note.
    node.keyboardState.noteOn(1, 62, 1.0f);
    node.keyboardState.noteOff(1, 62, 0.0f);
    EXPECT_EQ(run(), (std::vector<Event>{{{0x90, 62, 127}, 0}, {{0x80, 62, 0}, 0}}));
    EXPECT_TRUE(run().empty());

    // Notes queued apart in time are spread over the block, the first at 0.
    node.keyboardState.noteOn(1, 40, 1.0f);
    // 30 ms is 1440 samples at 48 kHz, more than the 512 of a block, so the gap has to be
    // squeezed. The sleep's real length varies, hence a range for the second position.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    node.keyboardState.noteOn(1, 41, 1.0f);
    const auto out = run();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].position, 0);
    EXPECT_GT(out[1].position, blockSize / 2);
    EXPECT_LT(out[1].position, blockSize);

    // Keys played on screen are held for a reset's release.
    node.onReset(false);
    const auto released = run();
    EXPECT_NE(std::find(released.begin(), released.end(), Event{{0x80, 40, 0}, 0}), released.end());
    EXPECT_NE(std::find(released.begin(), released.end(), Event{{0x80, 41, 0}, 0}), released.end());
}

namespace
{
// Runs a block on another thread from inside the keyboard state's listener
// call, where the message thread holds the state's lock.
struct BlockWhileLocked : juce::MidiKeyboardState::Listener
{
    std::function<std::vector<Event>()> runBlock;
    std::vector<Event> seen;
    bool finished = false;

    void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override
    {
        // The async policy forces a second thread. Run on this one, the block could enter the
        // re-entrant lock again and the test would prove nothing.
        auto result = std::async(std::launch::async, runBlock);
        finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (finished)
            seen = result.get();
    }
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override {}
};
} // namespace

TEST_F(KeyboardStateNode, TheAudioThreadNeverWaitsForTheKeyboardStateLock)
{
    run();
    BlockWhileLocked probe;
    probe.runBlock = [this] { return run(); };
    node.keyboardState.addListener(&probe);
    node.keyboardState.noteOn(1, 72, 1.0f);
    // The probe is a local, so it has to leave the listener list before the assertion below, which
    // can end the test early.
    node.keyboardState.removeListener(&probe);
    ASSERT_TRUE(probe.finished);
    // The note arrives once: in the block that ran under the lock when it was
    // queued by then, else in the next one.
    auto seen = probe.seen;
    for (const auto& e : run())
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<Event>{{{0x90, 72, 127}, 0}}));
}

TEST_F(KeyboardStateNode, HostNotesReachTheOnScreenKeyboardWithoutAnEcho)
{
    run({{juce::MidiMessage::noteOn(1, 48, 0.5f), 0}, {juce::MidiMessage::noteOn(3, 50, 0.5f), 0}});
    // The block alone leaves the keyboard state untouched; deliverSeenNotes carries the notes
    // over, from other channels too.
    EXPECT_FALSE(node.keyboardState.isNoteOn(1, 48));
    node.deliverSeenNotes();
    EXPECT_TRUE(node.keyboardState.isNoteOn(1, 48));
    EXPECT_TRUE(node.keyboardState.isNoteOn(3, 50));
    EXPECT_TRUE(run().empty()); // nothing came back as an on-screen note

    run({{juce::MidiMessage::noteOff(1, 48), 0}});
    node.deliverSeenNotes();
    EXPECT_FALSE(node.keyboardState.isNoteOn(1, 48));
    EXPECT_TRUE(run().empty());
}

TEST_F(KeyboardStateNode, BlocksAllocateNothing)
{
    run();
    for (int n : {1, 64, 512})
    {
        // A different value each round (1/1024, 1/16, 1/2) gives every first block a bend to send.
        pitchbend.setValue(static_cast<float>(n) / 1024.0f);
        node.keyboardState.noteOn(1, 60, 1.0f);
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 61, 0.5f), 0);
        midi.addEvent(raw(0xb0, 1, n % 128), 0);
        juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), audio.getNumChannels(), n);
        {
            // Only the node's calls fall in the counted scope; queueing the key and filling the
            // buffer stay outside. The buffer is not cleared between the blocks, so the second
            // takes in the first one's output and adds the reset's releases.
            const ScopedAllocationCount count;
            node.processBlock(view, midi);
            node.onReset(false);
            node.processBlock(view, midi);
            EXPECT_EQ(count.count(), 0u) << n;
        }
        node.keyboardState.noteOff(1, 60, 0.0f);
    }
}

//==============================================================================
TEST(StereoSendNode, PassesAudioBitExactAcrossTransportStopAndStart)
{
    FakeProcessorInterface processor;
    QXVStereoSendNode node(54, &processor);
    EXPECT_EQ(node.getTotalNumInputChannels(), 2);
    EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(node.parameterHandler->getNumRows(), 0);
    for (const char* key : {"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
    {
        EXPECT_TRUE(node.hasAmplitudeKey(key)) << key;
        EXPECT_EQ(node.getAmplitude(key), 0.0f) << key;
    }
    node.prepareToPlay(44100.0, 256);

    juce::Random random(17);
    juce::AudioBuffer<float> buffer(2, 256), expected(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Blocks 3 and 4 run stopped and block 5 starts again, so a fade at either change would
        // show as a difference.
        if (block == 3)
            node.setTransportPlaying(0);
        if (block == 5)
            node.setTransportPlaying(1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
        // The node works in place, so the copy must be taken before the call.
        expected.makeCopyOf(buffer);
        node.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(buffer.getReadPointer(c), expected.getReadPointer(c), 256 * sizeof(float)),
                      0)
                << "block " << block << " channel " << c;
    }
}
