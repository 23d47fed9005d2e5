// The graph's node table and connections, and which edits rebuild the render
// sequence when and on which thread.

#include "graph/GraphTestSupport.h"
#include "support/MessageLoop.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;
using Connection = QXVAudioGraphManager::Connection;

namespace
{
constexpr int midi = BrenvikAudio::midiChannelIndex;

// Checks nothing, so the tests can also build connections that the graph must refuse, such as
// link(1, -1, 2, 0).
Connection link(juce::uint32 source, int sourceChannel, juce::uint32 destination, int destinationChannel)
{
    return {{source, sourceChannel}, {destination, destinationChannel}};
}

// Counts the rebuilds and notes the thread of the last one.
class CountingGraph : public QXVAudioGraphManager
{
public:
    CountingGraph() : QXVAudioGraphManager(nullptr) {}

    // Atomic because a rebuild may run on a different thread from the test that reads the count.
    std::atomic<int> rebuilds{0};
    std::thread::id lastRebuildThread;

protected:
    void renderingSequenceRebuilt() override
    {
        // Stored before the atomic increment, so a thread that sees the new count also sees the id
        // that belongs to it.
        lastRebuildThread = std::this_thread::get_id();
        ++rebuilds;
        // The base version still runs, so the graph under test behaves as it would without the
        // counting.
        QXVAudioGraphManager::renderingSequenceRebuilt();
    }
};

// A processor that tells when it is destroyed.
class ProbeProcessor : public TestProcessor
{
public:
    explicit ProbeProcessor(bool& destroyedFlag) : destroyed(destroyedFlag) {}
    // Writes through the reference, so a test learns of the destruction even after it has handed
    // the processor over.
    ~ProbeProcessor() override { destroyed = true; }

private:
    bool& destroyed;
};

// The default TestProcessor takes and gives channels 0 and 1 as well as MIDI; the connection tests
// rely on that.
std::unique_ptr<TestProcessor> stereoNode()
{
    return std::make_unique<TestProcessor>();
}
} // namespace

//==============================================================================
TEST(GraphNodeTable, IdZeroTakesTheNextIdAndLowerIdsLeaveLastNodeIdAlone)
{
    CountingGraph graph;
    ASSERT_NE(graph.addNode(stereoNode(), 5), nullptr);
    ASSERT_EQ(graph.getLastNodeID(), 5u);

    // Id 0 asks the graph to choose: the last id is 5, so the node gets 6.
    const auto next = graph.addNode(stereoNode(), 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->nodeID, 6u);
    EXPECT_EQ(graph.getLastNodeID(), 6u);

    // Id 3 is free but below 6, so the counter must stay. If it fell back to 3, later automatic
    // ids would run 4, 5 and then 6, which is in use.
    const auto lower = graph.addNode(stereoNode(), 3);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->nodeID, 3u);
    EXPECT_EQ(graph.getLastNodeID(), 6u);
}

TEST(GraphNodeTable, UsedOrTooLargeIdIsRefusedAndTheNewProcessorDestroyed)
{
    // Id 3 is already taken by the first node below; maxNodeID + 1 is the first value past the
    // allowed range.
    for (const juce::uint32 id : {3u, BrenvikAudio::maxNodeID + 1})
    {
        CountingGraph graph;
        ASSERT_NE(graph.addNode(stereoNode(), 3), nullptr);
        bool destroyed = false;
        // Ownership goes in with the call, so a refusal must not leak the processor. The flag
        // shows it was destroyed by the time the call returned.
        EXPECT_EQ(graph.addNode(std::make_unique<ProbeProcessor>(destroyed), id), nullptr) << id;
        EXPECT_TRUE(destroyed) << id;
        EXPECT_EQ(graph.getNumNodes(), 1) << id;
    }
}

TEST(GraphNodeTable, TheSameProcessorTwiceIsRefusedAndStaysWithItsNode)
{
    CountingGraph graph;
    bool destroyed = false;
    auto* processor = new ProbeProcessor(destroyed);
    ASSERT_NE(graph.addNode(std::unique_ptr<juce::AudioProcessor>(processor), 1), nullptr);

    // Now a second owner claims the same object. Here the graph has to let go of the pointer
    // without deleting it, unlike a refusal for a bad id, or node 1 would be left with a dangling
    // processor.
    EXPECT_EQ(graph.addNode(std::unique_ptr<juce::AudioProcessor>(processor), 2), nullptr);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(graph.getNodeForId(1)->getProcessor(), processor);
    EXPECT_EQ(graph.getNodeForId(2), nullptr);
}

