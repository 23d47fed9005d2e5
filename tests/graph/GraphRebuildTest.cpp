// Rebuilds (node order, prepare and release of nodes, the flags and the
// listeners after a rebuild) and the graph's entry points as an audio
// processor: prepare, release, realtime and offline blocks.

#include "graph/GraphTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ProcessorRig.h"
#include "support/ScopedTestFolders.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace tessaly::test;
using Connection = QXVAudioGraphManager::Connection;
using Kind = BrenvikAudio::RenderOpInfo::Kind;

namespace
{
constexpr int midi = BrenvikAudio::midiChannelIndex;

Connection link(juce::uint32 source, int sourceChannel, juce::uint32 destination, int destinationChannel)
{
    return {{source, sourceChannel}, {destination, destinationChannel}};
}

// Notes, at the moment of every rebuild's end, what the flags said.
class CountingGraph : public QXVAudioGraphManager
{
public:
    CountingGraph() : QXVAudioGraphManager(nullptr) {}

    std::atomic<int> rebuilds{0};
    // Starts false, so it can only turn true if the virtual was called while the flag was set.
    std::atomic<bool> sequenceRebuiltWhenCalled{false};

protected:
    void renderingSequenceRebuilt() override
    {
        // Read before the base version runs, so it holds what an override finds on entry: the flag
        // must be set before the virtual is called, not after.
        sequenceRebuiltWhenCalled = sequenceRebuilt.load();
        ++rebuilds;
        QXVAudioGraphManager::renderingSequenceRebuilt();
    }
};

// Keeps the process ops and drops other kinds, leaving node ids in rendering order. The graph must
// have a sequence, so it has to be prepared first.
std::vector<juce::uint32> processOrder(const QXVAudioGraphManager& graph)
{
    std::vector<juce::uint32> order;
    for (const auto& info : graph.getRenderSequence()->describeOps())
        if (info.kind == Kind::process)
            order.push_back(info.nodeID);
    return order;
}

TestProcessor& addStereo(QXVAudioGraphManager& graph, juce::uint32 id)
{
    auto processor = std::make_unique<TestProcessor>();
    // Taken before the move; the graph owns the processor from then on. The id must be free,
    // because a refused processor is destroyed and the reference would dangle.
    auto& result = *processor;
    graph.addNode(std::move(processor), id);
    return result;
}

// A block of constant input with a MIDI event; true when it came out silent and without MIDI.
bool blockIsSilent(QXVAudioGraphManager& graph, int n = 128)
{
    juce::AudioBuffer<float> buffer(2, n);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, n);
    juce::MidiBuffer events;
    // Sample 3 lies inside the block. The default length of 128 fits both block sizes that the
    // fixture's tests prepare with.
    events.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);
    graph.processBlock(buffer, events);
    // Both have to be gone. A false result therefore means that audio or MIDI came through, not
    // necessarily both.
    return buffer.getMagnitude(0, n) == 0.0f && events.isEmpty();
}

// A chain graph with one processor under id 1, which lets MIDI through as well. It is not prepared
// here, so each test decides when the first prepare happens.
struct ChainFixture
{
    ChainFixture() : node(TestProcessor::addTo(TestProcessor::makeChainGraph(graph), 1))
    {
        node.passMidiThrough = true;
    }

    // Must stay declared before node: members are initialised in the order of declaration, and
    // node's initialiser already adds a processor to this graph.
    CountingGraph graph;
    TestProcessor& node;
};
} // namespace

//==============================================================================
TEST(GraphOrder, NodesComeAfterTheirSourcesAndUnrelatedOnesKeepIdOrder)
{
    QXVAudioGraphManager graph(nullptr);
    for (juce::uint32 id : {1u, 2u, 3u, 4u, 5u, 6u})
        addStereo(graph, id);
    graph.addConnection(link(3, 0, 5, 0));
    graph.addConnection(link(5, 0, 4, 0));
    graph.prepareToPlay(48000.0, 256);

    // The links run 3 to 5 to 4, so node 4 has to wait for 5 in spite of its lower id. Nodes 1, 2
    // and 6 have no links and keep their places by id.
    EXPECT_EQ(processOrder(graph), (std::vector<juce::uint32>{1, 2, 3, 5, 4, 6}));
}

