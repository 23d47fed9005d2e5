// The processing-node base: identity and state tree, the pending changes that
// each block applies first, the tempo cache, level histories, amplitude
// readings, and the prepare and release requests the graph manager serves.

#include "constants/QXVNodeStateIds.h"
#include "graph/GraphTestSupport.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVNodeKinds.h"
#include "support/FakeProcessorInterface.h"
#include "support/HostSimulator.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <stdexcept>
#include <thread>

using namespace tessaly::test;
using Op = TestNode::Op;

namespace
{
// A stereo effect-like node (type 2, no parameter rows) for module 53.
std::unique_ptr<TestNode> makeNode(QXVProcessorInterface* processor = nullptr, int module = 53, int type = 2)
{
    return std::make_unique<TestNode>(module, type, TestNode::Shape{2, 2, true, true}, processor);
}

// The rate and block size are stored on the node first because JUCE's prepareToPlay only receives
// them as arguments and does not record them in the processor.
void prepare(TestNode& node, double rate = 48000.0, int block = 256)
{
    node.setRateAndBufferSizeDetails(rate, block);
    node.prepareToPlay(rate, block);
}

// Calls the node directly with silent input and no MIDI, outside a graph, so a test sees just what
// the node does in one block.
void runBlock(TestNode& node, int n = 256)
{
    juce::AudioBuffer<float> buffer(2, n);
    buffer.clear();
    juce::MidiBuffer midi;
    node.processBlock(buffer, midi);
}

// A processor interface with a session tree (for the tempo scale) and a processor.
class SessionInterface : public FakeProcessorInterface
{
public:
    // Both members are already built when this body runs, so the rate can be set on the processor
    // here.
    SessionInterface() { processor.setRateAndBufferSizeDetails(48000.0, 512); }
    QXVSessionInfo* getSessionInfo() override { return &session; }
    juce::AudioProcessor* getProcessor() override { return &processor; }

    QXVSessionInfo session{this};
    TestProcessor processor;
};
} // namespace

//==============================================================================
TEST(NodeBaseIdentity, StateTreeIsNamedAfterTheModuleAndStartsAsTheDefaultSubPreset)
{
    // The first two numbers of the shape come back below as the sizes of the input and output
    // connection records, 848 and 1.
    TestNode node(7, 15, {848, 1, false, false});
    EXPECT_EQ(node.nodeState.getType().toString(), "QXVADSRNode_Amp_Adsr");
    EXPECT_EQ(node.nodeState.getProperty("SubPresetName").toString(), "DEFAULT");
    EXPECT_EQ(node.getModuleDisplayName(), "Amp Env");
    EXPECT_EQ(node.processorGroupId, QXVProcessorNodeBase::noProcessorGroup);
    EXPECT_EQ(node.inputConnectionRecords.size(), 848u);
    EXPECT_EQ(node.outputConnectionRecords.size(), 1u);
    EXPECT_EQ(node.parameterHandler->getNumRows(), 9);
    EXPECT_FALSE(node.prepared.load());
}

TEST(NodeBaseIdentity, ModuleNumbersOutsideTheTableGiveError)
{
    // These are the direct neighbours of the valid range 1 to 175. Type 2 is a known type, so
    // construction succeeds and only the naming falls back.
    for (const int module : {0, 176})
    {
        TestNode node(module, 2, {2, 2, true, true});
        EXPECT_EQ(node.nodeState.getType().toString(), "ERROR") << module;
        EXPECT_EQ(node.getModuleDisplayName(), "ERROR") << module;
    }
}

TEST(NodeBaseIdentity, DisplayNamesFollowTheModulePlan)
{
    const std::pair<int, const char*> expected[] = {{1, "AudioInputNode"},  {3, "Macro 1"},
                                                    {8, "Env 1"},           {41, "LFO 9"},
                                                    {43, "Follow 9"},       {45, "Velocity / Strike"},
                                                    {50, "Keyboard"},       {52, ""},
                                                    {54, "Input A"},        {55, "Empty A"},
                                                    {59, "Velkor EQ A"},    {168, "Graddo Shifter I"},
                                                    {170, "Output I"},      {172, ""},
                                                    {175, "MidiOutputNode"}};
    for (const auto& [module, name] : expected)
        EXPECT_EQ(moduleDisplayNameForNumber(module), name) << module;
}