TEST(GraphNodeTable, WideProcessorThatIsNoProcessingNodeIsRefused)
{
    CountingGraph graph;
    // Only the first argument differs between this call and the next: 32 is refused, 31 is
    // accepted. Both use id 1, which also shows that a refusal leaves the id free.
    EXPECT_EQ(graph.addNode(std::make_unique<TestProcessor>(32, 2, 0, true, true), 1), nullptr);
    EXPECT_NE(graph.addNode(std::make_unique<TestProcessor>(31, 2, 0, true, true), 1), nullptr);
    // A processing node is exempt from that limit: this one is accepted with 7332 in its shape.
    EXPECT_NE(graph.addNode(std::make_unique<TestNode>(52, 0, TestNode::Shape{7332, 4, true, false}), 52),
              nullptr);
}

TEST(GraphNodeTable, NodesAreFoundByIdAndIteratedInIdOrder)
{
    CountingGraph graph;
    // Added out of order on purpose, so that the order 1, 2, 3 checked below cannot simply be the
    // order of insertion.
    for (juce::uint32 id : {3u, 1u, 2u})
        graph.addNode(stereoNode(), id);

    for (juce::uint32 id = 1; id <= 3; ++id)
    {
        ASSERT_NE(graph.getNodeForId(id), nullptr);
        EXPECT_EQ(graph.getNodeForId(id)->nodeID, id);
    }
    // Ids just below and just above the used range must give null, not the nearest node.
    EXPECT_EQ(graph.getNodeForId(0), nullptr);
    EXPECT_EQ(graph.getNodeForId(4), nullptr);

    std::vector<juce::uint32> order;
    for (const auto& node : graph.getNodes())
        order.push_back(node->nodeID);
    EXPECT_EQ(order, (std::vector<juce::uint32>{1, 2, 3}));
}

//==============================================================================
// canConnect refuses what cannot work; MIDI and audio channels never meet.

struct RefusedConnectionCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    Connection connection;
};

class GraphRefusesConnection : public ::testing::TestWithParam<RefusedConnectionCase>
{
protected:
    void SetUp() override
    {
        graph.addNode(std::make_unique<TestProcessor>(2, 2, 0, true, true), 1);   // stereo, MIDI both ways
        graph.addNode(std::make_unique<TestProcessor>(2, 2, 0, true, true), 2);   // the same
        graph.addNode(std::make_unique<TestProcessor>(0, 1, 0, false, false), 3); // no MIDI at all
        graph.addNode(std::make_unique<TestProcessor>(1, 0, 0, false, false), 4); // no MIDI at all
    }

    CountingGraph graph;
};

// The query and the edit are both asked, so they cannot disagree. The nodes' own lists are checked
// too, because a connection entered at one end only would not show in the graph's count.
TEST_P(GraphRefusesConnection, AndChangesNothing)
{
    const auto& c = GetParam();
    EXPECT_FALSE(graph.canConnect(c.connection));
    EXPECT_FALSE(graph.addConnection(c.connection));
    EXPECT_EQ(graph.getNumConnections(), 0);
    for (const auto& node : graph.getNodes())
    {
        EXPECT_TRUE(node->getInputs().empty());
        EXPECT_TRUE(node->getOutputs().empty());
    }
}

// Each case breaks one rule and is otherwise valid, so a failure points at that rule. The stereo
// nodes have channels 0 and 1, which makes 2 the first channel out of range; ids 0 and 9 belong to
// no node.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphRefusesConnection,
    ::testing::Values(RefusedConnectionCase{"to_itself", link(1, 0, 1, 1)},
                      RefusedConnectionCase{"midi_source_into_audio_input", link(1, midi, 2, 0)},
                      RefusedConnectionCase{"audio_source_into_midi_input", link(1, 0, 2, midi)},
                      RefusedConnectionCase{"negative_source_channel", link(1, -1, 2, 0)},
                      RefusedConnectionCase{"negative_destination_channel", link(1, 0, 2, -1)},
                      RefusedConnectionCase{"source_channel_equal_to_output_count", link(1, 2, 2, 0)},
                      RefusedConnectionCase{"destination_channel_equal_to_input_count", link(1, 0, 2, 2)},
                      RefusedConnectionCase{"midi_from_a_processor_without_midi_out", link(3, midi, 2, midi)},
                      RefusedConnectionCase{"midi_into_a_processor_without_midi_in", link(1, midi, 4, midi)},
                      RefusedConnectionCase{"missing_source", link(9, 0, 2, 0)},
                      RefusedConnectionCase{"missing_destination", link(1, 0, 9, 0)},
                      RefusedConnectionCase{"node_id_zero", link(0, 0, 2, 0)}),
    [](const ::testing::TestParamInfo<RefusedConnectionCase>& p) { return std::string(p.param.name); });

