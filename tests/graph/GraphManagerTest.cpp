// The graph manager's connection records and bypass switch: records follow
// only what the graph accepted, and a bypass switch holds the callback lock
// only for the switch itself.

#include "core/QXVRealtime.h"
#include "graph/GraphServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using namespace tessaly::test;

namespace
{
using Peers = std::vector<std::pair<juce::uint32, int>>;

// Puts peers in a fixed order, so comparisons ignore the order in which connections were made.
// Duplicates stay, so a peer recorded twice does not match a single connection.
Peers sorted(const std::vector<BrenvikAudio::NodeAndChannel>& peers)
{
    Peers result;
    for (const auto& p : peers)
        result.emplace_back(p.nodeID, p.channelIndex);
    std::sort(result.begin(), result.end());
    return result;
}

// Checks every node's records, routing copies and modulated rows against the
// connections the graph holds.
void expectRecordsMatchConnections(QXVAudioGraphManager& graph)
{
    // What the records should say, rebuilt from the graph's own connections and keyed by module
    // and channel. Each connection is entered twice, once from either end.
    std::map<std::pair<int, int>, Peers> inputs, outputs;
    for (const auto& c : graph.getConnections())
    {
        // MIDI runs on a channel index of its own, outside the audio channels that the records are
        // indexed by.
        if (c.destination.isMIDI())
            continue;
        inputs[{static_cast<int>(c.destination.nodeID), c.destination.channelIndex}].emplace_back(
            c.source.nodeID, c.source.channelIndex);
        outputs[{static_cast<int>(c.source.nodeID), c.source.channelIndex}].emplace_back(
            c.destination.nodeID, c.destination.channelIndex);
    }
    for (auto* node : graph.getAllNodes())
    {
        const int m = node->moduleNumber;
        for (int side = 0; side < 2; ++side)
        {
            const auto& records = side == 0 ? node->inputConnectionRecords : node->outputConnectionRecords;
            auto& expected = side == 0 ? inputs : outputs;
            for (int ch = 0; ch < static_cast<int>(records.size()); ++ch)
            {
                // A channel with no connection yields an empty list here, so a record left over
                // from a removed connection fails just as a missing one does.
                auto want = expected[{m, ch}];
                std::sort(want.begin(), want.end());
                const auto& record = records[static_cast<size_t>(ch)];
                ASSERT_EQ(sorted(record.peers), want)
                    << "module " << m << (side == 0 ? " input " : " output ") << ch;
                ASSERT_EQ(record.hasConnections, !want.empty()) << "module " << m << " channel " << ch;
            }
        }
        auto& handler = *node->parameterHandler;
        for (int row = 0; row < handler.getNumRows(); ++row)
        {
            const auto* p = handler.parameters[static_cast<size_t>(row)];
            bool modulated = false;
            if (p != nullptr && p->isModulatable())
                for (int k = 0; k < 47; ++k)
                {
                    // A modulatable parameter owns 94 inputs in a row: 47 for the sources and then
                    // 47 for their depths. With its first input at 2, source slot 3 is input 5 and
                    // its depth is input 2 + 47 + 3 = 52.
                    const auto& record =
                        node->inputConnectionRecords[static_cast<size_t>(p->getModInputChannel() + k)];
                    // Only source inputs count; a depth input connected on its own must not mark
                    // the row as modulated.
                    modulated = modulated || record.hasConnections;
                    for (auto* routing : {handler.getRouting(row, k)})
                    {
                        const auto peer = routing->modInSource.load();
                        ASSERT_EQ(peer.isConnected(), record.hasConnections) << m << "/" << row << "/" << k;
                        if (record.hasConnections)
                        {
                            // The routing holds one source, so it must equal the first peer
                            // recorded, whatever others share the input.
                            ASSERT_EQ(peer.module, static_cast<int>(record.peers.front().nodeID));
                            ASSERT_EQ(peer.channel, record.peers.front().channelIndex);
                        }
                        const auto& depth = node->inputConnectionRecords[static_cast<size_t>(
                            p->getModInputChannel() + 47 + k)];
                        ASSERT_EQ(routing->depthInSource.isConnected(), depth.hasConnections);
                    }
                }
            ASSERT_EQ(handler.isRowModulated(row), modulated) << "module " << m << " row " << row;
        }
    }
}
} // namespace