TEST(GraphRebuild, UnderAHoldTheRebuildChangesNothing)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    const auto* sequence = f.graph.getRenderSequence();
    f.graph.setRebuildEnabled(false);
    // Calls the asynchronous rebuild directly, as the message loop would deliver it, to show that
    // a request already under way respects the hold too.
    f.graph.handleAsyncUpdate();
    EXPECT_EQ(f.graph.getRenderSequence(), sequence);
    EXPECT_EQ(f.graph.rebuilds.load(), 1);
    f.graph.setRebuildEnabled(true);
}

TEST(GraphRebuild, BypassedNodeIsNeverPreparedAndOneThatBecomesBypassedIsReleasedAfterTheInstall)
{
    ChainFixture f;
    auto& second = TestProcessor::addTo(f.graph, 2);
    f.graph.getNodeForId(2)->setBypassed(true);
    f.graph.prepareToPlay(48000.0, 256);
    // Node 2 was bypassed before the first prepare, so it is not prepared even once, while node 1
    // beside it is.
    EXPECT_TRUE(second.getPrepareCalls().empty());
    EXPECT_EQ(f.node.getPrepareCalls().size(), 1u);

    const auto* before = f.graph.getRenderSequence();
    // Stays null if the release never runs, so the checks below tell a missing release from one
    // that came too early.
    const BrenvikAudio::GraphRenderSequence* installedAtRelease = nullptr;
    // Records which sequence is installed at the moment of release. Released any earlier, the node
    // could still be rendered through the old sequence.
    f.node.onRelease = [&] { installedAtRelease = f.graph.getRenderSequence(); };
    f.graph.getNodeForId(1)->setBypassed(true);
    f.graph.triggerRebuild();

    EXPECT_EQ(f.node.getReleaseThreads().size(), 1u);
    EXPECT_NE(installedAtRelease, nullptr);
    EXPECT_NE(installedAtRelease, before) << "released once the new sequence was in use";
}

struct RebuildCause
{
    const char* name;
    // Gets a prepared graph that holds nodes 1 and 2 and must bring about exactly one rebuild
    // before it returns, since the count is read without running the message loop.
    std::function<void(CountingGraph&)> cause;
};

class EveryRebuild : public ::testing::TestWithParam<RebuildCause>
{
};

TEST_P(EveryRebuild, EndsWithTheFlagsSetAndOneCallOfTheVirtual)
{
    CountingGraph graph;
    addStereo(graph, 1);
    addStereo(graph, 2);
    graph.prepareToPlay(48000.0, 256);
    // Both flags are set to the opposite of what a rebuild leaves behind, so the values checked
    // below must come from the rebuild itself.
    graph.sequenceRebuilt = false;
    graph.rebuildRequested = true;
    const int before = graph.rebuilds.load();

    GetParam().cause(graph);

    EXPECT_EQ(graph.rebuilds.load(), before + 1);
    EXPECT_TRUE(graph.sequenceRebuiltWhenCalled.load());
    EXPECT_TRUE(graph.sequenceRebuilt.load());
    EXPECT_FALSE(graph.rebuildRequested.load());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, EveryRebuild,
    ::testing::Values(RebuildCause{"prepare", [](CountingGraph& g) { g.prepareToPlay(44100.0, 128); }},
                      RebuildCause{"same_prepare_again",
                                   [](CountingGraph& g) { g.prepareToPlay(48000.0, 256); }},
                      RebuildCause{"edit", [](CountingGraph& g) { g.addConnection(link(1, 0, 2, 0)); }},
                      RebuildCause{"hold_released",
                                   [](CountingGraph& g)
                                   {
                                       // Two edits under one hold still have to end in one
                                       // rebuild. The hold is released again within the cause,
                                       // which is what sets the rebuild off.
                                       g.setRebuildEnabled(false);
                                       g.addConnection(link(1, 0, 2, 0));
                                       g.addConnection(link(1, 1, 2, 1));
                                       g.setRebuildEnabled(true);
                                   }},
                      RebuildCause{"trigger", [](CountingGraph& g) { g.triggerRebuild(); }},
                      RebuildCause{"node_added", [](CountingGraph& g) { addStereo(g, 3); }}),
    [](const ::testing::TestParamInfo<RebuildCause>& p) { return std::string(p.param.name); });

