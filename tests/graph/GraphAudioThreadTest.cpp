// The graph on the audio thread: no allocation and no free once prepared, on
// a graph shaped like the engine; no prepare, release, rebuild, post or log
// there; and a block that finds a node locked by another thread still returns.

#include "core/QXVRealtime.h"
#include "graph/GraphTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using namespace tessaly::test;

namespace
{
// The 175-node graph prepared with 256-sample sub-blocks, and a block feeder
// that sends 64 MIDI events per block.
struct EngineBench
{
    // Builds the graph before preparing it, so prepareToPlay reaches the nodes that block() later
    // renders. The graph is only referenced, so it must outlive the bench.
    explicit EngineBench(double sampleRate, QXVAudioGraphManager& graphToUse) : graph(graphToUse)
    {
        buildEngineShapedGraph(graph, 200);
        graph.prepareToPlay(sampleRate, 256);
        storage.clear();
        // Reserved up front, so block() can refill the buffer without growing it: clear() keeps
        // the storage, and 64 note-ons at 9 bytes each (a 4-byte position, a 2-byte size, 3 bytes
        // of message) need 576 of these 65536 bytes.
        midi.ensureSize(64 * 1024);
    }

    // One block of n samples; returns the allocations and frees processBlock made.
    std::pair<std::size_t, std::size_t> block(int n)
    {
        // The input is made before the counter starts, so only what processBlock does is counted.
        // n must not exceed 4096, the length of storage.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                storage.setSample(ch, i, random.nextFloat() - 0.5f);
        midi.clear();
        // Spreads the events over the block in ascending order and below n: with n = 256 they land
        // on 0, 4, 8 and so on up to 252, and with n = 1 the integer division puts all 64 on
        // sample 0.
        for (int e = 0; e < 64; ++e)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36 + e, 0.5f), e * n / 64);
        juce::AudioBuffer<float> view(storage.getArrayOfWritePointers(), 2, n);

        const QXVRealtimeScope audio;
        const ScopedAllocationCount counter;
        graph.processBlock(view, midi);
        return {counter.count(), counter.frees()};
    }

    QXVAudioGraphManager& graph;
    juce::AudioBuffer<float> storage{2, 4096};
    juce::MidiBuffer midi;
    juce::Random random{42};
};

// Gives 1000 lengths from 1 to 4096, since nextInt(4096) yields 0 to 4095, so none exceeds
// EngineBench's storage. The fixed seed repeats the same sequence in each run.
std::vector<int> randomLengths()
{
    juce::Random random(7);
    std::vector<int> lengths(1000);
    for (auto& n : lengths)
        n = 1 + random.nextInt(4096);
    return lengths;
}

// One set of parameters. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores, and blockLengths must not be empty because its first entry serves as the
// warm-up.
struct AllocationCase
{
    const char* name;
    double sampleRate;
    std::vector<int> blockLengths;
};
} // namespace

// Checks the counter that the tests below rely on: if it missed aligned calls or frees, their zero
// counts would prove nothing. Three pairs of allocation and free plus one free of null must give 3
// and 3.
TEST(AllocationCounter, SeesAlignedAllocationsAndFrees)
{
    // Through a volatile pointer, so that the compiler cannot drop the pairs.
    static void* volatile keep = nullptr;
    std::size_t allocations = 0, frees = 0;
    {
        const ScopedAllocationCount counter;
        void* aligned = nullptr;
        ASSERT_EQ(posix_memalign(&aligned, 64, 1000), 0);
        keep = aligned;
        std::free(keep);
        keep = std::aligned_alloc(64, 1024);
        std::free(keep);
        keep = nullptr;
        std::free(keep);
        juce::HeapBlock<float> block(100);
        keep = block.get();
        block.free();
        allocations = counter.count();
        frees = counter.frees();
    }
    EXPECT_EQ(allocations, 3u);
    EXPECT_EQ(frees, 3u) << "freeing null is no free";
}

class EngineGraphAllocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P(EngineGraphAllocation, BlocksAllocateAndFreeNothingAfterOneWarmUpBlock)
{
    const auto& c = GetParam();
    QXVAudioGraphManager graph(nullptr);
    EngineBench bench(c.sampleRate, graph);
    ASSERT_TRUE(graph.isPrepared());
    // The first block may allocate; its counts are dropped. The loop below then renders that same
    // length again, this time counted, together with any longer ones that follow.
    bench.block(c.blockLengths.front());

    std::size_t allocations = 0, frees = 0;
    for (const int n : c.blockLengths)
    {
        const auto [a, f] = bench.block(n);
        allocations += a;
        frees += f;
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);