TEST(NodeTypes, RowsTimesInstancesCoverEveryParameterAndOtherTypesAreRefused)
{
    int rows = 0;
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const auto* info = QXVNodeKinds::find(type);
        ASSERT_NE(info, nullptr) << type;
        // A type used by several modules counts its rows once per instance, so the total is that
        // of the whole engine and changes if a row or an instance is added to the table.
        rows += info->parameterRows * info->instances;
    }
    EXPECT_EQ(rows, 1533);
    EXPECT_EQ(QXVNodeKinds::find(-1), nullptr);
    EXPECT_EQ(QXVNodeKinds::find(27), nullptr);
    // The constructor refuses an unknown type by throwing, so no node exists with a type that has
    // no table entry.
    EXPECT_THROW(TestNode(53, 27, {2, 2, true, true}), std::invalid_argument);
    EXPECT_THROW(TestNode(53, -1, {2, 2, true, true}), std::invalid_argument);
}

TEST(NodeTypes, TheEnginesModulesUseEachTypeAsOftenAsTheTableSays)
{
    std::vector<int> seen(QXVNodeKinds::numNodeTypes, 0);
    // A negative type marks a module number without a node type, and it must be left out because
    // the type is used as an index into seen.
    for (int module = 1; module <= 175; ++module)
        if (const int type = engineModuleShape(module).nodeType; type >= 0)
            ++seen[static_cast<size_t>(type)];
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
        EXPECT_EQ(seen[static_cast<size_t>(type)], QXVNodeKinds::find(type)->instances) << type;
}

//==============================================================================
// Pending changes, applied at the start of the next block.

TEST(NodeBlockStart, TheFirstBlockRefreshesAndResyncsBeforeTheBlockRefresh)
{
    // A new node starts with a start pending, so its first block does a parameter refresh and a
    // host resync that the second block no longer shows.
    auto node = makeNode();
    prepare(*node);
    runBlock(*node);
    const auto order = node->order();
    const std::vector<Op> expected{Op::updateDerivedState, Op::refreshParameterValues, Op::resyncToHost,
                                   Op::refreshParameterValuesForBlock, Op::processed};
    EXPECT_EQ(order, expected);

    node->clearCounts();
    runBlock(*node);
    EXPECT_EQ(node->order(),
              (std::vector<Op>{Op::updateDerivedState, Op::refreshParameterValuesForBlock, Op::processed}));
}

// One way of flagging changes between two blocks, with the operations the next block should run
// because of them.
struct PendingCase
{
    const char* name;
    std::function<void(TestNode&)> flag;
    std::vector<Op> expected; // after updateDerivedState, up to the block refresh
};

class NodePendingChanges : public ::testing::TestWithParam<PendingCase>
{
};

// Flags the changes on a node that has nothing pending, then compares what the next block did. A
// further block without new flags must fall back to the plain sequence, which shows that the flags
// were consumed.
TEST_P(NodePendingChanges, AreAppliedOnceInTheirFixedOrder)
{
    const auto& c = GetParam();
    auto node = makeNode();
    prepare(*node);
    runBlock(*node); // takes the start flagged at construction
    node->clearCounts();

    c.flag(*node);
    runBlock(*node);
    auto order = node->order();
    // front, back and pop_back are undefined on an empty vector, so the test has to stop here if
    // the block recorded nothing.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), Op::updateDerivedState);
    EXPECT_EQ(order.back(), Op::processed);
    // The derived-state update and the final processing frame the block in these cases, so they
    // are checked above and cut off, leaving only the part that differs.
    order.erase(order.begin());
    order.pop_back();
    EXPECT_EQ(order, c.expected);

    // Nothing is applied twice.
    node->clearCounts();
    runBlock(*node);
    EXPECT_EQ(node->order(),
              (std::vector<Op>{Op::updateDerivedState, Op::refreshParameterValuesForBlock, Op::processed}));
}