TEST(GraphRebuild, ListenersHearOfEachRebuildLaterOnTheMessageThread)
{
    // Declared before the graph and so destroyed after it. Plain members are enough, as the calls
    // arrive on the thread that reads them.
    struct Listener : QXVAudioGraphManagerInterface::GraphListener
    {
        virtual ~Listener() = default;
        void graphRebuilt() override
        {
            ++calls;
            thread = std::this_thread::get_id();
        }
        int calls = 0;
        std::thread::id thread;
    } listener;

    CountingGraph graph;
    graph.addGraphListener(&listener);
    graph.prepareToPlay(48000.0, 256);
    graph.triggerRebuild();
    EXPECT_EQ(listener.calls, 0) << "never inside the rebuild";
    // Two rebuilds, from the prepare and the trigger, give two calls: the notices are not merged
    // into one even though both were waiting.
    EXPECT_TRUE(dispatchUntil([&] { return listener.calls == 2; }, 2000));
    // Leaves time for a surplus third call, which the wait above would not notice because it stops
    // at two.
    runMessageLoopFor(30);
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(listener.thread, std::this_thread::get_id());
    graph.removeGraphListener(&listener);
}

//==============================================================================
TEST(GraphPrepare, SameSettingsKeepTheNodesPreparedAndInstallANewSequence)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    const auto* node = f.graph.getNodeForId(1);
    // The reference count serves as a probe: a sequence holds a reference to the nodes it
    // processes, while the raw pointer taken here adds none.
    const int references = node->getReferenceCount();
    const int rebuilds = f.graph.rebuilds.load();
    f.graph.prepareToPlay(48000.0, 256);

    // With unchanged settings the node keeps its one prepare and is not released; only the
    // sequence is built anew.
    EXPECT_EQ(f.node.getPrepareCalls().size(), 1u);
    EXPECT_TRUE(f.node.getReleaseThreads().empty());
    EXPECT_EQ(f.graph.rebuilds.load(), rebuilds + 1);
    ASSERT_NE(f.graph.getRenderSequence(), nullptr);
    // One reference came with the new sequence and one went with the old, so the count is
    // unchanged. A higher count would mean that the old sequence is still alive.
    EXPECT_EQ(node->getReferenceCount(), references) << "the old sequence went, the new one holds the node";
}

TEST(GraphPrepare, ANewBlockSizeReleasesTheNodesAndPreparesThemAgain)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    f.graph.prepareToPlay(48000.0, 128);

    // Going from 256 to 128 samples releases the node once and then prepares it a second time, so
    // that it learns the new size.
    EXPECT_EQ(f.node.getReleaseThreads().size(), 1u);
    const auto prepares = f.node.getPrepareCalls();
    ASSERT_EQ(prepares.size(), 2u);
    EXPECT_EQ(prepares[1].blockSize, 128);
    EXPECT_EQ(f.graph.getRenderSequence()->getBlockSize(), 128);
}

TEST(GraphRelease, AfterReleaseABlockIsSilentAndTheOldSequenceIsGone)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    const auto* node = f.graph.getNodeForId(1);
    const int referencesWithSequence = node->getReferenceCount();

    f.graph.releaseResources();
    EXPECT_EQ(f.graph.getRenderSequence(), nullptr);
    // Exactly one less: the sequence is really destroyed and not merely hidden from the getter.
    EXPECT_EQ(node->getReferenceCount(), referencesWithSequence - 1) << "the sequence's process op let go";
    EXPECT_FALSE(f.graph.isPrepared());
    EXPECT_EQ(f.node.getReleaseThreads().size(), 1u);
    EXPECT_TRUE(blockIsSilent(f.graph));
    // The silence does not come from the node's output; the node was not called for that block.
    EXPECT_TRUE(f.node.getProcessCalls().empty());
}

TEST(GraphPrepare, UnderAHoldBlocksAreSilentUntilTheHoldEndsThenOneRebuild)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    // Shows first that the chain is audible, so the silence further down can only come from the
    // prepare under the hold.
    ASSERT_FALSE(blockIsSilent(f.graph)) << "the chain passes its input";
    const int before = f.graph.rebuilds.load();

    f.graph.setRebuildEnabled(false);
    // Even with the same settings, this leaves the graph without a sequence it may render until
    // the hold ends.
    f.graph.prepareToPlay(48000.0, 256);
    EXPECT_TRUE(blockIsSilent(f.graph)) << "not passed through";
    // A second block shows that the silence lasts and is not limited to the first block after the
    // prepare.
    EXPECT_TRUE(blockIsSilent(f.graph));
    EXPECT_EQ(f.graph.rebuilds.load(), before);

    f.graph.setRebuildEnabled(true);
    EXPECT_EQ(f.graph.rebuilds.load(), before + 1);
    EXPECT_FALSE(blockIsSilent(f.graph));
}

