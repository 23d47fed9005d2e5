// The graph state tree: connections saved by module ID and channel name and
// read back, with damaged children skipped and a missing section restoring
// the default wiring.

#include "core/LogTestSupport.h"
#include "graph/GraphServices.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
using Connection = BrenvikAudio::AudioProcessorGraph::Connection;

// Channels are text even when they are numbers, as in a saved state. Nothing is checked here, so
// tests can build children with unknown names too.
juce::ValueTree connectionChild(const juce::String& source, const juce::String& sourceChannel,
                                const juce::String& destination, const juce::String& destinationChannel)
{
    juce::ValueTree child("Connection");
    child.setProperty("SourceNode", source, nullptr);
    child.setProperty("SourceChannel", sourceChannel, nullptr);
    child.setProperty("DestinationNode", destination, nullptr);
    child.setProperty("DestinationChannel", destinationChannel, nullptr);
    return child;
}

// The graph gets a plain pointer to this counter, so it has to be removed from the graph before it
// goes out of scope.
struct RebuildCounter final : QXVAudioGraphManagerInterface::GraphListener
{
    void graphRebuilt() override { ++rebuilds; }
    int rebuilds = 0;
};
} // namespace

TEST(GraphState, ASaveAndLoadOfTheEngineShapedGraphGivesTheSameConnectionsOnce)
{
    GraphServices services;
    services.buildEngine(200);
    auto& graph = *services.graph;
    const auto before = graph.getConnections();
    const auto tree = graph.getGraphState("Connections");
    EXPECT_EQ(tree.getType().toString(), "Connections");
    // One child per connection, and no properties on the section itself.
    EXPECT_EQ(tree.getNumChildren(), static_cast<int>(before.size()));
    EXPECT_EQ(tree.getNumProperties(), 0);

    // Through the text a preset file holds.
    const auto xml = tree.createXml();
    ASSERT_NE(xml, nullptr);
    // After the trip through XML the properties are all strings, so the load can't lean on the
    // types they had when saved.
    const auto restored = juce::ValueTree::fromXml(*juce::parseXML(xml->toString()));
    // The graph is emptied first; otherwise the last comparison could pass on connections that
    // were never removed.
    graph.setGraphState(juce::ValueTree("Connections"));
    ASSERT_EQ(graph.getNumConnections(), 0);
    graph.setGraphState(restored);
    // Fails on a connection that is lost, added or restored twice.
    EXPECT_EQ(graph.getConnections(), before);
}

// Uses the fixed wiring alone, which already holds both cases of MIDI naming: a link between two
// modules and a link from a graph end.
TEST(GraphState, ChildrenNameModulesAndChannelsByTheirIdsInSnapshotOrder)
{
    GraphServices services;
    services.buildEngine(0);
    const auto tree = services.graph->getGraphState("Connections");
    const auto first = tree.getChild(0);
    EXPECT_EQ(first.getType().toString(), "Connection");
    EXPECT_EQ(first.getPropertyName(0).toString(), "SourceNode");
    EXPECT_EQ(first.getPropertyName(3).toString(), "DestinationChannel");

    // Without these flags the test would pass if neither link was in the tree, as the checks
    // inside the loop would not run.
    bool sawMidiIntoSynth = false, sawHostMidi = false;
    for (const auto& child : tree)
    {
        // This is the link from module 51 to module 52, where both ends use the channel's name
        // instead of its number.
        if (child["DestinationNode"] == "QXVTessalyNode_Main" && child["SourceChannel"] == "MidiChannelIndex")
        {
            sawMidiIntoSynth = true;
            EXPECT_EQ(child["DestinationChannel"].toString(), "MidiChannelIndex");
        }
        if (child["SourceNode"] == "MidiInputNode")
        {
            sawHostMidi = true;
            EXPECT_EQ(child["SourceChannel"].toString(), "4096") << "graph ends name channels by number";
        }
    }
    EXPECT_TRUE(sawMidiIntoSynth);
    EXPECT_TRUE(sawHostMidi);

    services.graph->setGraphState(tree);
    // Asking by number shows that the saved name was turned back into channel 4096 on both ends.
    EXPECT_TRUE(services.graph->isConnected(51, 4096, 52, 4096))
        << "the synth's MIDI link reads back as 4096";
}

