// Preset loads while the audio thread renders: inside the fade nothing is
// heard, the render thread allocates nothing, and the rebuilds asked for during
// a load run once after it.

#include "TessalyAudioProcessor.h"
#include "dsp/voice/QXVFunctionalFadeOut.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaly::test;

namespace
{
struct RebuildCounter final : QXVAudioGraphManagerInterface::GraphListener
{
    ~RebuildCounter() = default;
    void graphRebuilt() override { ++count; }
    // Only ever grows. The test takes a snapshot before each load and checks the difference, so
    // rebuilds from earlier loads do not matter.
    std::atomic<int> count{0};
};

// While the synth's new state is being put in place: asks for a rebuild, and
// holds the load a moment so that the render thread renders blocks meanwhile.
struct RebuildDuringLoad : juce::ValueTree::Listener
{
    explicit RebuildDuringLoad(QXVAudioGraphManager& g) : graph(g) {}
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
    {
        // Both ways of asking are used on every property change, so a load that changes several
        // properties asks many times and still has to end in one rebuild.
        graph.triggerRebuild();
        graph.requestRebuild();
        // Only the first change since the last reset sleeps. The render loop pauses 200
        // microseconds between blocks, so 5 ms leaves room for several blocks inside the load.
        if (asked++ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QXVAudioGraphManager& graph;
    // The test sets this back to 0 after each load, which makes the next load hold again. A value
    // above 0 also proves that the load touched the synth's state.
    int asked = 0;
};
} // namespace

TEST(PresetLoadAudio, LoadsWhileRenderingAreSilentAllocateNothingAndRebuildOnce)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    constexpr int blockSize = 256;
    processor.prepareToPlay(48000.0, blockSize);
    auto& graph = *processor.getGraph();
    auto* synth = dynamic_cast<QXVTessalyNode*>(graph.getNode(52));
    ASSERT_NE(synth, nullptr);
    synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.5f, 440.0f);

    // Gathered before the render thread starts, so anyLoading walks a fixed list and adds no
    // allocations to the count. The nodes must outlive that thread.
    std::vector<QXVProcessorNodeBase*> nodes;
    for (auto* node : graph.getAllNodes())
        nodes.push_back(node);
    const auto anyLoading = [&nodes]
    {
        for (const auto* node : nodes)
            if (node->stateLoading.load())
                return true;
        return false;
    };
    const auto& synthLoading = graph.getNode(52)->stateLoading;
    const auto& fade = processor.getOutputFade();