TEST(GraphPrepare, ANeverPreparedGraphRendersSilenceAndBuildsNoSequence)
{
    ChainFixture f;
    EXPECT_TRUE(blockIsSilent(f.graph));
    // Tries both ways into a rebuild, the direct trigger and the asynchronous one. Without a first
    // prepare, neither may build anything or prepare the node.
    f.graph.triggerRebuild();
    f.graph.handleAsyncUpdate();
    EXPECT_EQ(f.graph.getRenderSequence(), nullptr);
    EXPECT_EQ(f.graph.rebuilds.load(), 0);
    EXPECT_TRUE(f.node.getPrepareCalls().empty());
}

TEST(GraphNonRealtime, AnUnpreparedGraphRebuildsInTheBlockAndRenders)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    f.graph.setNonRealtime(true);
    f.graph.setRebuildEnabled(false);
    // A prepare under a hold is how these tests reach the unprepared state: the graph has its
    // settings, but the rebuild that would make it ready is held back.
    f.graph.prepareToPlay(48000.0, 256);
    ASSERT_FALSE(f.graph.isPrepared());

    // The hold ends on a worker: the rebuild waits for the message thread, but
    // an offline block does not wait for it.
    std::thread([&] { f.graph.setRebuildEnabled(true); }).join();
    // The join guarantees that the hold has ended, but no message loop has run, so the rebuild is
    // still outstanding.
    ASSERT_FALSE(f.graph.isPrepared());
    EXPECT_FALSE(blockIsSilent(f.graph));
    EXPECT_TRUE(f.graph.isPrepared());
    // One process call shows that this very block was rendered after its rebuild, not merely the
    // next one.
    EXPECT_EQ(f.node.getProcessCalls().size(), 1u);
}

TEST(GraphNonRealtime, UnderAHoldTheBlockGivesUpWithSilenceAfterTheWaitAndOneWarning)
{
    // Declared before the fixture, so the folders are still in place while the graph is destroyed.
    ScopedTestFolders folders;
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    f.graph.setNonRealtime(true);
    f.graph.setRebuildEnabled(false);
    f.graph.prepareToPlay(48000.0, 256);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(blockIsSilent(f.graph));
    const auto waited =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Only the lower bound is wall-clock safe; the end of the wait is checked
    // against a stepped clock below.
    EXPECT_GE(waited, 1900.0);

    // Run twice, so that a warning repeated by every pass would be counted twice in the log.
    f.graph.runServiceDuties();
    f.graph.runServiceDuties();
    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(countOccurrences(log, "did not become prepared"), 1) << log;
    f.graph.setRebuildEnabled(true);
}

// The wait is measured by the clock, not by counting pauses: pauses that last
// longer than asked (a loaded machine) or shorter end it at the same time.
TEST(GraphNonRealtime, TheWaitUnderAHoldEndsByTheClockWhateverEachPauseLasts)
{
    for (const double pauseMs : {3.0, 1.0, 0.25})
    {
        SCOPED_TRACE(pauseMs);
        ScopedTestFolders folders;
        ChainFixture f;
        f.graph.prepareToPlay(48000.0, 256);
        f.graph.setNonRealtime(true);
        f.graph.setRebuildEnabled(false);
        f.graph.prepareToPlay(48000.0, 256);

        // Starts away from zero, so a wait that took the clock's value for the elapsed time would
        // end too soon and fail the check.
        double now = 1000.0;
        int pauses = 0;
        // The first function tells the time and the second stands for a pause. Only a pause moves
        // the clock on, so the test is exact and does not really wait.
        f.graph.setOfflineWaitClockForTesting([&] { return now; },
                                              [&]
                                              {
                                                  ++pauses;
                                                  now += pauseMs;
                                              });
        EXPECT_TRUE(blockIsSilent(f.graph));
        const double waited = now - 1000.0;
        EXPECT_GE(waited, BrenvikAudio::AudioProcessorGraph::nonRealtimeWaitMs);
        // The wait may overshoot by less than one pause, because the clock is looked at between
        // pauses.
        EXPECT_LT(waited, BrenvikAudio::AudioProcessorGraph::nonRealtimeWaitMs + pauseMs);
        // Rounded up, as the last pause may be needed only in part: a wait of 10 ms with pauses of
        // 3 ms would take 4 pauses and end at 12 ms.
        EXPECT_EQ(pauses, static_cast<int>(
                              std::ceil(BrenvikAudio::AudioProcessorGraph::nonRealtimeWaitMs / pauseMs)));

        // Once prepared, an offline block neither waits nor stays silent.
        f.graph.setRebuildEnabled(true);
        f.graph.runServiceDuties();
        ASSERT_TRUE(f.graph.isPrepared());
        // Set back to zero so that the check below counts only the pauses of the block that
        // follows.
        pauses = 0;
        EXPECT_FALSE(blockIsSilent(f.graph));
        EXPECT_EQ(pauses, 0);
    }
}