TEST(GraphManagerRecords, AfterTenThousandRandomEditsTheyEqualWhatTheConnectionsSay)
{
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    juce::Random random(1234);
    const int targets[] = {7, 9, 11, 52, 53, 56, 62, 64, 172};
    std::vector<std::array<int, 4>> made;
    // Keeps the 10000 edits from each asking for a rebuild; it is switched on again before the
    // comparison.
    graph.setRebuildEnabled(false);
    for (int i = 0; i < 10000; ++i)
    {
        // Of ten equal chances two remove, two duplicate, one disconnects and five add, one of
        // these from a source picked out of modules 1 to 175. While made is empty, 0 to 3 fall
        // through to an add.
        const int what = random.nextInt(10);
        if (what < 2 && !made.empty())
        {
            // Remove something made before (it may be gone already).
            const auto c = made[static_cast<size_t>(random.nextInt(static_cast<int>(made.size())))];
            graph.removeConnection(c[0], c[1], c[2], c[3], random.nextBool());
            continue;
        }
        if (what < 4 && !made.empty())
        {
            // A duplicate, as a damaged preset brings.
            const auto c = made[static_cast<size_t>(random.nextInt(static_cast<int>(made.size())))];
            graph.addConnection(c[0], c[1], c[2], c[3], false);
            continue;
        }
        if (what == 4)
        {
            const int target = targets[random.nextInt(9)];
            graph.disconnectInput(target, random.nextInt(200));
            continue;
        }
        const int k = random.nextInt(49); // 47 and 48 name no source module
        const int source = what == 5 ? 1 + random.nextInt(175) : k + 3;
        int sourceChannel = random.nextInt(10) == 0 ? -1 + random.nextInt(4) : 0;
        const int target = targets[random.nextInt(9)];
        const auto shape = engineModuleShape(target);
        // Picks any of the 94 inputs of a random modulatable parameter. With 2 audio inputs,
        // parameter 1 and offset 50 give 2 + 94 + 50 = 146, a depth input; offsets below 47 are
        // source inputs. jmax keeps nextInt's limit above zero for a module with no such
        // parameter.
        int destinationChannel = shape.audioInputs +
                                 94 * random.nextInt(juce::jmax(1, shape.numModulatableParameters())) +
                                 random.nextInt(94);
        if (random.nextInt(20) == 0)
            destinationChannel = shape.shape.inputs + random.nextInt(3); // beyond the node
        if (random.nextInt(25) == 0)
            sourceChannel = destinationChannel = BrenvikAudio::midiChannelIndex;
        if (random.nextInt(30) == 0)
            sourceChannel = BrenvikAudio::midiChannelIndex; // MIDI paired with audio
        graph.addConnection(source, sourceChannel, target, destinationChannel, random.nextInt(8) == 0);
        // Kept whether or not the graph accepted it, so later removals and duplicates can also
        // name connections that never existed.
        made.push_back({source, sourceChannel, target, destinationChannel});
    }
    graph.setRebuildEnabled(true);
    ASSERT_GT(graph.getNumConnections(), 100);
    expectRecordsMatchConnections(graph);
}

TEST(GraphManagerRecords, AStereoPairWhoseSecondHalfIsRefusedKeepsTheFirstAndRecordsOnlyIt)
{
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    // A macro has one output: (3, 1) does not exist.
    graph.addConnection(3, 0, 62, 0, true);
    EXPECT_TRUE(graph.isConnected(3, 0, 62, 0));
    EXPECT_FALSE(graph.isConnected(3, 1, 62, 1));
    // The refused half would show up as a second peer here or as a connected input 1 below.
    const auto& out = graph.getNode(3)->outputConnectionRecords;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].peers.size(), 1u);
    EXPECT_TRUE(graph.isInputConnected(62, 0));
    EXPECT_FALSE(graph.isInputConnected(62, 1));
}

TEST(GraphManagerRecords, ARefusedDuplicateLeavesNothingBehindOnceTheConnectionIsRemoved)
{
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    graph.addConnection(3, 0, 7, 2, false);
    graph.addConnection(3, 0, 7, 2, false);
    ASSERT_EQ(graph.getNode(7)->inputConnectionRecords[2].peers.size(), 1u);
    // One removal has to undo both requests. Had the refused duplicate been recorded, input 2
    // would keep one peer and row 0 would stay modulated with no connection left to remove.
    graph.removeConnection(3, 0, 7, 2, false);
    EXPECT_FALSE(graph.isInputConnected(7, 2));
    EXPECT_FALSE(graph.getNode(7)->parameterHandler->isRowModulated(0))
        << "no modulation is left that cannot go";
    EXPECT_FALSE(graph.getNode(7)->parameterHandler->getRouting(0, 0)->modInSource.isConnected());
}

TEST(GraphManagerRecords, RefusedRequestsAndMidiRecordNothing)
{
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    const auto before = graph.getNode(52)->inputConnectionRecords[0].peers.size();
    graph.addConnection(3, 4096, 52, 0, false);     // MIDI source into an audio input
    graph.addConnection(3, 0, 52, 8000, false);     // beyond the node
    graph.addConnection(3, -1, 52, 0, false);       // negative
    graph.addConnection(52, 0, 52, 0, false);       // onto itself
    graph.addConnection(51, 4096, 52, 4096, false); // MIDI, there already
    EXPECT_EQ(graph.getNode(52)->inputConnectionRecords[0].peers.size(), before);
    // Covers what the count above cannot see: inputs other than 0, the source's outputs and the
    // routing copies.
    expectRecordsMatchConnections(graph);
}