    // Guards against an empty success: a graph that rendered nothing would allocate nothing too.
    auto* synth = testNode(graph, 52);
    EXPECT_GT(synth->count(TestNode::Op::processed), 0) << "the engine's nodes ran";
    EXPECT_FALSE(bench.midi.isEmpty()) << "the MIDI came back through the graph";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineGraphAllocation,
    ::testing::Values(AllocationCase{"rate_44k1_blocks_of_256", 44100.0, {256, 256, 256}},
                      AllocationCase{"rate_48k_blocks_of_256", 48000.0, {256, 256, 256}},
                      AllocationCase{"rate_96k_blocks_of_256", 96000.0, {256, 256, 256}},
                      AllocationCase{"blocks_of_1", 48000.0, {1, 1, 1, 1}},
                      AllocationCase{"blocks_of_64", 48000.0, {64, 64, 64}},
                      AllocationCase{"blocks_of_1000", 48000.0, {1000, 1000}},
                      AllocationCase{"blocks_of_4096", 48000.0, {4096, 4096}},
                      AllocationCase{"mixed_sizes", 44100.0, {4096, 1, 64, 1000, 256, 17}},
                      AllocationCase{"random_lengths", 48000.0, randomLengths()}),
    [](const ::testing::TestParamInfo<AllocationCase>& p) { return std::string(p.param.name); });

// The bench belongs to the audio thread from its start until the join; the test's thread touches
// only the graph and the atomics meanwhile. Nothing in between may return early, since destroying
// a std::thread that is still joinable ends the program.
TEST(EngineGraphAudioThread, AllocatesNothingWhileTheMessageThreadFlipsBypass)
{
    QXVAudioGraphManager graph(nullptr);
    EngineBench bench(48000.0, graph);
    bench.block(256);

    std::atomic<bool> done{false};
    std::atomic<std::size_t> allocations{0}, frees{0};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                const auto [a, f] = bench.block(256);
                allocations += a;
                frees += f;
                ++blocks;
            }
        });

    // Slot A's effects take turns: one bypassed, the next one playing. The
    // flips go on for at least 600 ms and until both sides have done their
    // share, however slowly a loaded machine runs either thread.
    const auto start = std::chrono::steady_clock::now();
    int flips = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600) || blocks.load() < 100 ||
           flips <= 50)
    {
        // Walks through modules 56 to 65 and round again, so flip 0 and flip 10 both switch 56 and
        // the second undoes the first. The loop's minimum of 51 flips switches each module at
        // least five times.
        const int module = 56 + flips % 10;
        graph.setNodeBypassed(module, !graph.isNodeBypassed(module));
        graph.runServiceDuties();
        ++flips;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
    audio.join();

    EXPECT_GT(flips, 50);
    EXPECT_GE(blocks.load(), 100);
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(frees.load(), 0u);
}

namespace
{
// Notes which thread runs each rebuild, through the hook the graph calls, and then lets the base
// class do its own part.
class RebuildThreadGraph : public QXVAudioGraphManager
{
public:
    RebuildThreadGraph() : QXVAudioGraphManager(nullptr) {}

    std::vector<std::thread::id> rebuildThreads() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return threads;
    }

protected:
    void renderingSequenceRebuilt() override
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            threads.push_back(std::this_thread::get_id());
        }
        QXVAudioGraphManager::renderingSequenceRebuilt();
    }

private:
    mutable std::mutex lock;
    std::vector<std::thread::id> threads;
};
} // namespace