TEST(GraphRealtime, AnUnpreparedGraphNeverRebuildsInsideTheAudioScope)
{
    ChainFixture f;
    f.graph.prepareToPlay(48000.0, 256);
    f.graph.setRebuildEnabled(false);
    f.graph.prepareToPlay(48000.0, 256);
    std::thread([&] { f.graph.setRebuildEnabled(true); }).join();
    {
        // Marks this thread as the audio thread for as long as the object lives. The braces end
        // that before the service duties, which have to run outside the scope.
        const QXVRealtimeScope audio;
        EXPECT_TRUE(blockIsSilent(f.graph));
    }
    // The realtime block left the rebuild alone, where an offline block in the same state would
    // have done it on the spot.
    EXPECT_FALSE(f.graph.isPrepared());
    f.graph.runServiceDuties();
    EXPECT_TRUE(f.graph.isPrepared()) << "the service timer's rebuild on the message thread";
}

TEST(GraphReset, ReachesEveryNodeBypassedOrNotAndFromTheAudioScopeAtTheNextBlock)
{
    ChainFixture f;
    auto& second = TestProcessor::addTo(f.graph, 2);
    // Bypassed and so left unprepared, yet a reset still has to reach it.
    f.graph.getNodeForId(2)->setBypassed(true);
    f.graph.prepareToPlay(48000.0, 256);

    // Outside the audio scope the reset takes effect at once, so both counters are at 1 when the
    // call returns.
    f.graph.reset();
    EXPECT_EQ(f.node.numResets.load(), 1);
    EXPECT_EQ(second.numResets.load(), 1);

    {
        const QXVRealtimeScope audio;
        f.graph.reset();
        EXPECT_EQ(f.node.numResets.load(), 1) << "not inside the audio scope's call";
        // Called for its block only and the result is ignored: the reset asked for inside the
        // scope is carried out here, which takes both counters from 1 to 2.
        blockIsSilent(f.graph);
    }
    EXPECT_EQ(f.node.numResets.load(), 2);
    EXPECT_EQ(second.numResets.load(), 2);
}

//==============================================================================
TEST(GraphIdentity, NamesAndAnswers)
{
    QXVAudioGraphManager graph(nullptr);
    EXPECT_EQ(graph.getName(), "Audio Graph");
    EXPECT_FALSE(graph.supportsDoublePrecisionProcessing());
    EXPECT_EQ(graph.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(graph.acceptsMidi());
    EXPECT_TRUE(graph.producesMidi());
}

struct IOCase
{
    const char* name;
    QXVAudioGraphManager::AudioGraphIOProcessor::IODeviceKind kind;
    const char* expectedName;
    // Seen from the processor, not from the graph: the audio input has 0 inputs and 3 outputs,
    // since it hands the graph's 3 inputs on to other nodes.
    int inputs;
    int outputs;
    bool acceptsMidi;
    bool producesMidi;
};

class GraphEnds : public ::testing::TestWithParam<IOCase>
{
};

TEST_P(GraphEnds, TakeTheGraphsChannelsAndDescribeThemselves)
{
    const auto& c = GetParam();
    QXVAudioGraphManager graph(nullptr);
    // Different numbers of inputs and outputs, so a processor that mixed up the two directions
    // would be caught.
    graph.setPlayConfigDetails(3, 2, 48000.0, 256);
    auto node = graph.addNode(std::make_unique<QXVAudioGraphManager::AudioGraphIOProcessor>(c.kind), 1);
    auto& io = *node->getProcessor();

    EXPECT_EQ(io.getName(), c.expectedName);
    EXPECT_EQ(io.getTotalNumInputChannels(), c.inputs);
    EXPECT_EQ(io.getTotalNumOutputChannels(), c.outputs);
    EXPECT_EQ(io.acceptsMidi(), c.acceptsMidi);
    EXPECT_EQ(io.producesMidi(), c.producesMidi);

    juce::PluginDescription description;
    // The cast to a reference throws if the processor is no plugin instance, so the test fails
    // there instead of going on with a null pointer.
    dynamic_cast<juce::AudioPluginInstance&>(io).fillInPluginDescription(description);
    EXPECT_EQ(description.name, c.expectedName);
    EXPECT_EQ(description.category, "I/O devices");
    EXPECT_EQ(description.pluginFormatName, "Internal");
    EXPECT_EQ(description.manufacturerName, "JUCE");
    EXPECT_EQ(description.version, "1.0");
    EXPECT_FALSE(description.isInstrument);
    // The id is the hash of the name, so renaming one of these processors would also change its
    // id.
    EXPECT_EQ(description.uniqueId, juce::String(c.expectedName).hashCode());
}

using IO = QXVAudioGraphManager::AudioGraphIOProcessor;
// The MIDI kinds have no audio channels in either direction, whatever the graph has. The MIDI
// input produces MIDI for the graph and the MIDI output accepts it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GraphEnds,
    ::testing::Values(IOCase{"audio_input", IO::audioInput, "Audio Input", 0, 3, false, false},
                      IOCase{"audio_output", IO::audioOutput, "Audio Output", 2, 0, false, false},
                      IOCase{"midi_input", IO::midiInput, "MIDI Input", 0, 0, false, true},
                      IOCase{"midi_output", IO::midiOutput, "MIDI Output", 0, 0, true, false}),
    [](const ::testing::TestParamInfo<IOCase>& p) { return std::string(p.param.name); });