    // Blocks rendered wholly while the synth loads are silent whatever the
    // fade did; blocks rendered while any node loads after the fade-out had
    // finished stay silent until the load is done.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, synthLoadingBlocks{0}, audibleWhileSynthLoads{0}, mutedLoadingBlocks{0},
        audibleWhileMutedLoad{0}, audible{0};
    std::atomic<size_t> allocations{0};
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize(256);
            // Counting starts after both buffers have their storage, so only the loop is measured.
            const ScopedAllocationCount counter;
            while (!stop.load())
            {
                buffer.clear();
                midi.clear();
                // The flags are read on both sides of processBlock because a load can begin or end
                // in the middle of a block.
                const bool synthBefore = synthLoading.load();
                const bool loadingBefore = anyLoading();
                const bool mutedBefore = fade.isMuted();
                processor.processBlock(buffer, midi);
                // Needs the flag at both ends. A block that starts before the load (false, then
                // true) may rightly hold sound and is not judged.
                const bool synthThroughout = synthBefore && synthLoading.load();
                // Either end is enough here, because the fade had already muted the output before
                // the block began.
                const bool loading = loadingBefore || anyLoading();
                const float level =
                    juce::jmax(buffer.getMagnitude(0, 0, blockSize), buffer.getMagnitude(1, 0, blockSize));
                ++blocks;
                if (level > 0.0f)
                    ++audible;
                if (synthThroughout)
                {
                    ++synthLoadingBlocks;
                    if (level > 0.0f)
                        ++audibleWhileSynthLoads;
                }
                if (loading && mutedBefore)
                {
                    ++mutedLoadingBlocks;
                    if (level > 0.0f)
                        ++audibleWhileMutedLoad;
                }
                // A 256-sample block lasts about 5.3 ms at 48 kHz. This loop runs much faster than
                // real time, so that many blocks fall inside a short load.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Read on the render thread while the counter is still in scope. The test may use the
            // value only after the join.
            allocations = counter.count();
        });

    // The synth plays before the loads begin.
    ASSERT_TRUE(dispatchUntil([&] { return audible.load() > 20; }, 5000));

    RebuildCounter rebuilds;
    graph.addGraphListener(&rebuilds);
    RebuildDuringLoad asker(graph);
    auto& actions = processor.getPresetManager()->getPresetActions();
    juce::ValueTree preset;
    actions.createPresetState(preset, false);
    // A ValueTree is a handle to shared data, so setting a property through synthState changes the
    // preset that is loaded below.
    auto synthState = preset.getChildWithName("App_State")
                          .getChildWithName("Node_Properties")
                          .getChildWithName("QXVTessalyNode_Main");
    for (int load = 0; load < 20; ++load)
    {
        SCOPED_TRACE(load);
        if (load == 10)
        {
            // A fade-out that nobody waited for, right before a load.
            std::thread other([&] { processor.fadeOutOutput(); });
            other.join();
        }
        // A new value for each load, since a ValueTree reports no change when a property is set to
        // the value it already has.
        synthState.setProperty("Load", load, nullptr);
        // Listeners belong to this ValueTree object and not to the data behind it, so adding and
        // removing both go through the node's own member. The asker is attached only for the
        // length of the load.
        graph.getNode(52)->nodeState.addListener(&asker);
        const int before = rebuilds.count.load();
        actions.applyPresetState(preset, false, {}, "x", "NA", "User");
        graph.getNode(52)->nodeState.removeListener(&asker);
        EXPECT_GT(asker.asked, 0);
        asker.asked = 0;
        // Gives the message loop time to run the rebuild. A second one arriving within these 30 ms
        // would fail the check as well.
        runMessageLoopFor(30);
        EXPECT_EQ(rebuilds.count.load() - before, 1) << "one rebuild after the load";
    }
    // The output comes back after the last load.
    const int audibleBefore = audible.load();
    EXPECT_TRUE(dispatchUntil([&] { return audible.load() > audibleBefore + 5; }, 5000));

    // The thread has to be joined before the resources are released, as it calls processBlock
    // until it sees the flag.
    stop = true;
    render.join();
    graph.removeGraphListener(&rebuilds);
    processor.releaseResources();

    // Without this the silence checks could pass simply because no block fell inside a load.
    EXPECT_GT(synthLoadingBlocks.load(), 0) << "the render thread saw the synth load";
    EXPECT_EQ(audibleWhileSynthLoads.load(), 0);
    EXPECT_EQ(audibleWhileMutedLoad.load(), 0);
    EXPECT_EQ(allocations.load(), 0u);
}

TEST(PresetLoadAudio, ANodeWhoseStateIsLoadingRendersSilence)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    constexpr int blockSize = 256;
    processor.prepareToPlay(48000.0, blockSize);
    auto& graph = *processor.getGraph();
    dynamic_cast<QXVTessalyNode&>(*graph.getNode(52))
        .setTestSignal(QXVTessalyNode::TestSignal::sine, 0.5f, 440.0f);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Returns the highest peak of the first channel over 8 blocks. That is 2048 samples, about 43
    // ms or 18 periods of the 440 Hz sine, so a sounding synth cannot slip through between peaks.
    const auto render = [&]
    {
        float level = 0.0f;
        for (int block = 0; block < 8; ++block)
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
            level = juce::jmax(level, buffer.getMagnitude(0, 0, blockSize));
        }
        return level;
    };
    // Nodes prepared on first use: a few blocks and the message loop.
    for (int i = 0; i < 20 && render() == 0.0f; ++i)
        runMessageLoopFor(10);
    // Proves that the synth is audible first, so the silence below can only come from the loading
    // flag.
    ASSERT_GT(render(), 0.1f);

    graph.setNodeStateLoading(52, true);
    EXPECT_TRUE(graph.isNodeStateLoading(52));
    // Exactly zero from the first block on: not even a short tail may remain after the flag is
    // set.
    EXPECT_EQ(render(), 0.0f);
    graph.setNodeStateLoading(52, false);
    EXPECT_GT(render(), 0.1f);
    processor.releaseResources();
}
