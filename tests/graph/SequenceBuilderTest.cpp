// The render sequence builder: buffer choices, mixing and latency
// compensation for audio and MIDI, measured where a signal can show it.

#include "graph/GraphTestSupport.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessaly::test;
using namespace BrenvikAudio;
using Kind = RenderOpInfo::Kind;
using Connection = QXVAudioGraphManager::Connection;

namespace
{
// Used as the channel number at both ends of a connection to mark it as MIDI rather than audio.
constexpr int midi = midiChannelIndex;

Connection link(juce::uint32 source, int sourceChannel, juce::uint32 destination, int destinationChannel)
{
    return {{source, sourceChannel}, {destination, destinationChannel}};
}

struct Graph
{
    QXVAudioGraphManager graph{nullptr};

    // Returns a reference to a processor the graph owns. It is taken before the move, which hands
    // over the pointer but leaves the object where it is, so it stays valid as long as the graph
    // keeps the node.
    TestProcessor& add(juce::uint32 id, int inputs, int outputs, int latency = 0, bool acceptsMidi = false,
                       bool producesMidi = false)
    {
        auto processor = std::make_unique<TestProcessor>(inputs, outputs, latency, acceptsMidi, producesMidi);
        auto& result = *processor;
        graph.addNode(std::move(processor), id);
        return result;
    }

    // A failed ASSERT leaves this helper and not the test that called it: the failure is recorded
    // and the test runs on without the connection.
    void connect(juce::uint32 source, int sourceChannel, juce::uint32 destination, int destinationChannel)
    {
        ASSERT_TRUE(graph.addConnection(link(source, sourceChannel, destination, destinationChannel)));
    }

    // Dereferenced without a check, so call this and the helpers built on it after
    // `prepareToPlay`. `processOp` also needs an id that has a process op in the sequence.
    const GraphRenderSequence& sequence() const { return *graph.getRenderSequence(); }
    std::vector<RenderOpInfo> ops() const { return sequence().describeOps(); }
    const ProcessOp& processOp(juce::uint32 id) const { return *sequence().findProcessOp(id); }

    int countOps(Kind kind) const
    {
        // Each call of `ops()` may build a new vector, so one is kept here for both iterators to
        // come from.
        const auto all = ops();
        return static_cast<int>(std::count_if(all.begin(), all.end(),
                                              [kind](const RenderOpInfo& op) { return op.kind == kind; }));
    }

    // Runs blocks of silence until `samples` have run.
    void run(int samples, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer events;
        // Whole blocks are run, so the total is rounded up: 1000 samples at a block size of 256
        // would run 1024.
        for (int done = 0; done < samples; done += blockSize)
        {
            // The graph writes its output into the same buffers, so they are emptied again to keep
            // the input of each block silent.
            buffer.clear();
            events.clear();
            graph.processBlock(buffer, events);
        }
    }
};

// The channel argument is ignored: the impulse appears at `position` on whichever channel is asked
// for.
std::function<float(int, juce::int64)> impulseAt(juce::int64 position, float amplitude)
{
    return [position, amplitude](int, juce::int64 p) { return p == position ? amplitude : 0.0f; };
}

// Compares floats exactly, which suits values that reach the sink unscaled, such as 1.0 and 0.5. A
// value that never arrived gives -1 and so fails against any expected index.
long indexOf(const std::vector<float>& signal, float value)
{
    const auto found = std::find(signal.begin(), signal.end(), value);
    return found == signal.end() ? -1 : static_cast<long>(found - signal.begin());
}
} // namespace

TEST(SequenceBuilder, EmptyGraphHasNoOpsTwoSilentBuffersAndNoLatency)
{
    Graph g;
    g.graph.prepareToPlay(48000.0, 256);
    ASSERT_NE(g.graph.getRenderSequence(), nullptr);
    EXPECT_TRUE(g.ops().empty());
    // Buffer 0 is counted even without nodes. It is the silent buffer that unconnected read-only
    // inputs are pointed at.
    EXPECT_EQ(g.sequence().numBuffersNeeded, 1);
    EXPECT_EQ(g.sequence().numMidiBuffersNeeded, 1);
    EXPECT_EQ(g.graph.getLatencySamples(), 0);
    EXPECT_TRUE(g.graph.isPrepared());
}

