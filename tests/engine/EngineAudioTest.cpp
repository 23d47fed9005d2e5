// The constructed engine at work: host MIDI through the MIDI path into the
// synth, the synth's signal through the bypassed rack and the output stage,
// the preview beside them, the plug-in input only into the followers and the
// shifters, and the audio thread free of allocations.

#include "engine/EngineTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyOutputNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessaly::test;
using namespace tessaly::test::engine;

namespace
{
// The host, the generated sines and the tone measurements share this rate. If they differed, a
// measurement at 1000 Hz would look beside the tone that was rendered.
constexpr double rate = 48000.0;

struct PreparedEngine
{
    // A test that renders blocks longer than `blockSize` has to pass the longest one as
    // `maxBlockSize`, as the varying-block test does with 1024.
    explicit PreparedEngine(int blockSize = 512, int maxBlockSize = 0)
        : host(processor, rate, blockSize, maxBlockSize)
    {
        // Work queued on the message loop during construction gets time to run before the host
        // prepares the processor.
        runMessageLoopFor(20);
        host.prepare();
    }

    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    // The cast result is dereferenced at once, so module 52 has to be a QXVTessalyNode; the same
    // holds for module 173 and the preview type below.
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(graph().getNode(52)); }
    QXVAudioPreviewNode& preview() { return *dynamic_cast<QXVAudioPreviewNode*>(graph().getNode(173)); }

    // Declared before `host`, which is built from a reference to it: members are constructed in
    // this order and destroyed in reverse, so the processor outlives its host.
    TessalyAudioProcessor processor;
    HostSimulator host;
};

// Every MIDI path from `from` that ends in `to`.
void midiPaths(const std::set<Link>& links, int from, int to, std::vector<int>& path,
               std::vector<std::vector<int>>& found)
{
    // `path` is one shared stack for the whole depth-first search, while `found` receives copies
    // of it. No visited nodes are remembered, so the recursion ends only if the MIDI links
    // reachable from `from` have no cycle.
    path.push_back(from);
    if (from == to)
        found.push_back(path);
    else
        for (const auto& [s, sc, d, dc] : links)
            if (s == from && sc == midi)
                midiPaths(links, d, to, path, found);
    // Takes this node off again so that the caller's next link continues from the same prefix.
    path.pop_back();
}

juce::AudioBuffer<float> sineBuffer(double frequency, float amplitude, int length)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int i = 0; i < length; ++i)
    {
        // The phase is computed in double from the sample index and starts at 0, so no rounding
        // error builds up over long buffers. 500 Hz gives a period of 96 samples.
        const auto value =
            amplitude *
            static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * i / rate));
        audio.setSample(0, i, value);
        audio.setSample(1, i, value);
    }
    return audio;
}
} // namespace

TEST(EngineMidiPath, HostMidiReachesTheSynthOnlyThroughKeyboardLiftAndManipulator)
{
    PreparedEngine e;
    std::vector<int> path;
    std::vector<std::vector<int>> found;
    // Searching the links for all routes, rather than checking one expected route, also catches an
    // extra connection that would let notes bypass the manipulator.
    midiPaths(linksOf(e.graph().getConnections()), 2, 52, path, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (std::vector<int>{2, 50, 49, 51, 52}));

    // With host blocks of 512 the three notes fall into different blocks: 100 in the first, 700 at
    // offset 188 of the second, 1500 at offset 476 of the third.
    const std::vector<MidiEventAt> events{MidiEventAt::noteOn(100, 60), MidiEventAt::noteOn(700, 64, 90),
                                          MidiEventAt::noteOn(1500, 67, 80)};
    const auto capture = e.host.run(2048, {}, events);
    const juce::int64 graphBlock = e.graph().getPrepareSettings().blockSize;

    // The keyboard state first tells the synth where pitch bend and mod wheel stand.
    ASSERT_EQ(e.synth().getNumReceivedMidi(), 5);
    // Raw MIDI on channel 1: pitch bend with data bytes 0x00, 0x40 is 0x40 * 128 = 8192, the
    // centre, and controller 1 (mod wheel) is at 0.
    const int controllerBytes[2][3] = {{0xe0, 0x00, 0x40}, {0xb0, 0x01, 0x00}};
    for (int i = 0; i < 2; ++i)
    {
        const auto received = e.synth().getReceivedMidi(i);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(received.bytes[b], controllerBytes[i][b]) << i;
        EXPECT_EQ(received.samplePosition, 0) << i;
    }
    for (int i = 0; i < 3; ++i)
    {
        const auto received = e.synth().getReceivedMidi(i + 2);
        const auto& sent = events[static_cast<size_t>(i)];
        EXPECT_EQ(received.bytes[0], sent.data[0]);
        EXPECT_EQ(received.bytes[1], sent.data[1]);
        EXPECT_EQ(received.bytes[2], sent.data[2]);
        // The graph runs the host block in sub-blocks of its own size.
        EXPECT_EQ(received.samplePosition, (sent.position % 512) % graphBlock) << i;
    }
    // No note-off was sent, so all three notes are still held.
    EXPECT_EQ(e.synth().getNumHeldNotes(), 3);

    // The manipulator's output goes back to the host unchanged: the keyboard
    // state's two controllers at the start, then the notes.
    ASSERT_EQ(capture.midi.size(), 5u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(capture.midi[i].position, 0);
        EXPECT_EQ(capture.midi[i].data[0], controllerBytes[i][0]);
    }
    // Captured positions count from the start of the run, not within a block: the note sent at 700
    // comes back at 700, although the synth saw it relative to its sub-block.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(capture.midi[i + 2].position, events[i].position);
}

