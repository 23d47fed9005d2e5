// The voices' note path on the audio thread: thousands of random note-ons and
// offs over the 40 pool voices, with voice-limit changes and mono and legato
// switches between bursts, in blocks of fixed and random length. Nothing may
// allocate, and no source may hear of the display voice.

#include "engine/EngineTestSupport.h"

#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tessaly::test;

namespace
{
// Counts the voice indices that the wrapped callbacks of the watched nodes receive, and how many
// of them are the display voice's. Relaxed order is enough: the two totals stand alone and are
// read after the last block.
struct DisplayVoiceWatch
{
    std::atomic<int> calls{0};
    std::atomic<int> displayVoiceCalls{0};

    void seen(int voice) noexcept
    {
        calls.fetch_add(1, std::memory_order_relaxed);
        if (voice == QXVTessalySynthVoice::displayVoiceIndex)
            displayVoiceCalls.fetch_add(1, std::memory_order_relaxed);
    }
};

// Every per-voice callback of the node, the node's own ones kept behind a watch.
void watchCallbacks(QXVProcessorNodeBase& node, DisplayVoiceWatch& watch)
{
    auto& mods = *node.voicedModsHandler;
    // The old callback is copied out before the member is replaced and then held by value in the
    // wrapper, so the node keeps its own behaviour and the wrapper does not call itself. The four
    // below work the same way.
    auto noteOn = mods.onNoteStarted;
    mods.onNoteStarted = [&watch, noteOn](int v, const juce::MPENote& n, const QXVVoiceNoteOnState& s)
    {
        watch.seen(v);
        if (noteOn)
            noteOn(v, n, s);
    };
    auto noteOff = mods.onNoteReleased;
    mods.onNoteReleased = [&watch, noteOff](int v, const juce::MPENote& n)
    {
        watch.seen(v);
        if (noteOff)
            noteOff(v, n);
    };
    auto cleared = mods.onVoiceStopped;
    mods.onVoiceStopped = [&watch, cleared](int v, const juce::MPENote& n)
    {
        watch.seen(v);
        if (cleared)
            cleared(v, n);
    };
    auto advance = mods.onAdvanceVoice;
    mods.onAdvanceVoice = [&watch, advance](int v, const QXVNoteLevelModulationInfo& info)
    {
        watch.seen(v);
        if (advance)
            advance(v, info);
    };
    auto transfer = mods.onCopyVoiceState;
    mods.onCopyVoiceState = [&watch, transfer](int from, int to)
    {
        // A copy names two voices, so it adds 2 to calls, and either end could be the display
        // voice.
        watch.seen(from);
        watch.seen(to);
        if (transfer)
            transfer(from, to);
    };
}
} // namespace

TEST(VoiceAudioThread, RandomNotesLimitsAndPlayModesAllocateNothing)
{
    runMessageLoopFor(20);
    TessalyAudioProcessor processor;
    auto* graph = processor.getGraph();
    DisplayVoiceWatch watch;
    for (int module = 3; module <= 49; ++module)
    {
        auto* source = graph->getNode(module);
        source->prepareToPlay(48000.0, 4096);
        watchCallbacks(*source, watch);
    }
    auto& synth = *dynamic_cast<QXVTessalyNode*>(graph->getNode(52));
    synth.prepareToPlay(48000.0, 4096);

    // A fixed seed, so a failing sequence of events and block lengths comes back on the next run.
    juce::Random random(20261219);
    juce::AudioBuffer<float> buffer(synth.getTotalNumOutputChannels(), 4096);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    const struct
    {
        int maxVoices;
        bool legato;
    } modes[] = {{8, false}, {1, false},  {1, true}, {32, true},
                 {2, false}, {40, false}, {0, true}, {16, false}};

    int notes = 0;
    std::size_t allocations = 0;
    // notes counts offs as well as ons and is tested once a burst, so the run can end up to 183
    // events past 10000 (8 blocks of at most 23 events each).
    for (int burst = 0; notes < 10000; ++burst)
    {
        // Settings change on the message thread, between blocks.
        const auto& mode = modes[burst % std::size(modes)];
        // Eight modes against a period of 3 pair each mode with both values of
        // LimitToOneVoicePerNote within 24 bursts. SmartOscAlwaysMono follows the burst's parity,
        // so a given mode meets just one value of it.
        synth.nodeState.setProperty("MaxNumVoices", mode.maxVoices, nullptr);
        synth.nodeState.setProperty("LegatoModeActive", mode.legato, nullptr);
        synth.nodeState.setProperty("LimitToOneVoicePerNote", burst % 3 == 0, nullptr);
        synth.nodeState.setProperty("SmartOscAlwaysMono", burst % 2 == 0, nullptr);

        for (int block = 0; block < 8; ++block)
        {
            const int length = burst % 2 == 0 ? 512 : 1 + random.nextInt(4096);
            midi.clear();
            const int events = random.nextInt(24);
            for (int e = 0; e < events; ++e, ++notes)
            {
                const int channel = 2 + random.nextInt(14);
                const int note = 36 + random.nextInt(48);
                const int at = random.nextInt(length);
                midi.addEvent(random.nextBool() ? juce::MidiMessage::noteOn(channel, note, 0.8f)
                                                : juce::MidiMessage::noteOff(channel, note),
                              at);
            }
            // The last argument keeps the memory of the 4096-sample buffer, so a shorter block
            // changes only the length.
            buffer.setSize(buffer.getNumChannels(), length, false, false, true);
            // Counting starts after the events are made and is read right after processBlock, so
            // the test's own work stays out of the sum.
            const ScopedAllocationCount count;
            synth.processBlock(buffer, midi);
            allocations += count.count();
        }
    }
    EXPECT_EQ(allocations, 0u);
    // Shows that the callbacks really ran: a display count of 0 would mean nothing if the wrappers
    // were never called.
    EXPECT_GT(watch.calls.load(), 10000);
    EXPECT_EQ(watch.displayVoiceCalls.load(), 0);
}