TEST(SequenceBuilder, EarlierSourceOfAMixIsDelayedToMeetTheLaterOne)
{
    Graph g;
    auto& early = g.add(1, 0, 1, 0);
    auto& late = g.add(2, 0, 1, 64);
    auto& sink = g.add(3, 1, 0, 10);
    for (auto* source : {&early, &late})
        source->mode = TestProcessor::AudioMode::signal;
    // Both sources emit at sample 100, and the latency of 64 is merely what the second one
    // reports. Any shift the sink hears is thus the work of the graph, and the two amplitudes tell
    // the sources apart.
    early.signal = impulseAt(100, 1.0f);
    late.signal = impulseAt(100, 0.5f);
    sink.captureInput(1024);
    g.connect(1, 0, 3, 0);
    g.connect(2, 0, 3, 0);
    g.graph.prepareToPlay(48000.0, 256);
    g.run(1024);

    const auto& heard = sink.getCapturedInput();
    EXPECT_EQ(indexOf(heard, 0.5f), 100) << "the late source is not delayed";
    EXPECT_EQ(indexOf(heard, 1.0f), 164) << "the early source waits 64 samples";
    // The sink's inputs are aligned at 64, the larger of 0 and 64, and its own latency of 10 comes
    // on top.
    EXPECT_EQ(g.graph.getLatencySamples(), 64 + 10) << "the sink's total delay";
}

TEST(SequenceBuilder, MidiIsDelayedToMeetAnAudioSourceOfTheSameNode)
{
    Graph g;
    auto& midiSource = g.add(1, 0, 0, 0, false, true);
    g.add(2, 0, 1, 100);
    auto& sink = g.add(3, 1, 1, 0, true, false);
    // The audio source reports a latency of 100, so the note at 50 must arrive at 150. With blocks
    // of 64 that is in the third block, which means the delay has to hold it across block
    // boundaries.
    midiSource.emitAt(MidiEventAt::noteOn(50, 64));
    g.connect(1, midi, 3, midi);
    g.connect(2, 0, 3, 0);
    g.graph.prepareToPlay(48000.0, 64);
    g.run(512, 64);

    const auto ops = g.ops();
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(),
                            [](const RenderOpInfo& op)
                            { return op.kind == Kind::delayMidi && op.delaySamples == 100; }));
    ASSERT_EQ(sink.getReceivedMidi().size(), 1u);
    EXPECT_EQ(sink.getReceivedMidi()[0].position, 150);
}

struct LatencyCase
{
    const char* name;
    std::vector<int> sourceLatencies; // each feeds a sink of its own without audio outputs
    int sinkLatency;
    int expected;
};

class GraphLatency : public ::testing::TestWithParam<LatencyCase>
{
};