TEST(EngineAudioPath, TheSynthsSignalPassesTheBypassedRackAndTheOutputStageUnchanged)
{
    PreparedEngine e;
    e.synth().setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 1000.0f);
    const auto capture = e.host.run(48000);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // The first 4800 samples (0.1 s) are left out, so a start-up transient does not count. The
        // tone amplitude shows the level is kept, and the peak below shows that nothing else is
        // added on top.
        EXPECT_NEAR(measure::toneAmplitude(capture[ch], 4800, 48000, 1000.0, rate), 0.25, 1.0e-4) << ch;
        EXPECT_NEAR(measure::peak(capture[ch], 4800), 0.25f, 1.0e-3f);
    }
    EXPECT_NEAR(e.graph().getNode(172)->getAmplitude("OUTPUT_AMP_LEFT"), 0.25f, 1.0e-3f);

    // The chain it took: 52, 53, each slot's input send straight to its output send, 171, 172.
    const auto links = linksOf(e.graph().getConnections());
    std::vector<int> chain{52, 53};
    for (int k = 0; k < 9; ++k)
    {
        // Slots are 13 modules apart: slot 0 gives 54 and 66, slot 8 gives 158 and 170, after
        // which 171 follows.
        chain.push_back(54 + 13 * k);
        chain.push_back(66 + 13 * k);
    }
    chain.push_back(171);
    chain.push_back(172);
    chain.push_back(174);
    // Left must go to left and right to right at every step, so a missing link or a swapped pair
    // fails with the two module numbers.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(links.count({chain[i], c, chain[i + 1], c}), 1u) << chain[i] << " -> " << chain[i + 1];
}

TEST(EngineAudioPath, TheOutputGainActsOnTheSynthButNotOnThePreview)
{
    PreparedEngine e;
    // +1 dB on the output stage (the top of the row's present range).
    e.processor.getParameterManager()->getParameter(1207)->setPlainValue(1.0f);
    e.synth().setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 1000.0f);
    // The preview plays at 500 Hz and the synth at 1000 Hz so that both levels can be read from
    // one mix. Its 48000 samples outlast the 24000 rendered, so it sounds through the whole
    // measurement.
    e.preview().play(sineBuffer(500.0, 0.5f, 48000), "preview-uuid",
                     QXVAudioPreviewNode::ContentKind::sample);
    const auto capture = e.host.run(24000);

    // +1 dB lifts 0.25 to about 0.281, while the preview's 0.5 at -6 dB gives about 0.251. Had the
    // gain reached the preview too, it would read about 0.281 and miss the tolerance.
    const double synthExpected = 0.25 * std::pow(10.0, 1.0 / 20.0);
    const double previewExpected = 0.5 * std::pow(10.0, -6.0 / 20.0); // the preview level, -6 dB
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR(measure::toneAmplitude(capture[ch], 4800, 24000, 1000.0, rate), synthExpected, 1.0e-3)
            << ch;
        EXPECT_NEAR(measure::toneAmplitude(capture[ch], 4800, 24000, 500.0, rate), previewExpected, 1.0e-3)
            << ch;
    }
    EXPECT_NEAR(e.graph().getNode(173)->getAmplitude("PREVIEW_SOUNDS_LEFT"), previewExpected, 1.0e-3);
    // The content kind picks the meter: a sample moves the sounds meter and leaves the presets
    // meter at exactly 0.
    EXPECT_EQ(e.graph().getNode(173)->getAmplitude("PREVIEW_PRESETS_LEFT"), 0.0f);
}