//==============================================================================
TEST(GraphManagerBypass, UnbypassingASlowNodeWhileRenderingMakesNoOtherNodeMissABlock)
{
    GraphServices services;
    services.buildEngine(200);
    auto& graph = *services.graph;
    graph.prepareToPlay(48000.0, 256);
    constexpr int slow = 57; // slot A's delay: bypassed, never prepared
    auto* node = testNode(graph, slow);
    ASSERT_TRUE(graph.isNodeBypassed(slow));
    ASSERT_FALSE(node->prepared.load());

    // Blocks rendered while the slow node prepares, and how many of them left
    // out another node (the whole graph is silent when its callback lock is taken).
    std::atomic<bool> preparing{false}, stop{false};
    std::atomic<int> blocksWhilePreparing{0}, missedWhilePreparing{0};
    // The prepare lasts until the render thread has rendered 20 blocks meanwhile (or 10 s).
    node->onPrepare = [&]
    {
        preparing = true;
        for (int waited = 0; blocksWhilePreparing.load() < 20 && waited < 10000; ++waited)
            juce::Thread::sleep(1);
        preparing = false;
    };
    auto* watched = testNode(graph, 172);
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            const QXVRealtimeScope realtime;
            while (!stop.load())
            {
                const bool during = preparing.load();
                // The count of a node that stays live tells whether this block was rendered: if it
                // has not moved by the end, the block was skipped.
                const int before = watched->count(TestNode::Op::processed);
                buffer.clear();
                graph.processBlock(buffer, midi);
                ++blocks;
                // Counts a block only if the prepare was under way both before and after it, so
                // blocks that merely overlap its start or end are left out.
                if (during && preparing.load())
                {
                    ++blocksWhilePreparing;
                    if (watched->count(TestNode::Op::processed) == before)
                        ++missedWhilePreparing;
                }
            }
        });
    while (blocks.load() < 20)
        std::this_thread::yield();
    // onPrepare needs the render thread's blocks, so stop must not be set before this call
    // returns.
    graph.setNodeBypassed(slow, false);
    stop = true;
    audio.join();

    EXPECT_TRUE(node->prepared.load());
    ASSERT_EQ(node->prepareThreads().size(), 1u);
    EXPECT_EQ(node->prepareThreads().front(), std::this_thread::get_id()) << "prepared off the audio thread";
    EXPECT_GE(blocksWhilePreparing.load(), 20);
    EXPECT_EQ(missedWhilePreparing.load(), 0) << "the callback lock is not held while the node prepares";

    // The next block plays it, without asking for anything.
    const int before = node->count(TestNode::Op::processed);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    {
        const QXVRealtimeScope realtime;
        graph.processBlock(buffer, midi);
    }
    // Exactly one more call shows that the node was live at once; prepareWanted staying false
    // shows that it did not have to ask for a prepare first.
    EXPECT_EQ(node->count(TestNode::Op::processed), before + 1);
    EXPECT_FALSE(node->prepareWanted.load());
}

TEST(GraphManagerBypass, AReleaseAskedForWhileBypassedIsNotServedOnceTheNodeIsLiveAgain)
{
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    graph.prepareToPlay(48000.0, 256);
    constexpr int module = 56; // slot A's chorus, live
    auto* node = testNode(graph, module);
    ASSERT_TRUE(node->prepared.load());
    // Goes round the manager and sets the flag on the node alone, so nothing releases it here; the
    // block that follows finds a prepared node bypassed and leaves a release request.
    graph.getNodeForId(module)->setBypassed(true);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    {
        const QXVRealtimeScope realtime;
        graph.processBlock(buffer, midi);
    }
    ASSERT_TRUE(node->releaseWanted.load());

    graph.setNodeBypassed(module, false);
    // Would carry out a release request that is still pending. The switch back to live must have
    // withdrawn it, or a playing node would be released.
    graph.runServiceDuties();
    EXPECT_TRUE(node->prepared.load());
    EXPECT_EQ(node->numReleases(), 0);
}

TEST(GraphManagerBypass, BypassingReleasesAfterTheSwitchAndResumingPreparesBeforeIt)
{
    GraphServices services;
    services.buildEngine(0);
    auto& graph = *services.graph;
    graph.prepareToPlay(48000.0, 256);
    constexpr int module = 56;
    auto* node = testNode(graph, module);
    // liveWhenPrepared starts as true, so the test also fails if the hook is never called.
    bool bypassedWhenReleased = false, liveWhenPrepared = true;
    // Set after prepareToPlay, so the first prepare does not reach it and only the one on resuming
    // does.
    node->onPrepare = [&] { liveWhenPrepared = !graph.getNodeForId(module)->isBypassed(); };

    graph.setNodeBypassed(module, true);
    bypassedWhenReleased = graph.getNodeForId(module)->isBypassed() && !node->prepared.load();
    EXPECT_TRUE(bypassedWhenReleased);
    graph.setNodeBypassed(module, false);
    EXPECT_FALSE(liveWhenPrepared) << "prepared while still bypassed";
    EXPECT_TRUE(node->prepared.load());
    EXPECT_TRUE(node->resetOnResume.load());
}