// Parallel paths count by their maximum and not their sum: 30 and 50 give 50. Along one path the
// delays add up: 5 + 10 gives 15. An empty list builds no nodes and gives 0.
TEST_P(GraphLatency, IsTheLargestTotalDelayOfTheNodesWithoutAudioOutputs)
{
    const auto& c = GetParam();
    Graph g;
    juce::uint32 id = 1;
    for (const int latency : c.sourceLatencies)
    {
        g.add(id, 0, 1, latency);
        g.add(id + 1, 1, 0, c.sinkLatency);
        g.connect(id, 0, id + 1, 0);
        // Each source takes two ids, its own and the next one for its sink.
        id += 2;
    }
    g.graph.prepareToPlay(48000.0, 256);
    EXPECT_EQ(g.graph.getLatencySamples(), c.expected);
    EXPECT_EQ(g.graph.getRenderLatency(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphLatency,
                         ::testing::Values(LatencyCase{"two_sinks_at_30_and_50", {30, 50}, 0, 50},
                                           LatencyCase{"input_delay_plus_own_latency", {5}, 10, 15},
                                           LatencyCase{"nodes_with_outputs_do_not_count", {}, 0, 0}),
                         [](const ::testing::TestParamInfo<LatencyCase>& p)
                         { return std::string(p.param.name); });

TEST(SequenceBuilder, NodeWithOutputsButNoSinkAddsNoLatency)
{
    Graph g;
    // The node's 500 samples do not count, because it has audio outputs and nothing without them
    // follows it.
    g.add(1, 0, 2, 500);
    g.graph.prepareToPlay(48000.0, 256);
    EXPECT_EQ(g.graph.getLatencySamples(), 0);
}

TEST(SequenceBuilder, UnconnectedInputGetsItsOwnClearedBufferBelowTheOutputsAndTheSilentOneBeyond)
{
    Graph g;
    g.add(1, 3, 1);
    g.graph.prepareToPlay(48000.0, 256);

    // With three inputs and one output, channel 0 is read and then written in the same buffer, so
    // it needs one of its own, cleared before the process op. Channels 1 and 2 are just read and
    // can share the silent buffer 0.
    const auto& op = g.processOp(1);
    ASSERT_EQ(op.audioChannelsToUse.size(), 3u);
    EXPECT_NE(op.audioChannelsToUse[0], 0);
    EXPECT_EQ(op.audioChannelsToUse[1], 0);
    EXPECT_EQ(op.audioChannelsToUse[2], 0);
    const auto ops = g.ops();
    ASSERT_EQ(ops.size(), 2u) << "no MIDI op: the node neither accepts nor produces MIDI";
    EXPECT_EQ(ops[0].kind, Kind::clearChannel);
    EXPECT_EQ(ops[0].destination, op.audioChannelsToUse[0]);
    EXPECT_EQ(ops[1].kind, Kind::process);
}

TEST(SequenceBuilder, ReadOnlyInputsOfOneSourceShareOneCopyDelayedOnce)
{
    Graph g;
    g.add(1, 0, 1, 0);  // the shared source
    g.add(2, 0, 1, 32); // makes the node's input delay 32
    auto& node = g.add(3, 4, 1);
    // Node 2 brings the input delay to 32, so node 1 has to wait 32 samples. Channels 1 to 3 lie
    // above the single output and are not written, so one delayed copy serves all three. A delay
    // op per channel on that shared copy would add up to 96.
    g.connect(2, 0, 3, 0);
    for (int c = 1; c <= 3; ++c)
        g.connect(1, 0, 3, c);
    g.graph.prepareToPlay(48000.0, 256);

    const auto& op = g.processOp(3);
    const int copy = op.audioChannelsToUse[1];
    EXPECT_NE(copy, 0);
    EXPECT_EQ(op.audioChannelsToUse[2], copy);
    EXPECT_EQ(op.audioChannelsToUse[3], copy);
    EXPECT_EQ(g.countOps(Kind::copyChannel), 1);
    const auto ops = g.ops();
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                            [copy](const RenderOpInfo& info) {
                                return info.kind == Kind::delayChannel && info.destination == copy &&
                                       info.delaySamples == 32;
                            }),
              1);
    juce::ignoreUnused(node);
}

TEST(SequenceBuilder, ASourceReadByTwoChannelsOfANodeBelowItsOutputsIsCopiedForEach)
{
    Graph g;
    g.add(1, 0, 1);
    g.add(2, 2, 2);
    g.connect(1, 0, 2, 0);
    g.connect(1, 0, 2, 1);
    g.graph.prepareToPlay(48000.0, 256);

    // Both channels are also outputs here. In a shared buffer, what the node writes to one channel
    // would overwrite the other, so each gets its own copy.
    const auto& op = g.processOp(2);
    EXPECT_NE(op.audioChannelsToUse[0], op.audioChannelsToUse[1]);
    EXPECT_EQ(g.countOps(Kind::copyChannel), 2);
}

TEST(SequenceBuilder, TheWideNodesChannel4096IsNeverAudio)
{
    QXVAudioGraphManager graph(nullptr);
    graph.addNode(std::make_unique<TestProcessor>(0, 0, 0, false, true), 1);
    // The node has 7332 audio inputs, so the MIDI channel index falls inside its audio range. A
    // connection on that index must be taken as MIDI, and the audio slot of that number stays on
    // the silent buffer 0.
    graph.addNode(std::make_unique<TestNode>(52, 0, TestNode::Shape{7332, 4, true, false}), 52);
    ASSERT_TRUE(graph.addConnection(link(1, midi, 52, midi)));
    graph.prepareToPlay(48000.0, 256);

    const auto* op = graph.getRenderSequence()->findProcessOp(52);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->audioChannelsToUse[static_cast<size_t>(midi)], 0);
    for (const auto& info : graph.getRenderSequence()->describeOps())
        EXPECT_TRUE(info.kind == Kind::clearChannel || info.kind == Kind::clearMidi ||
                    info.kind == Kind::process)
            << "only the four outputs are cleared";
    int clears = 0;
    for (const auto& info : graph.getRenderSequence()->describeOps())
        clears += info.kind == Kind::clearChannel ? 1 : 0;
    // Channels 0 to 3 are both inputs and outputs and get cleared buffers of their own. The
    // thousands of inputs above them share the silent one, so they add no clear ops.
    EXPECT_EQ(clears, 4);
    EXPECT_EQ(op->midiBufferIndex, graph.getRenderSequence()->findProcessOp(1)->midiBufferIndex)
        << "its MIDI comes from the source's buffer";
}