TEST(EngineAudioPath, ThePluginInputReachesOnlyTheFollowersAndTheShifterSidechains)
{
    PreparedEngine e;
    // Pairs of destination module and input channel fed by module 1, the plug-in input.
    std::set<std::pair<int, int>> fed;
    for (const auto& [s, sc, d, dc] : linksOf(e.graph().getConnections()))
        if (s == 1)
            fed.insert({d, dc});
    std::set<std::pair<int, int>> expected;
    // The followers are modules 11, 15 and so on up to 43, fed on inputs 0 and 1. The shifters, 64
    // to 168 in steps of 13, take the signal on inputs 2 and 3, apart from their main pair.
    for (int s = 1; s <= 9; ++s)
        expected.insert({{4 * s + 7, 0}, {4 * s + 7, 1}});
    for (int k = 0; k < 9; ++k)
        expected.insert({{64 + 13 * k, 2}, {64 + 13 * k, 3}});
    EXPECT_EQ(fed, expected);

    // The channel shifts the phase, so the two inputs differ and neither is silent.
    e.host.input = [](int channel, juce::int64 position)
    { return 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(position + channel))); };
    const auto capture = e.host.run(4800);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ(measure::peak(capture[ch]), 0.0f) << "the input does not reach the output";
}

TEST(EngineAudioPath, TheDirectPairReachesTheOutputOnlyWhileASourceSendsThere)
{
    PreparedEngine e;
    auto* synth = e.graph().getNode(52);
    // The last argument sends the test signal to the direct pair instead of the main one, hence
    // the exact silence expected while no source is switched to it.
    e.synth().setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 1000.0f, true);
    const auto off = e.host.run(9600);
    EXPECT_EQ(measure::peak(off[0]), 0.0f) << "no direct out switched on";

    EXPECT_FALSE(e.synth().isAnyDirectOutActive());
    synth->nodeState.setProperty("SamplerDirectOutActive", true, nullptr);
    EXPECT_TRUE(e.synth().isAnyDirectOutActive());
    const auto on = e.host.run(9600);
    // Measured from sample 0 with no settling time, so the direct pair has to be open from the
    // start of this run.
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_NEAR(measure::toneAmplitude(on[ch], 0, 9600, 1000.0, rate), 0.25, 1.0e-3) << ch;
}

//==============================================================================
TEST(EngineAudioThread, PreparedEngineRendersFixedAndVaryingBlocksWithoutAllocating)
{
    // The maximum is 1024 because the size list below exceeds the usual 512.
    PreparedEngine e(512, 1024);
    e.synth().setTestSignal(QXVTessalyNode::TestSignal::sineWhileNoteOn, 0.2f, 440.0f);
    e.host.input = [](int, juce::int64 position) { return 0.1f * static_cast<float>(position % 7); };
    // Runs before counting starts, so that one-time allocations of the first blocks are not held
    // against the steady state.
    e.host.run(4096); // every node prepared and running

    std::size_t allocations = 0;
    {
        const ScopedAllocationCount counter;
        const int sizes[] = {512, 512, 1, 37, 256, 1024, 511, 700, 64, 512};
        for (int b = 0; b < 200; ++b)
        {
            // The sizes repeat every ten blocks. With n = 1 all three events land on sample 0, the
            // tightest case for their positions.
            const int n = sizes[b % 10];
            auto& midi = e.host.midi();
            midi.clear();
            midi.addEvent(juce::MidiMessage::noteOn(1, 48 + b % 24, 0.7f), 0);
            // Releases the pitch started 12 blocks earlier: block 0 starts 48 and block 12 stops
            // it while starting 60. Notes therefore overlap throughout.
            midi.addEvent(juce::MidiMessage::noteOff(1, 48 + (b + 12) % 24), n / 2);
            midi.addEvent(juce::MidiMessage::pitchWheel(1, 8192 + b), n - 1);
            e.host.runBlock(n);
        }
        // Read while the counter still exists; the expectations stay outside its scope so that
        // they cannot add to the count.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    // 200 blocks carry 600 events. This shows the synth was really at work, since an idle engine
    // would pass the allocation check for nothing.
    EXPECT_GT(e.synth().getNumReceivedMidi(), 500);
}

TEST(EngineAudioThread, APreviewFinishingInsideABlockAllocatesNothingAndTellsTheMessageThread)
{
    PreparedEngine e;
    struct Finished : QXVMessageListener
    {
        explicit Finished(QXVProcessorInterface* p) : QXVMessageListener(p)
        {
            listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK);
            listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_FINISHED);
        }
        void handleMessage(const QXVMessage* message) override
        {
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
            // Keeps a copy, so the checks do not depend on the message living on after this call.
            received.push_back(*message);
        }
        std::vector<QXVMessage> received;
    } listener(&e.processor);

    auto& analytics = *e.processor.getAnalyticsManager();
    e.preview().play(sineBuffer(500.0, 0.5f, 1000), "uuid-1", QXVAudioPreviewNode::ContentKind::wavetable);
    // The preview starts at the next block.
    e.host.runBlock(256);
    EXPECT_TRUE(analytics.isAudioPreviewing());
    // The test itself runs on the message thread, so nothing is delivered until it dispatches.
    ASSERT_TRUE(dispatchUntil([&] { return listener.received.size() == 1; }, 2000));
    EXPECT_EQ(listener.received[0].name, QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK);
    EXPECT_EQ(listener.received[0].value1.toString(), "uuid-1");

    std::size_t allocations = 0;
    // Of the 1000 preview samples 256 are already played. The remaining 744 end 232 samples into
    // the second of these four blocks, so the finish falls inside a block. The counter is created
    // within the thread, which leaves the cost of starting the thread out.
    std::thread audio(
        [&]
        {
            const ScopedAllocationCount counter;
            for (int b = 0; b < 4; ++b)
                e.host.runBlock(512);
            allocations = counter.count();
        });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    // Checked before any dispatching: the playing state has to change on the audio thread already,
    // while the message about it arrives later.
    EXPECT_FALSE(e.preview().isPlaying());
    EXPECT_FALSE(analytics.isAudioPreviewing());

    ASSERT_TRUE(dispatchUntil([&] { return listener.received.size() == 2; }, 2000));
    EXPECT_EQ(listener.received[1].name, QXVMessageNames::AUDIO_PREVIEW_NODE_FINISHED);
    // The session property follows on the message thread.
    ASSERT_TRUE(dispatchUntil(
        [&] { return !analytics.getSessionProperties().value("audio_previewing", true); }, 2000));
}