// Eleven children go in, of which the first and the last are good. The nine between them are each
// damaged in a different way.
TEST(GraphState, DamagedChildrenAreSkippedWithWarningsAndTheRestLoads)
{
    ScopedTestFolders folders;
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    juce::ValueTree tree("Connections");
    tree.appendChild(
        connectionChild("QXVMacroNode_Macro_1", "MacroOut", "QXVADSRNode_Amp_Adsr", "AttackModIn0"), nullptr);
    // The bad children with a macro channel aim at AttackModIn1, not at the AttackModIn0 taken
    // above. If one were wrongly accepted it would add a connection and not be dropped as a
    // duplicate.
    tree.appendChild(connectionChild("ERROR", "MacroOut", "QXVADSRNode_Amp_Adsr", "AttackModIn1"), nullptr);
    tree.appendChild(connectionChild("NoSuchNode", "MacroOut", "QXVADSRNode_Amp_Adsr", "AttackModIn1"),
                     nullptr);
    tree.appendChild(
        connectionChild("QXVMacroNode_Macro_1", "NoSuchChannel", "QXVADSRNode_Amp_Adsr", "AttackModIn1"),
        nullptr);
    // Has a source channel but no source node and no destination.
    juce::ValueTree missing("Connection");
    missing.setProperty("SourceChannel", "MacroOut", nullptr);
    tree.appendChild(missing, nullptr);
    // A child of another type counts as a skipped connection too.
    tree.appendChild(juce::ValueTree("Other"), nullptr);
    // A graph end's channel is read as a number, and this one is larger than a 32-bit int can
    // hold.
    tree.appendChild(
        connectionChild("AudioInputNode", "99999999999", "QXVStereoSendNode_Bank1_Input", "AudioIn0"),
        nullptr);
    // A number that parses but is no valid channel.
    tree.appendChild(connectionChild("AudioInputNode", "-3", "QXVStereoSendNode_Bank1_Input", "AudioIn0"),
                     nullptr);
    tree.appendChild(
        connectionChild("QXVMacroNode_Macro_1", "MacroOut", "QXVADSRNode_Amp_Adsr", "AttackModIn0"),
        nullptr); // a duplicate
    tree.appendChild(connectionChild("QXVMidiManipulatorNode_Main", "MidiChannelIndex",
                                     "QXVADSRNode_Amp_Adsr", "AudioIn0"),
                     nullptr); // MIDI paired with audio
    // Good again, and last, to show that reading goes on to the end after the damage.
    tree.appendChild(connectionChild("AudioInputNode", "0", "QXVStereoSendNode_Bank1_Input", "AudioIn1"),
                     nullptr);

    graph.setGraphState(tree);
    // The fixed wiring is gone as well: a load replaces the connections and doesn't add to them.
    EXPECT_EQ(graph.getNumConnections(), 2);
    // AttackModIn0 is channel 2 of module 7, behind its two audio inputs.
    EXPECT_TRUE(graph.isConnected(3, 0, 7, 2));
    EXPECT_TRUE(graph.isConnected(1, 0, 53, 1));
    // The duplicate must not leave a second peer in the input's record, which a connection count
    // alone might not show.
    EXPECT_EQ(graph.getNode(7)->inputConnectionRecords[2].peers.size(), 1u);
    EXPECT_EQ(warningsContaining("Graph state: skipped connection"), 9);
    // Nine is below the limit of ten single warnings, so no summary follows.
    EXPECT_EQ(warningsContaining("more connections"), 0);
}

TEST(GraphState, BeyondTenSkippedChildrenTheRestIsCounted)
{
    ScopedTestFolders folders;
    GraphServices services;
    services.buildEngine(0);
    juce::ValueTree tree("Connections");
    for (int i = 0; i < 25; ++i)
        tree.appendChild(connectionChild("Junk" + juce::String(i), "0", "AudioOutputNode", "0"), nullptr);
    services.graph->setGraphState(tree);
    // Of the 25 unreadable children, ten get a warning each and the other 15 share one line. The
    // summary's text doesn't contain the phrase searched for here, so it isn't counted twice.
    EXPECT_EQ(warningsContaining("Graph state: skipped connection"), 10);
    EXPECT_EQ(warningsContaining("Graph state: skipped 15 more connections"), 1);
}

