/*
 * Checks the parameter manager inside a whole processor, where the framework's parameter list and
 * the audio graph take part. One test walks the host's list beside the manager's and expects the
 * same objects in table order, one hashes the IDs and looks for clashes, and one writes to a
 * node's state through the manager and reads it through the graph, then the reverse.
 */
#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using tessaly::test::ScopedTestFolders;

TEST(ProcessorParameters, HostSeesTheTableInOrder)
{
    ScopedTestFolders folders;
    const auto started = std::chrono::steady_clock::now();
    auto processor = std::make_unique<TessalyAudioProcessor>();
    const auto constructed = std::chrono::steady_clock::now();

    const auto& parameters = processor->getParameters();
    ASSERT_EQ(parameters.size(), 1533);
    auto* manager = processor->getParameterManager();
    ASSERT_NE(manager, nullptr);
    const auto& ids = QXVModuleIds::parameterIds();
    for (int i = 0; i < parameters.size(); ++i)
    {
        // The host's list holds the framework's base type. The cast gives null for a parameter of
        // another class, and the assertion then stops before it is used.
        auto* parameter = dynamic_cast<QXVParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr) << i;
        EXPECT_EQ(parameter, manager->getParameter(i));
        EXPECT_EQ(parameter->getParameterIndex(), i);
        EXPECT_EQ(parameter->getParameterID(), ids[i]);
        EXPECT_EQ(processor->getParameterID(i), ids[i]);
        EXPECT_EQ(parameter->getName(1024), getParameterDefinition(i).displayName);
        EXPECT_EQ(parameter->getVersionHint(), getParameterDefinition(i).versionHint);
        EXPECT_EQ(parameter->getDefaultValue(), parameter->getValue()) << "starts at its default";
    }

    processor.reset();
    const auto destroyed = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    // The durations are stored with the test's results and not compared with a limit, so a slow
    // machine fails nothing.
    RecordProperty("construct_ms", std::to_string(ms(constructed - started).count()));
    RecordProperty("destroy_ms", std::to_string(ms(destroyed - constructed).count()));
}

TEST(ProcessorParameters, Vst3IdsAreDistinctAndFreeOfTheWrappersOwn)
{
    // The VST3 wrapper hashes each ID; it keeps 'byps', 'prst' and the MIDI
    // controller stand-ins from 'mdm\0' for itself.
    std::set<juce::uint32> seen;
    for (const auto& id : QXVModuleIds::parameterIds())
    {
        // The mask drops the top bit and leaves 31, so two IDs whose hashes differ in that bit
        // alone would clash too; insert reports this by returning false.
        const auto hash = static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu;
        EXPECT_TRUE(seen.insert(hash).second) << id;
        EXPECT_NE(hash, 0x62797073u) << id;
        EXPECT_NE(hash, 0x70727374u) << id;
        // The excluded block is 16 * 130 = 2080 numbers long, and its end is not part of it.
        EXPECT_FALSE(hash >= 0x6d636d00u && hash < 0x6d636d00u + 16 * 130) << id;
    }
    EXPECT_EQ(seen.size(), 1533u);
}

TEST(ProcessorParameters, NodeStateIsTheNodesOwnTree)
{
    ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    auto* manager = processor->getParameterManager();
    auto* graph = processor->getAudioGraphManager();
    ASSERT_NE(graph, nullptr);

    // A property written through the handle is on the node's tree, and the
    // other way round.
    auto state = manager->getNodeState(52);
    ASSERT_TRUE(state.isValid());
    state.setProperty("WrittenThroughTheManager", 7, nullptr);
    EXPECT_EQ(graph->getNodeStateTree(52).getProperty("WrittenThroughTheManager"), juce::var(7));
    graph->getNodeStateTree(52).setProperty("WrittenOnTheNode", 3, nullptr);
    EXPECT_EQ(manager->getNodeState(52).getProperty("WrittenOnTheNode"), juce::var(3));
    // The property went to node 52 alone; finding it on module 7 would mean that the two share a
    // tree.
    EXPECT_FALSE(manager->getNodeState(7).hasProperty("WrittenThroughTheManager"));

    // Modules without a node give no tree to bind to.
    for (int module : {0, -1, 176})
        EXPECT_FALSE(manager->getNodeState(module).isValid()) << module;
}