INSTANTIATE_TEST_SUITE_P(Cases, NodePendingChanges,
                         ::testing::Values(PendingCase{"start_and_tempo_scale_give_one_refresh",
                                                       [](TestNode& n)
                                                       {
                                                           // Each of the two changes calls for a parameter
                                                           // refresh, but the block must merge them into one.
                                                           n.setTransportPlaying(1);
                                                           n.bpmScalarChanged = true;
                                                       },
                                                       {Op::refreshParameterValues, Op::resyncToHost,
                                                        Op::refreshParameterValuesForBlock}},
                                           // In their order: a stop taken after the start would
                                           // fade out (and reset) the new play.
                                           PendingCase{"stop_then_start_applies_both_stop_first",
                                                       [](TestNode& n)
                                                       {
                                                           n.setTransportPlaying(0);
                                                           n.setTransportPlaying(1);
                                                       },
                                                       {Op::onTransportStopped, Op::refreshParameterValues,
                                                        Op::resyncToHost,
                                                        Op::refreshParameterValuesForBlock}},
                                           PendingCase{"reset_and_resume_give_one_reset",
                                                       [](TestNode& n)
                                                       {
                                                           // A reset request and the resume flag are separate
                                                           // inputs that lead to the same onReset, which may
                                                           // run only once when both are set.
                                                           n.reset();
                                                           n.resetOnResume = true;
                                                       },
                                                       {Op::onReset, Op::refreshParameterValuesForBlock}},
                                           PendingCase{"other_transport_values_change_nothing",
                                                       [](TestNode& n)
                                                       {
                                                           // Only 0 and 1 count as stop and start. Other values
                                                           // must leave no pending change, so the block looks
                                                           // like an ordinary one.
                                                           n.setTransportPlaying(2);
                                                           n.setTransportPlaying(-1);
                                                       },
                                                       {Op::refreshParameterValuesForBlock}}),
                         [](const ::testing::TestParamInfo<PendingCase>& p)
                         { return std::string(p.param.name); });

// There are two flags. Setting bpmScalarChanged is the request; the next block clears it and holds
// bpmScalarChangedThisBlock true until the block after that, so code running within the block can
// still see the change.
TEST(NodeBlockStart, TheTempoScaleFlagIsVisibleForTheWholeBlock)
{
    auto node = makeNode();
    prepare(*node);
    runBlock(*node);
    EXPECT_FALSE(node->bpmScalarChangedThisBlock);
    node->bpmScalarChanged = true;
    runBlock(*node);
    EXPECT_TRUE(node->bpmScalarChangedThisBlock);
    EXPECT_FALSE(node->bpmScalarChanged.load());
    runBlock(*node);
    EXPECT_FALSE(node->bpmScalarChangedThisBlock);
}

TEST(NodeBlockStart, AnUnpreparedNodeIsSilentAndAsksForAPrepare)
{
    auto node = makeNode();
    juce::AudioBuffer<float> buffer(2, 64);
    // The buffer starts at 0.5 so that the silence found afterwards must have been written by the
    // node and not left over from a cleared buffer.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 64);
    juce::MidiBuffer midi;
    node->processBlock(buffer, midi);

    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0f);
    EXPECT_TRUE(node->prepareWanted.load());
    EXPECT_EQ(node->count(Op::processed), 0);
    // Preparing can allocate, so the block only raises prepareWanted and leaves the work to the
    // service on the message thread.
    EXPECT_EQ(node->numPrepares(), 0) << "never prepared inside the block";
}

