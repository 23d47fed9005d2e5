// Modulated parameter values on the audio thread: the engine-shaped graph of
// test nodes refreshes every row each block (block rate, control rate and
// eight voices) with 200 routings, and allocates nothing while the message
// thread adds and removes modulations, loads node states and switches effects.

#include "core/QXVRealtime.h"
#include "graph/GraphServices.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
// Bundles the engine graph with the buffers for one block, all sized at construction so that
// block() itself has nothing to grow.
struct ModulatedEngine
{
    explicit ModulatedEngine(bool withProcessorGroups)
    {
        services.buildEngine(200);
        if (withProcessorGroups)
            services.graph->buildEngineProcessorGroups();
        // Only the test nodes have these switches; the cast gives null for other node kinds, which
        // are passed over.
        for (auto* node : services.graph->getAllNodes())
            if (auto* test = dynamic_cast<TestNode*>(node))
            {
                test->computeParameterValues = true;
                test->voicesPerBlock = 8;
            }
        services.graph->prepareToPlay(48000.0, 256);
        storage.clear();
        midi.ensureSize(16 * 1024);
    }

    // Runs one block of n samples and returns the allocations and frees counted during it. n may
    // not exceed the 4096 samples of storage.
    std::pair<std::size_t, std::size_t> block(int n)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                storage.setSample(ch, i, random.nextFloat() - 0.5f);
        midi.clear();
        juce::AudioBuffer<float> view(storage.getArrayOfWritePointers(), 2, n);
        // The noise, the MIDI clearing and the buffer view come before these two objects, so the
        // count covers the graph's processing and not the test's own preparation.
        const QXVRealtimeScope audio;
        const ScopedAllocationCount counter;
        services.graph->processBlock(view, midi);
        return {counter.count(), counter.frees()};
    }

    GraphServices services;
    juce::AudioBuffer<float> storage{2, 4096};
    juce::MidiBuffer midi;
    juce::Random random{3};
};

struct LengthCase
{
    const char* name;
    bool varying;
};

class ModulatedEngineAudioThread : public ::testing::TestWithParam<LengthCase>
{
};
} // namespace

TEST_P(ModulatedEngineAudioThread, AllocatesNothingWhileTheMessageThreadEditsModulationsAndStates)
{
    ModulatedEngine engine(true);
    auto& services = engine.services;
    auto& graph = *services.graph;
    // A first block runs here before the audio thread exists, and its counts are discarded, so the
    // totals below cover only later blocks.
    engine.block(256);
    int modulatedRows = 0;
    for (auto* node : graph.getAllNodes())
        for (int row = 0; row < node->parameterHandler->getNumRows(); ++row)
            modulatedRows += node->parameterHandler->isRowModulated(row) ? 1 : 0;
    ASSERT_GT(modulatedRows, 100) << "the 200 routings are in place";

    std::atomic<bool> done{false};
    std::atomic<std::size_t> allocations{0}, frees{0};
    std::atomic<int> blocks{0};
    const bool varying = GetParam().varying;
    std::thread audio(
        [&]
        {
            juce::Random lengths(11);
            while (!done.load())
            {
                // The varying case draws 1 to 4096 samples, reaching well beyond the 256 the graph
                // was prepared with and up to the full storage.
                const auto [a, f] = engine.block(varying ? 1 + lengths.nextInt(4096) : 256);
                allocations += a;
                frees += f;
                ++blocks;
            }
        });

    // Routings come and go on the chorus of slot A and the synth's granular
    // level, reverb states are loaded and the effect slots switch.
    auto& modulation = services.modulation;
    const int chorusGain = services.parameterOf(56, 0).getGlobalIndex();
    const int granularLevel = services.parameterOf(52, 9).getGlobalIndex();
    juce::ValueTree reverbState(graph.getNode(62)->nodeState.getType());
    // Gives 47 sources an amount on the first parameter of node 62, cycling through 0, 0.1, 0.2,
    // 0.3 and 0.4.
    for (int k = 0; k < 47; ++k)
        reverbState.setProperty(services.parameterOf(62, 0).getModulationPropertyId(0, k), 0.1f * (k % 5),
                                nullptr);
    int edits = 0;
    // Both limits must be met, so a slow audio thread prolongs the editing and the blocks keep
    // overlapping with changes.
    while (edits < 40 || blocks.load() < 100)
    {
        const int k = edits % 40;
        graph.setRebuildEnabled(false);
        modulation.addModulation(chorusGain, k, true);
        modulation.setModBiPolar(chorusGain, k, edits % 2 == 0);
        modulation.addModulation(granularLevel, (k + 7) % 47, true);
        // Removes the source half a cycle away. In round 21 that is (21 + 20) % 40 = 1, which
        // round 1 added; in the earliest rounds this loop has not yet added the one it names.
        if (edits % 3 == 0)
            modulation.removeModulation(chorusGain, (k + 20) % 40);
        if (edits % 5 == 0)
            graph.getNode(62)->loadState(reverbState.createCopy(), false);
        // An effect slot takes another effect, or goes bypassed.
        auto& slot = *graph.getProcessorGroup(9 + edits % 9);
        // Nine groups and eleven slot numbers share no common factor, so successive rounds keep
        // pairing them differently instead of repeating a short pattern.
        slot.setActiveSlot(edits % 11);
        slot.setBypassed(edits % 4 == 0);
        graph.setRebuildEnabled(true);
        graph.runServiceDuties();
        ++edits;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The join has to come before the totals are read and before the engine goes out of scope,
    // since the audio thread uses it by reference.
    done = true;
    audio.join();

    EXPECT_GE(blocks.load(), 100);
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(frees.load(), 0u);
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BlockLengths, ModulatedEngineAudioThread,
                         ::testing::Values(LengthCase{"fixed_256", false}, LengthCase{"varying", true}),
                         [](const ::testing::TestParamInfo<LengthCase>& p)
                         { return std::string(p.param.name); });

TEST(ModulatedEngineValues, ABlockCarriesTheSourcesSignalIntoTheParameter)
{
    ModulatedEngine engine(false);
    auto& services = engine.services;
    auto& graph = *services.graph;
    // Macro 1 (source 0) writes 0.5 on its output; the chorus's InputGain takes it at amount 0.25.
    testNode(graph, 3)->outputLevel = 0.5f;
    const int gain = services.parameterOf(56, 0).getGlobalIndex();
    services.parameterOf(56, 0).setValueNotifyingHost(0.2f);
    services.modulation.addModulation(gain, 0, true);
    // The source's 0.5 times the amount 0.25 gives a modulation sum of 0.125, and added to the
    // base value 0.2 that makes the expected 0.325.
    services.modulation.setModAmount(gain, 0, 0.25f);
    engine.block(256);
    engine.block(256);
    auto& handler = *graph.getNode(56)->parameterHandler;
    EXPECT_NEAR(handler.getModulationSum(0), 0.125f, 1.0e-5f);
    EXPECT_NEAR(handler.getModulatedValue(0), 0.325f, 1.0e-5f);
}