TEST(GraphConnections, ValidAudioAndMidiConnectionsAreAcceptedOnce)
{
    CountingGraph graph;
    graph.addNode(stereoNode(), 1);
    graph.addNode(stereoNode(), 2);
    for (const auto& c : {link(1, 1, 2, 0), link(1, midi, 2, midi)})
    {
        EXPECT_TRUE(graph.addConnection(c));
        // The repeat must be refused without adding an entry: two connections offered twice leave
        // a count of 2, not 4.
        EXPECT_FALSE(graph.addConnection(c)) << "the same connection again";
    }

    EXPECT_EQ(graph.getNumConnections(), 2);
    EXPECT_EQ(graph.getNodeForId(1)->getOutputs().size(), 2u);
    EXPECT_EQ(graph.getNodeForId(2)->getInputs().size(), 2u);
    EXPECT_TRUE(graph.isConnected(link(1, 1, 2, 0)));
    // Differs from the accepted connection in the source channel alone, so comparing just the node
    // ids would wrongly find it.
    EXPECT_FALSE(graph.isConnected(link(1, 0, 2, 0)));
}

TEST(GraphConnections, RemovingTakesTheConnectionOutOfAllThreeListsAndAMissingOneChangesNothing)
{
    CountingGraph graph;
    graph.addNode(stereoNode(), 1);
    graph.addNode(stereoNode(), 2);
    graph.addConnection(link(1, 0, 2, 0));
    graph.addConnection(link(1, 1, 2, 1));
    // Without a prepare no edit rebuilds, and the check that a failed removal starts no rebuild
    // would prove nothing.
    graph.prepareToPlay(48000.0, 256);
    const int rebuildsBefore = graph.rebuilds.load();

    // Takes its source from one connection and its destination from the other. Both ends are in
    // use, but not with each other.
    EXPECT_FALSE(graph.removeConnection(link(1, 0, 2, 1)));
    EXPECT_EQ(graph.rebuilds.load(), rebuildsBefore) << "nothing removed, nothing rebuilt";

    EXPECT_TRUE(graph.removeConnection(link(1, 0, 2, 0)));
    EXPECT_EQ(graph.getNumConnections(), 1);
    ASSERT_EQ(graph.getNodeForId(1)->getOutputs().size(), 1u);
    // Channel 1 is what remains, so the right entry was removed and not just any one.
    EXPECT_EQ(graph.getNodeForId(1)->getOutputs()[0].thisChannel, 1);
    ASSERT_EQ(graph.getNodeForId(2)->getInputs().size(), 1u);
    EXPECT_EQ(graph.getNodeForId(2)->getInputs()[0].thisChannel, 1);
}

TEST(GraphConnections, SnapshotIsSortedBySourceThenDestinationThenChannels)
{
    CountingGraph graph;
    for (juce::uint32 id = 1; id <= 3; ++id)
        graph.addNode(stereoNode(), id);
    graph.addConnection(link(2, 0, 3, 0));
    graph.addConnection(link(1, 1, 3, 0));
    graph.addConnection(link(1, 0, 3, 1));
    graph.addConnection(link(1, 0, 2, 0));

    const auto snapshot = graph.getConnections();
    // Node ids are compared before channels, so 1 to 2 precedes 1 to 3. Between the two links from
    // 1 to 3 the source channel decides: 0 to 1 comes before 1 to 0.
    const std::vector<Connection> expected{link(1, 0, 2, 0), link(1, 0, 3, 1), link(1, 1, 3, 0),
                                           link(2, 0, 3, 0)};
    EXPECT_EQ(snapshot, expected);
}

//==============================================================================
// When edits rebuild.

TEST(GraphClear, KeepsLastNodeIdAndOnAnEmptyGraphStartsNoRebuild)
{
    CountingGraph graph;
    graph.prepareToPlay(48000.0, 256);
    const int afterPrepare = graph.rebuilds.load();
    graph.clear();
    EXPECT_EQ(graph.rebuilds.load(), afterPrepare);

    graph.addNode(stereoNode(), 7);
    graph.addNode(stereoNode(), 8);
    graph.addConnection(link(7, 0, 8, 0));
    graph.clear();
    EXPECT_EQ(graph.getNumNodes(), 0);
    EXPECT_EQ(graph.getNumConnections(), 0);
    // Clearing does not start the ids again, so the next automatic id is 9 and no new node takes
    // over the number of a removed one.
    EXPECT_EQ(graph.getLastNodeID(), 8u);
    EXPECT_EQ(graph.addNode(stereoNode(), 0)->nodeID, 9u);
}