TEST(EngineAudioThread, AStopMessageEndsThePreviewAndReportsItsEnd)
{
    PreparedEngine e;
    // One second of audio, far more than is rendered before the stop, so the preview cannot have
    // ended by itself.
    e.preview().play(sineBuffer(500.0, 0.5f, 48000), "uuid-2", QXVAudioPreviewNode::ContentKind::preset);
    e.host.run(1024);
    EXPECT_GT(e.graph().getNode(173)->getAmplitude("PREVIEW_PRESETS_LEFT"), 0.1f);
    e.processor.getMessageManager()->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {});
    // No block is rendered while waiting, so it is the handled message that ends the playing
    // state; the fade-out still needs the blocks below.
    ASSERT_TRUE(dispatchUntil([&] { return !e.preview().isPlaying(); }, 2000));
    // 50 ms at 48 kHz are 2400 samples, so the next block must be exactly silent.
    e.host.run(2400); // the 50 ms fade-out
    const auto after = e.host.run(1024);
    EXPECT_EQ(measure::peak(after[0]), 0.0f);
}

TEST(EngineIdle, TheSilentSynthRestsUntilMidiOrItsSignalWakesIt)
{
    PreparedEngine e;
    e.synth().setTestSignal(QXVTessalyNode::TestSignal::sineWhileNoteOn, 0.25f, 1000.0f);
    // The first block carries the keyboard state's pitch bend and mod wheel; after it, no note and no
    // MIDI: the synth is never called.
    e.host.run(512);
    // The block count stands for whether the synth was called, so rest is proved by a count that
    // stays the same.
    const int first = e.synth().getNumBlocks();
    EXPECT_LE(first, 1);
    e.host.run(4800);
    EXPECT_EQ(e.synth().getNumBlocks(), first) << "no note, no MIDI: never called";

    // Event positions follow the host's running clock, so the note is placed at the current
    // position to fall on the first sample of this run.
    const auto playing = e.host.run(9600, {}, {MidiEventAt::noteOn(e.host.getPosition(), 60)});
    EXPECT_GT(e.synth().getNumBlocks(), 0);
    EXPECT_NEAR(measure::toneAmplitude(playing[0], 4800, 9600, 1000.0, rate), 0.25, 1.0e-3);

    // The note ends; the output stage's meter falls to 0 and the chain rests again.
    auto& midi = e.host.midi();
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    e.host.runBlock(512);
    const auto after = e.host.run(9600);
    // The first 4800 samples after the release block are left for the sound to die away; from
    // there on the output must be exactly 0.
    EXPECT_EQ(measure::peak(after[0], 4800), 0.0f);
    EXPECT_EQ(e.graph().getNode(172)->getAmplitude("OUTPUT_AMP_LEFT"), 0.0f);
    // Taken once the meter has reached 0, so another 4800 samples without a call show that the
    // synth went back to rest after playing.
    const auto blocks = e.synth().getNumBlocks();
    e.host.run(4800);
    EXPECT_EQ(e.synth().getNumBlocks(), blocks);
}