TEST(NodeVoicedModulation, ResetWithoutVoicesOnlyMarksThePreparedNode)
{
    auto node = makeNode();
    int resets = 0;
    node->voicedModsHandler->onResetVoices = [&] { ++resets; };
    // With no voices the callback is not called and only the prepared flag changes, although
    // prepareToPlay has not run on this node.
    node->_resetVoicedModulation();
    EXPECT_TRUE(node->prepared.load());
    EXPECT_EQ(resets, 0);

    auto& voices = *node->voicedModsHandler;
    // Every voice field gets a value that differs from its reset state, so a field the reset left
    // out would show up below.
    voices.voiceCount = 2;
    voices.voiceValues = {0.3f, 0.4f};
    voices.voiceStartValues = {0.1f, 0.2f};
    voices.voiceOrder = {1, 0};
    voices.lastStoppedVoice = 1;
    node->_resetVoicedModulation();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(voices.voiceValues, (std::vector<float>{voices.idleValue, voices.idleValue}));
    EXPECT_EQ(voices.voiceStartValues, (std::vector<float>{voices.idleValue, voices.idleValue}));
    EXPECT_TRUE(voices.voiceOrder.empty());
    EXPECT_EQ(voices.lastStoppedVoice, 0);
}

//==============================================================================
// Prepare and release requests in a graph, served on the message thread.

namespace
{
// A small graph of audio input 1, the test node 53 and audio output 174, joined on channel 0 and
// prepared once. That one prepare is included in the counts the tests check.
struct NodeInGraph
{
    NodeInGraph()
    {
        using IO = QXVAudioGraphManager::AudioGraphIOProcessor;
        graph.addNode(std::make_unique<IO>(IO::audioInput), 1);
        graph.addNode(std::make_unique<IO>(IO::audioOutput), 174);
        // The graph takes ownership of the node, so the plain pointer is taken before the move and
        // is valid only while the graph keeps the node.
        auto owned = makeNode();
        node = owned.get();
        graph.addNode(std::move(owned), 53);
        graph.addConnection(1, 0, 53, 0, true);
        graph.addConnection(53, 0, 174, 0, true);
        graph.prepareToPlay(48000.0, 256);
    }

    // Runs one block as the audio thread would and tells whether anything was heard. The input is
    // silent, so a true result means that the node itself produced the signal.
    bool block()
    {
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        const QXVRealtimeScope audio;
        graph.processBlock(buffer, midi);
        return buffer.getMagnitude(0, 256) > 0.0f;
    }

    QXVAudioGraphManager graph{nullptr};
    TestNode* node = nullptr;
};
} // namespace

TEST(NodeRequests, ABypassedBlockAsksOnceForARelease)
{
    NodeInGraph g;
    ASSERT_TRUE(g.node->prepared.load());
    // Sets the bypass on the graph's node entry directly, not through setNodeBypassed, which would
    // release at once and leave no request for the blocks to raise.
    g.graph.getNodeForId(53)->setBypassed(true);
    for (int i = 0; i < 4; ++i)
        g.block();
    EXPECT_TRUE(g.node->releaseWanted.load());
    EXPECT_EQ(g.node->numReleases(), 0) << "not on the audio path";

    g.graph.runServiceDuties();
    // A further block and service round follow the release to show that a bypassed node which is
    // already unprepared does not ask again, so the release count stays at 1.
    g.block();
    g.graph.runServiceDuties();
    EXPECT_EQ(g.node->numReleases(), 1);
    EXPECT_FALSE(g.node->prepared.load());
    EXPECT_FALSE(g.node->releaseWanted.load()) << "an unprepared node asks for nothing";
}

TEST(NodeRequests, AResumedUnpreparedNodeIsPreparedByTheServiceAndThenPlays)
{
    NodeInGraph g;
    g.graph.releaseNode(53);
    ASSERT_FALSE(g.node->prepared.load());
    EXPECT_FALSE(g.block()) << "silent while unprepared";
    EXPECT_TRUE(g.node->prepareWanted.load());

    g.graph.runServiceDuties();
    EXPECT_TRUE(g.node->prepared.load());
    // The prepare must run on the thread that called runServiceDuties, here the test's own, and
    // not on one that processes audio.
    EXPECT_EQ(g.node->prepareThreads().back(), std::this_thread::get_id());
    EXPECT_TRUE(g.block());
}