TEST(GraphState, AMissingSectionRestoresTheDefaultWiringAndAnEmptyOneLeavesNone)
{
    ScopedTestFolders folders;
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    // Captured before the extra link from module 3 to module 7 is added. The restored wiring must
    // equal this capture, which proves that the extra link was removed.
    graph.captureDefaultWiring();
    const auto wiring = graph.getConnections();
    // Guards against comparing two nearly empty sets of connections further down.
    ASSERT_GT(wiring.size(), 50u);
    graph.addConnection(3, 0, 7, 2, false);
    graph.prepareToPlay(48000.0, 256);

    // The bypass step: a node whose state says live is switched on.
    graph.getNode(57)->nodeState.setProperty("Bypassed", false, nullptr);
    // An invalid tree stands for a missing section. Node 57 starts out bypassed: the first rack
    // slot has its input at 54 and its active effect at 54 + 2 + 0 = 56. The load must therefore
    // switch 57 on, and it has to be prepared by the time it is live.
    graph.setGraphState(juce::ValueTree());
    EXPECT_EQ(graph.getConnections(), wiring);
    EXPECT_EQ(warningsContaining("default wiring is restored"), 1);
    EXPECT_FALSE(graph.getNodeForId(57)->isBypassed());
    EXPECT_TRUE(testNode(graph, 57)->prepared.load());
    EXPECT_NE(graph.getRenderSequence(), nullptr);

    // A valid section without children is a saved state with no links, so the default wiring must
    // not come back.
    graph.setGraphState(juce::ValueTree("Connections"));
    EXPECT_EQ(graph.getNumConnections(), 0);
    // The input records are kept beside the connection list and have to be cleared with it.
    for (auto* node : graph.getAllNodes())
        for (const auto& record : node->inputConnectionRecords)
            ASSERT_FALSE(record.hasConnections) << node->moduleNumber;
}

// Stored connections none of which can be read (another version's module
// names, damage) would leave the instance silent: the default wiring is
// restored with a warning; one readable connection is kept as the state says.
TEST(GraphState, ASectionWithNoReadableConnectionRestoresTheDefaultWiring)
{
    ScopedTestFolders folders;
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    graph.captureDefaultWiring();
    const auto wiring = graph.getConnections();
    ASSERT_GT(wiring.size(), 50u);

    juce::ValueTree unreadable("Connections");
    for (int i = 0; i < 5; ++i)
        unreadable.appendChild(connectionChild("Renamed" + juce::String(i), "0", "AudioOutputNode", "0"),
                               nullptr);
    // Counts among the stored connections in the warning: five renamed ones plus this one make
    // six.
    unreadable.appendChild(juce::ValueTree("Other"), nullptr);
    graph.setGraphState(unreadable);
    EXPECT_EQ(graph.getConnections(), wiring);
    EXPECT_EQ(
        warningsContaining("none of the 6 stored connections is readable; the default wiring is restored"),
        1);

    // The same six unreadable children with one good one added: that is enough to keep the state
    // as stored, with a single connection and no default wiring.
    auto oneReadable = unreadable.createCopy();
    oneReadable.appendChild(
        connectionChild("QXVMacroNode_Macro_1", "MacroOut", "QXVADSRNode_Amp_Adsr", "AttackModIn0"), nullptr);
    graph.setGraphState(oneReadable);
    EXPECT_EQ(graph.getNumConnections(), 1);
    // Still the one warning from the first load; the second must not add another.
    EXPECT_EQ(warningsContaining("the default wiring is restored"), 1);
}

TEST(GraphState, ReadingRebuildsOnceWhateverTheTreeHolds)
{
    GraphServices services;
    services.buildEngine(50);
    auto& graph = *services.graph;
    graph.prepareToPlay(48000.0, 256);
    // Lets rebuilds from building and preparing finish before the counter is attached, so they
    // aren't counted below.
    runMessageLoopFor(20);
    RebuildCounter counter;
    graph.addGraphListener(&counter);
    const auto tree = graph.getGraphState("Connections");
    int expected = 0;
    // A full section, a missing one and an empty one, each loaded over what the one before left.
    // The expected count runs on through 1, 2 and 3.
    for (const auto& state : {tree, juce::ValueTree(), juce::ValueTree("Connections")})
    {
        graph.setGraphState(state);
        ++expected;
        EXPECT_TRUE(dispatchUntil([&] { return counter.rebuilds >= expected; }, 2000));
        // The wait above ends at the first rebuild. Running the loop again gives a surplus one
        // time to arrive, which the exact comparison would then catch.
        runMessageLoopFor(20);
        EXPECT_EQ(counter.rebuilds, expected);
        // A hold taken during the read must be released by its end, on each of the three paths.
        EXPECT_EQ(graph.getHoldCount(), 0);
    }
    // The counter is declared after the services and so dies before the graph, which would
    // otherwise keep a dangling pointer.
    graph.removeGraphListener(&counter);
}