//==============================================================================
TEST(GraphLatencyReport, ANodeWithLatencyMakesTheProcessorReportItAfterTheRebuild)
{
    ProcessorRig rig({48000.0, 512});
    ASSERT_EQ(rig.processor.getReportedLatency(), 0);
    TestProcessor::addTo(*rig.processor.getGraph(), 2, 64);
    // The new latency travels in two steps: the rebuild works it out and raises this flag, and the
    // next block takes the flag and makes the processor report the 64 samples.
    EXPECT_TRUE(rig.processor.getGraph()->sequenceRebuilt.load());
    EXPECT_EQ(rig.processor.getGraph()->getRenderLatency(), 64);
    rig.host.runBlock(512);
    EXPECT_FALSE(rig.processor.getGraph()->sequenceRebuilt.load()) << "the block took the flag";
    EXPECT_EQ(rig.processor.getReportedLatency(), 64);
}

// A node's teardown may take other locks (the bus's, as a listener stops
// listening) while a delivery on another thread holds that lock and asks the
// graph about its connections: the graph's locks must be free by then.
TEST(GraphClear, DestroysItsNodesWithTheGraphsLocksFree)
{
    struct OpenGraph : QXVAudioGraphManager
    {
        // The using line below makes the lock's getter public, so that the probe can reach it from
        // outside the class.
        OpenGraph() : QXVAudioGraphManager(nullptr) {}
        using QXVAudioGraphManager::getEditLock;
    };
    struct Probe : TestProcessor
    {
        OpenGraph* graph = nullptr;
        std::atomic<bool>* editFree = nullptr;
        std::atomic<bool>* callbackFree = nullptr;
        ~Probe() override
        {
            // Another thread asks, as a delivering thread would.
            std::thread other(
                [this]
                {
                    // A try from the destroying thread would prove nothing, because JUCE's
                    // critical section lets its holder enter again. Only trying is also needed: a
                    // blocking wait for a lock held by the destroying thread would never end, as
                    // that thread waits in the join.
                    const juce::ScopedTryLock edit(graph->getEditLock());
                    editFree->store(edit.isLocked());
                    const juce::ScopedTryLock callback(graph->getCallbackLock());
                    callbackFree->store(callback.isLocked());
                });
            other.join();
        }
    };
    ScopedTestFolders folders;
    OpenGraph graph;
    // Both start false, so the test also fails if clear does not destroy the probe before it
    // returns.
    std::atomic<bool> editFree{false}, callbackFree{false};
    auto probe = std::make_unique<Probe>();
    probe->graph = &graph;
    probe->editFree = &editFree;
    probe->callbackFree = &callbackFree;
    graph.addNode(std::move(probe), 1);
    addStereo(graph, 2);
    graph.clear();
    EXPECT_TRUE(graph.getNodes().empty());
    EXPECT_EQ(graph.getNodeForId(1), nullptr);
    EXPECT_TRUE(editFree.load());
    EXPECT_TRUE(callbackFree.load());
}