TEST(NodeRequests, ByPassSwitchReleasesAndPreparesAtOnceOnceTheGraphWasPrepared)
{
    NodeInGraph g;
    // Unlike a bypass set on the node entry, this call releases before it returns, with no block
    // or service round needed.
    g.graph.setNodeBypassed(53, true);
    EXPECT_FALSE(g.node->prepared.load());
    EXPECT_TRUE(g.graph.isNodeBypassed(53));
    EXPECT_FALSE(g.node->resetOnResume.load());

    g.graph.setNodeBypassed(53, false);
    EXPECT_TRUE(g.node->prepared.load());
    EXPECT_FALSE(g.graph.isNodeBypassed(53));
    // The flag makes the next block reset the node, so that it does not resume with what it held
    // before the bypass.
    EXPECT_TRUE(g.node->resetOnResume.load());
    // One prepare came from building the graph and one from lifting the bypass.
    EXPECT_EQ(g.node->numPrepares(), 2);
    EXPECT_EQ(g.node->numReleases(), 1);
}

TEST(NodeRequests, BeforeTheFirstPrepareTheBypassSwitchOnlySetsTheFlags)
{
    // This graph is never given a rate or block size, so there is nothing to prepare the node with
    // and switching the bypass must not try.
    QXVAudioGraphManager graph(nullptr);
    auto owned = makeNode();
    auto* node = owned.get();
    graph.addNode(std::move(owned), 53);
    graph.setNodeBypassed(53, true);
    EXPECT_TRUE(graph.isNodeBypassed(53));
    EXPECT_TRUE(graph.getNodeForId(53)->isBypassed());
    graph.setNodeBypassed(53, false);
    EXPECT_EQ(node->numPrepares(), 0);
    EXPECT_EQ(node->numReleases(), 0);
}

//==============================================================================
// Host tempo and time, at most one question per block.

namespace
{
// A play head that counts its questions and can withhold each answer: providesPosition false gives
// no position at all, while a bpm of 0 or a negative time leaves only that value out.
class CountingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++questions;
        if (!providesPosition)
            return {};
        PositionInfo info;
        if (bpm > 0.0)
            info.setBpm(bpm);
        if (time >= 0)
            info.setTimeInSamples(time);
        return info;
    }

    // Mutable because getPosition is const in JUCE's interface and still has to count.
    mutable int questions = 0;
    bool providesPosition = true;
    double bpm = 0.0;
    juce::int64 time = -1;
};
} // namespace

TEST(NodeHostTempo, WithoutAPlayHeadIs120AndScalesWithTheSessionsTempoScale)
{
    // Declared before the node, which gets a pointer to it, so that it is destroyed after the
    // node.
    SessionInterface processor;
    auto node = makeNode(&processor);
    prepare(*node);
    runBlock(*node);
    EXPECT_FLOAT_EQ(node->getHostBpm(), 120.0f);
    EXPECT_EQ(node->getHostTimeInSamples(), 0);
    processor.session.tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    // The scale of 2 in the session tree doubles the 120 used without a play head.
    EXPECT_FLOAT_EQ(node->getScaledBpm(), 240.0f);
}

TEST(NodeHostTempo, IsAskedOncePerBlockAndFallsBackToTheLastBlock)
{
    auto node = makeNode();
    CountingPlayHead playHead;
    playHead.bpm = 140.0;
    playHead.time = 4800;
    node->setPlayHead(&playHead);
    prepare(*node);

    runBlock(*node);
    EXPECT_FLOAT_EQ(node->getHostBpm(), 140.0f);
    EXPECT_FLOAT_EQ(node->getHostBpm(), 140.0f);
    EXPECT_EQ(node->getHostTimeInSamples(), 4800);
    // Tempo and time are fetched separately, which makes two questions. The second tempo call in
    // this block is answered from the cache.
    EXPECT_EQ(playHead.questions, 2) << "one per value and block";

    // With no position at all the node keeps the last known values, 140 and 4800, instead of going
    // back to its defaults.
    playHead.providesPosition = false;
    runBlock(*node);
    EXPECT_FLOAT_EQ(node->getHostBpm(), 140.0f) << "the previous block's tempo";
    EXPECT_EQ(node->getHostTimeInSamples(), 4800);
}