TEST(GraphEdits, UnderAHoldOrBeforeTheFirstPrepareNothingIsRebuilt)
{
    CountingGraph graph;
    graph.addNode(stereoNode(), 1);
    graph.addNode(stereoNode(), 2);
    graph.addConnection(link(1, 0, 2, 0));
    EXPECT_EQ(graph.rebuilds.load(), 0) << "never prepared";
    EXPECT_EQ(graph.getRenderSequence(), nullptr);

    graph.prepareToPlay(48000.0, 256);
    ASSERT_EQ(graph.rebuilds.load(), 1);
    graph.setRebuildEnabled(false);
    graph.addConnection(link(1, 1, 2, 1));
    graph.addNode(stereoNode(), 3);
    graph.removeConnection(link(1, 0, 2, 0));
    EXPECT_EQ(graph.rebuilds.load(), 1) << "held";
    // Three edits were made under the hold, and its end covers them with a single rebuild: the
    // count goes from 1 to 2.
    graph.setRebuildEnabled(true);
    EXPECT_EQ(graph.rebuilds.load(), 2) << "one rebuild when the hold ends";
}

TEST(GraphEdits, NestedHoldsRebuildOnceWhenTheLastEndsAndAnUnpairedReleaseChangesNothing)
{
    CountingGraph graph;
    graph.prepareToPlay(48000.0, 256);
    graph.setRebuildEnabled(false);
    graph.setRebuildEnabled(false);
    graph.setRebuildEnabled(true);
    EXPECT_EQ(graph.rebuilds.load(), 1);
    EXPECT_EQ(graph.getHoldCount(), 1);
    graph.setRebuildEnabled(true);
    EXPECT_EQ(graph.rebuilds.load(), 2) << "even though nothing changed";

    // The count must stop at 0. At -1, the next hold would only bring it back to 0 and would hold
    // nothing.
    graph.setRebuildEnabled(true);
    EXPECT_EQ(graph.getHoldCount(), 0);
    EXPECT_EQ(graph.rebuilds.load(), 2);
}

TEST(GraphEdits, OnThePreparedMessageThreadTheSequenceIsRebuiltBeforeTheCallReturns)
{
    CountingGraph graph;
    graph.addNode(stereoNode(), 1);
    graph.addNode(stereoNode(), 2);
    graph.prepareToPlay(48000.0, 256);
    // Kept for comparison only; the rebuild replaces this sequence, so the pointer must not be
    // followed afterwards.
    const auto* before = graph.getRenderSequence();

    graph.addConnection(link(1, 0, 2, 0));
    EXPECT_EQ(graph.rebuilds.load(), 2);
    EXPECT_NE(graph.getRenderSequence(), before);
    EXPECT_EQ(graph.lastRebuildThread, std::this_thread::get_id());
    const auto* op = graph.getRenderSequence()->findProcessOp(2);
    ASSERT_NE(op, nullptr);
    const auto* source = graph.getRenderSequence()->findProcessOp(1);
    // Equal buffer indices mean that node 2 reads the very channel node 1 wrote, so the new
    // connection is really in the sequence.
    EXPECT_EQ(op->audioChannelsToUse[0], source->audioChannelsToUse[0]) << "node 2 reads node 1's output";
}

TEST(GraphEdits, TwoEditsFromAWorkerThreadGiveOneRebuildOnTheMessageThread)
{
    CountingGraph graph;
    graph.addNode(stereoNode(), 1);
    graph.addNode(stereoNode(), 2);
    graph.prepareToPlay(48000.0, 256);
    ASSERT_EQ(graph.rebuilds.load(), 1);

    std::thread(
        [&]
        {
            graph.addConnection(link(1, 0, 2, 0));
            graph.addConnection(link(1, 1, 2, 1));
        })
        .join();
    // Both edits are complete after the join, but the message loop has not run since, so the
    // requested rebuild is still waiting.
    EXPECT_EQ(graph.rebuilds.load(), 1) << "nothing rebuilt on the worker";

    EXPECT_TRUE(dispatchUntil([&] { return graph.rebuilds.load() > 1; }, 2000));
    // The wait above stops at the first rebuild. Running the loop a little longer gives a second
    // one, had there been one rebuild per edit, time to show up.
    runMessageLoopFor(50);
    EXPECT_EQ(graph.rebuilds.load(), 2);
    EXPECT_EQ(graph.lastRebuildThread, std::this_thread::get_id());
}