TEST(EngineGraphAudioThread, NothingIsPreparedReleasedRebuiltPostedOrLoggedOnIt)
{
    RebuildThreadGraph graph;
    EngineBench bench(48000.0, graph);
    // The count is kept for the class, not per graph, so the test compares it with this starting
    // value instead of zero.
    const int violationsBefore = QXVRealtimeScope::getViolationCount();
    const auto audioThreadIdPromise = std::make_shared<std::promise<std::thread::id>>();
    auto audioThreadId = audioThreadIdPromise->get_future();

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            audioThreadIdPromise->set_value(std::this_thread::get_id());
            while (!done.load())
            {
                bench.block(128);
                ++blocks;
            }
        });
    const auto audioId = audioThreadId.get();

    // Bypass switches, a node released behind the graph's back (it asks for
    // its prepare), rebuilds from edits and a transport flip.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500) || i < 40; ++i)
    {
        graph.setNodeBypassed(57, i % 2 == 0);
        if (i % 5 == 0)
            graph.releaseNode(172);
        if (i % 7 == 0)
            graph.addConnection(3, 0, 172, 4 + i % 47, false);
        // Takes back the connection added three passes earlier: pass 7 adds input 4 + 7 = 11, and
        // pass 10 computes 4 + (10 - 3) = 11 again. Forty passes thus bring six adds and six
        // removals.
        if (i % 7 == 3)
            graph.removeConnection(3, 0, 172, 4 + (i - 3) % 47, false);
        graph.setTransportPlayingOnNodes(i % 2);
        graph.markBpmScalarChanged();
        graph.runServiceDuties();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The last release's prepare request is served too.
    for (int i = 0; i < 500 && !testNode(graph, 172)->prepared.load(); ++i)
    {
        // Gives up after 500 tries of 2 ms, about a second, and leaves it to the expectation after
        // the join to report that. Blocks keep running meanwhile because done is not set yet.
        graph.runServiceDuties();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    audio.join();

    EXPECT_GT(blocks.load(), 20);
    const auto main = std::this_thread::get_id();
    for (int module = 3; module <= 173; ++module)
    {
        const auto* node = testNode(graph, module);
        for (const auto id : node->prepareThreads())
            ASSERT_NE(id, audioId) << "prepared on the audio thread: module " << module;
        for (const auto id : node->releaseThreads())
            ASSERT_NE(id, audioId) << "released on the audio thread: module " << module;
    }
    EXPECT_GE(testNode(graph, 172)->numReleases(), 2);
    EXPECT_TRUE(testNode(graph, 172)->prepared.load()) << "its prepare request was served";
    const auto rebuilds = graph.rebuildThreads();
    EXPECT_GE(rebuilds.size(), 5u);
    for (const auto id : rebuilds)
        EXPECT_EQ(id, main);
    EXPECT_EQ(QXVRealtimeScope::getViolationCount(), violationsBefore) << "nothing posted or logged there";
}

TEST(GraphNodeLock, ABlockReturnsWhileAnotherThreadHoldsANodeAndThatNodeIsSilent)
{
    QXVAudioGraphManager graph(nullptr);
    auto& node =
        TestProcessor::addTo(TestProcessor::makeChainGraph(graph), 1, 0, TestProcessor::AudioMode::ramp);
    graph.prepareToPlay(48000.0, 256);

    // The block needs a thread of its own: JUCE's CriticalSection is re-entrant, so the thread
    // that holds the lock would simply take it again and nothing would be tested. The buffer
    // starts cleared, so sound in it can come only from the graph.
    const auto runBlockElsewhere = [&]
    {
        return std::async(std::launch::async,
                          [&]
                          {
                              juce::AudioBuffer<float> buffer(2, 256);
                              buffer.clear();
                              juce::MidiBuffer midi;
                              const QXVRealtimeScope audio;
                              graph.processBlock(buffer, midi);
                              return buffer.getMagnitude(0, 0, 256);
                          });
    };

    {
        const juce::ScopedLock held(graph.getNodeForId(1)->getProcessorLock());
        auto result = runBlockElsewhere();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "the block waited";
        EXPECT_EQ(result.get(), 0.0f);
        EXPECT_TRUE(node.getProcessCalls().empty());
    }

    auto result = runBlockElsewhere();
    // With the lock free again the node plays. The ramp's peak over 256 samples is its last one,
    // index 255.
    EXPECT_EQ(result.get(), TestProcessor::rampValue(0, 255));
}

TEST(GraphNodeLock, ABlockReturnsWhileAnotherThreadChangesTheGraph)
{
    QXVAudioGraphManager graph(nullptr);
    TestProcessor::addTo(TestProcessor::makeChainGraph(graph), 1, 0, TestProcessor::AudioMode::ramp);
    graph.prepareToPlay(48000.0, 256);

    const juce::ScopedLock held(graph.getCallbackLock());
    auto result = std::async(std::launch::async,
                             [&]
                             {
                                 juce::AudioBuffer<float> buffer(2, 256);
                                 // The non-zero fill tells a cleared output from an untouched one:
                                 // a graph that merely returned would leave 0.5 in the buffer.
                                 for (int ch = 0; ch < 2; ++ch)
                                     juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 256);
                                 juce::MidiBuffer midi;
                                 const QXVRealtimeScope audio;
                                 graph.processBlock(buffer, midi);
                                 // This overload takes the peak over both channels, so neither may
                                 // keep any of the input.
                                 return buffer.getMagnitude(0, 256);
                             });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0.0f);
}