TEST(NodeHostTempo, APositionWithoutATempoCaches120)
{
    auto node = makeNode();
    CountingPlayHead playHead;
    playHead.bpm = 90.0;
    node->setPlayHead(&playHead);
    prepare(*node);
    runBlock(*node);
    EXPECT_FLOAT_EQ(node->getHostBpm(), 90.0f);

    // Here a position exists but carries no tempo. That gives 120 and not the previous block's 90,
    // unlike the case where the whole position is missing.
    playHead.bpm = 0.0;
    runBlock(*node);
    EXPECT_FLOAT_EQ(node->getHostBpm(), 120.0f);
    const int asked = playHead.questions;
    EXPECT_FLOAT_EQ(node->getHostBpm(), 120.0f);
    EXPECT_EQ(playHead.questions, asked) << "cached for the block";
}

//==============================================================================
// Level histories.

struct LevelStepCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    int everyNthBlock; // an entry is written at every n-th block
};

class LevelHistoryStep : public ::testing::TestWithParam<LevelStepCase>
{
};

// Samples are counted up to 10 ms, which is 480 at 48 kHz and 441 at 44.1 kHz, and the count
// starts from zero after an entry. With blocks of 460 at 48 kHz the second block reaches 920 and
// writes; carrying the extra 440 over would make the third block write too, but the next entry
// comes at the fourth.
TEST_P(LevelHistoryStep, OneEntryPer10MsOfAudioWithExtraSamplesDropped)
{
    const auto& c = GetParam();
    auto node = makeNode();
    node->setNumLevelHistories(1);
    prepare(*node, c.sampleRate, c.blockSize);
    auto& history = *node->getLevelHistory(0);
    // The ring has as many places as the rate has samples per second. At 48 kHz with 100 entries a
    // second that is 480 seconds of levels.
    EXPECT_EQ(history.capacity, static_cast<int>(c.sampleRate));

    for (int block = 1; block <= 12; ++block)
    {
        node->pushOutputLevel(0, 0.5f, c.blockSize);
        // The integer division gives the entries due so far: with one at every second block, block
        // 5 still expects 2.
        EXPECT_EQ(history.getWrittenCount(), block / c.everyNthBlock) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelHistoryStep,
                         ::testing::Values(LevelStepCase{"rate_48k_blocks_of_256", 48000.0, 256, 2},
                                           LevelStepCase{"rate_48k_blocks_of_480", 48000.0, 480, 1},
                                           LevelStepCase{"rate_48k_blocks_of_460", 48000.0, 460, 2},
                                           LevelStepCase{"rate_44k1_blocks_of_441", 44100.0, 441, 1},
                                           LevelStepCase{"rate_44k1_blocks_of_460", 44100.0, 460, 1},
                                           LevelStepCase{"rate_44k1_blocks_of_440", 44100.0, 440, 2}),
                         [](const ::testing::TestParamInfo<LevelStepCase>& p)
                         { return std::string(p.param.name); });

TEST(LevelHistory, AHigherEarlierPeakIsWrittenAndTheBlocksOwnLevelCarriedOn)
{
    auto node = makeNode();
    node->setNumLevelHistories(1);
    prepare(*node, 48000.0, 256);
    auto& history = *node->getLevelHistory(0);

    node->pushOutputLevel(0, 0.9f, 256);
    // This push completes the 10 ms. The entry takes the higher earlier 0.9, and the block's own
    // 0.2 becomes the starting peak of the next entry.
    node->pushOutputLevel(0, 0.2f, 256);
    ASSERT_EQ(history.getWrittenCount(), 1);
    EXPECT_FLOAT_EQ(history.getEntry(0), 0.9f);

    node->pushOutputLevel(0, 0.1f, 256);
    node->pushOutputLevel(0, 0.1f, 256);
    ASSERT_EQ(history.getWrittenCount(), 2);
    EXPECT_FLOAT_EQ(history.getEntry(1), 0.2f) << "the carried level beats the later ones";

    // The last entry carried 0.1 on, so the peak stays 0.1 and the closing 0.05 does not lower it.
    node->pushOutputLevel(0, 0.1f, 256);
    node->pushOutputLevel(0, 0.05f, 256);
    EXPECT_FLOAT_EQ(history.getEntry(2), 0.1f);
}

TEST(LevelHistory, WrapsAfterCapacityEntriesAndAReaderIsOfferedAtMostCapacityLessOne)
{
    auto node = makeNode();
    node->setNumLevelHistories(2);
    // The capacity follows the sample rate, so a rate of 50 gives a ring small enough to fill and
    // wrap here.
    prepare(*node, 50.0, 16);
    auto& history = *node->getLevelHistory(1);
    ASSERT_EQ(history.capacity, 50);

    for (int i = 0; i < 50; ++i)
        node->appendLevelValue(1, static_cast<float>(i));
    // After 50 appends the write index is back at place 0, while the written count keeps growing
    // and does not wrap with it.
    EXPECT_EQ(history.writeIndex, 0);
    EXPECT_EQ(history.getWrittenCount(), 50);
    // The entry the writer overwrites next is never offered.
    QXVLevelHistory::Reader reader;
    EXPECT_EQ(history.getUnreadCount(reader), 49);

    // The 51st value overwrites place 0. The reader is offered the newest 49 entries, numbers 2 to
    // 50, so its first value is 2.
    node->appendLevelValue(1, 99.0f);
    EXPECT_EQ(history.writeIndex, 1);
    EXPECT_EQ(history.getWrittenCount(), 51);
    EXPECT_EQ(history.getUnreadCount(reader), 49);
    EXPECT_EQ(history.readNext(reader), std::optional<float>(2.0f)) << "0 and 1 are gone or going";
    // getEntry takes a place in the ring and not the number of the written value, so place 0 now
    // shows 99.
    EXPECT_FLOAT_EQ(history.getEntry(0), 99.0f);
    EXPECT_EQ(node->getLevelHistory(0)->getWrittenCount(), 0) << "the other history is untouched";
}

TEST(LevelHistory, HistoriesAreEmptyUntilPreparedAndPushesToMissingOnesDoNothing)
{
    auto node = makeNode();
    node->setNumLevelHistories(1);
    EXPECT_EQ(node->getLevelHistory(0)->capacity, 0);
    // 100000 samples are far more than 10 ms at common rates, so it is the missing ring that
    // prevents an entry and not too short a block.
    node->pushOutputLevel(0, 0.5f, 100000);
    node->pushOutputLevel(3, 0.5f, 100000);
    node->appendLevelValue(-1, 0.5f);
    EXPECT_EQ(node->getLevelHistory(0)->getWrittenCount(), 0);
    EXPECT_EQ(node->getLevelHistory(3), nullptr);
}

//==============================================================================
TEST(NodeAmplitudes, KeysAreFixedAndAMissingOneReadsZeroWithoutBeingAdded)
{
    auto node = makeNode();
    node->addAmplitudeKey("OUTPUT_AMP_LEFT");
    // Only addAmplitudeKey creates a key. Setting or reading an unknown one leaves the set of keys
    // as it is, so the 0.3 below is dropped and reads back as 0.
    node->setAmplitude("OUTPUT_AMP_LEFT", 0.7f);
    node->setAmplitude("INPUT_AMP_LEFT", 0.3f);

    EXPECT_FLOAT_EQ(node->getAmplitude("OUTPUT_AMP_LEFT"), 0.7f);
    EXPECT_EQ(node->getAmplitude("INPUT_AMP_LEFT"), 0.0f);
    EXPECT_FALSE(node->hasAmplitudeKey("INPUT_AMP_LEFT"));
}