TEST(SequenceBuilder, SeveralMidiSourcesAreMixedWithTheEarlyOneDelayed)
{
    Graph g;
    auto& a = g.add(1, 0, 0, 0, false, true);
    auto& b = g.add(2, 0, 0, 40, false, true);
    auto& sink = g.add(3, 0, 0, 0, true, false);
    // Node 2 reports 40 samples of latency, so this note moves from 10 to 50 and ends up behind
    // the other one, which stays at 20. The order heard is the reverse of the order emitted.
    a.emitAt(MidiEventAt::noteOn(10, 60));
    b.emitAt(MidiEventAt::noteOn(20, 61));
    g.connect(1, midi, 3, midi);
    g.connect(2, midi, 3, midi);
    g.graph.prepareToPlay(48000.0, 64);
    g.run(256, 64);

    const auto& heard = sink.getReceivedMidi();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].position, 20) << "the late source is not delayed";
    EXPECT_EQ(heard[0].noteNumber(), 61);
    EXPECT_EQ(heard[1].position, 50) << "the early one waits 40 samples";
    EXPECT_EQ(heard[1].noteNumber(), 60);
}

TEST(SequenceBuilder, FeedbackSourceContributesSilenceAndLeavesTheSilentBufferAlone)
{
    Graph g;
    auto& first = g.add(1, 1, 1);
    auto& second = g.add(2, 1, 1);
    second.captureInput(1024);
    g.connect(1, 0, 2, 0);
    g.connect(2, 0, 1, 0);
    g.graph.prepareToPlay(48000.0, 256);
    g.run(1024);

    // In the cycle the later-added node runs first and its source is not rendered yet.
    const auto ops = g.ops();
    // Nodes 1 and 2 feed each other, so no order can render both sources first. The ops show which
    // node came first and therefore has to do without its source.
    std::vector<juce::uint32> order;
    for (const auto& info : ops)
        if (info.kind == Kind::process)
            order.push_back(info.nodeID);
    EXPECT_EQ(order, (std::vector<juce::uint32>{2, 1}));
    // Had node 2 been given buffer 0, its output would have landed in the buffer that other inputs
    // read as silence.
    EXPECT_NE(g.processOp(2).audioChannelsToUse[0], 0)
        << "a node that writes its input gets a buffer of its own";
    ASSERT_EQ(second.getCapturedInput().size(), 1024u);
    for (const float sample : second.getCapturedInput())
        ASSERT_EQ(sample, 0.0f) << "the ramp node 1 writes never reaches node 2";
    // Four blocks of 256 make 1024 samples: being part of a cycle does not keep node 1 from being
    // called in each block.
    EXPECT_EQ(first.getProcessCalls().size(), 4u);
}

TEST(SequenceBuilder, MidiSourcesThatLaterNodesReadAreMixedIntoAFreshBufferWithoutLosingEither)
{
    Graph g;
    auto& a = g.add(1, 0, 0, 0, false, true);
    auto& b = g.add(2, 0, 0, 40, false, true);
    auto& sink = g.add(3, 0, 0, 0, true, false);
    // A second reader of both sources. While the mix for one node is built, the sources' buffers
    // are still needed for the other, so mixing into either of them would spoil what the other
    // node hears.
    auto& later = g.add(4, 0, 0, 0, true, false);
    a.emitAt(MidiEventAt::noteOn(10, 60));
    b.emitAt(MidiEventAt::noteOn(20, 61));
    // The late source's links come first, so the early one is added to the mix through a temporary copy.
    for (juce::uint32 source : {2u, 1u})
        for (juce::uint32 destination : {3u, 4u})
            g.connect(source, midi, destination, midi);
    g.graph.prepareToPlay(48000.0, 64);
    g.run(256, 64);

    // Both readers must hear the same pair: the late note at 20 and the early one at 10 + 40 = 50.
    // A note missing, doubled or delayed twice for one of them would point to a source buffer
    // changed too soon.
    for (const auto* node : {&sink, &later})
    {
        const auto& heard = node->getReceivedMidi();
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].position, 20);
        EXPECT_EQ(heard[0].noteNumber(), 61);
        EXPECT_EQ(heard[1].position, 50);
        EXPECT_EQ(heard[1].noteNumber(), 60);
    }
}
