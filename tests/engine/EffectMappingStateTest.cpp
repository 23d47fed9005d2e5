// The mapping properties of the chorus, delay and filter rows on the
// constructed engine's effect nodes: written at registration, written back by
// a node reset, and followed when a state is loaded or a property changes.

#include "engine/EngineTestSupport.h"

#include "managers/QXVParameter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessaly::test;

namespace
{
struct Engine
{
    Engine() { runMessageLoopFor(20); }
    QXVProcessorNodeBase& node(int module) { return *processor.getGraph()->getNode(module); }
    TessalyAudioProcessor processor;
};

// A parameter with a choice of mappings, by the module of its slot-A node.
struct MappingRow
{
    int slotAModule;
    int local;
    const char* key;
    int defaultMapping;
    int otherMapping; // one that is not the default
};

constexpr MappingRow mappingRows[] = {
    {56, 5, "ModRateTessalyMapping", 0, 1},       // chorus ModRate
    {57, 3, "DelayTimeTessalyMapping", 1, 3},     // delay DelayTime
    {57, 6, "SpreadTessalyMapping", 0, 1},        // delay Spread
    {57, 13, "EffectRateTessalyMapping", 0, 2},   // delay EffectRate
    {58, 3, "CutoffTessalyMapping", 0, 1},        // filter Cutoff
    {58, 4, "NormResonanceTessalyMapping", 0, 1}, // filter NormResonance
    {58, 6, "MorphTessalyMapping", 0, 1},         // filter Morph
};

QXVParameter& parameterOf(QXVProcessorNodeBase& node, int local)
{
    return *node.parameterHandler->parameters[static_cast<size_t>(local)];
}

std::string where(const MappingRow& row, int slot)
{
    return std::string(row.key) + " in slot " + std::string(1, static_cast<char>('A' + slot));
}
} // namespace

TEST(EffectMappingState, ConstructionWritesEachDefaultMappingIntoItsNodesState)
{
    Engine e;
    for (int slot = 0; slot < 9; ++slot)
        for (const auto& row : mappingRows)
        {
            SCOPED_TRACE(where(row, slot));
            auto& node = e.node(row.slotAModule + 13 * slot);
            auto& p = parameterOf(node, row.local);
            ASSERT_EQ(p.getMappingStateId().toString(), row.key);
            const auto stored = node.nodeState.getProperty(row.key);
            EXPECT_TRUE(stored.isInt());
            EXPECT_EQ(static_cast<int>(stored), row.defaultMapping);
            EXPECT_EQ(p.getActiveRangeIndex(), row.defaultMapping);
            EXPECT_FLOAT_EQ(p.getValue(), p.getDefaultValue());
        }
    // The EQ has no choice of mappings and writes none.
    for (int slot = 0; slot < 9; ++slot)
    {
        const auto eq = e.node(59 + 13 * slot).nodeState;
        for (int i = 0; i < eq.getNumProperties(); ++i)
            EXPECT_FALSE(eq.getPropertyName(i).toString().endsWith("TessalyMapping"));
    }
}

TEST(EffectMappingState, ANodeResetWritesTheDefaultsBackAndTheMappingsFollow)
{
    Engine e;
    for (const int slot : {0, 2, 8})
    {
        for (const auto& row : mappingRows)
        {
            auto& node = e.node(row.slotAModule + 13 * slot);
            auto& p = parameterOf(node, row.local);
            node.nodeState.setProperty(row.key, row.otherMapping, nullptr);
            ASSERT_EQ(p.getActiveRangeIndex(), row.otherMapping) << where(row, slot);
            p.setValueNotifyingHost(0.9f);
        }
        for (const int module : {56, 57, 58})
            e.node(module + 13 * slot).resetState();
        for (const auto& row : mappingRows)
        {
            SCOPED_TRACE(where(row, slot));
            auto& node = e.node(row.slotAModule + 13 * slot);
            auto& p = parameterOf(node, row.local);
            EXPECT_EQ(static_cast<int>(node.nodeState.getProperty(row.key, -1)), row.defaultMapping);
            EXPECT_EQ(p.getActiveRangeIndex(), row.defaultMapping);
            EXPECT_FLOAT_EQ(p.getValue(), p.getDefaultValue());
        }
    }
    // The delay time is back on its interleaved note values at "1/8".
    auto& time = parameterOf(e.node(57), 3);
    EXPECT_EQ(time.getText(time.getValue(), 64), "1/8");
    EXPECT_FLOAT_EQ(time.getPlainValue(), 12.0f);
}

TEST(EffectMappingState, ResettingOneParameterRestoresItsMapping)
{
    Engine e;
    auto& node = e.node(57 + 13 * 4);
    auto& time = parameterOf(node, 3);
    node.nodeState.setProperty("DelayTimeTessalyMapping", 0, nullptr);
    ASSERT_EQ(time.getActiveRangeIndex(), 0);
    node.resetParameter(&time, true);
    EXPECT_EQ(static_cast<int>(node.nodeState["DelayTimeTessalyMapping"]), 1);
    EXPECT_EQ(time.getActiveRangeIndex(), 1);

    node.nodeState.setProperty("DelayTimeTessalyMapping", 0, nullptr);
    node.resetParameter(&time, false);
    EXPECT_EQ(time.getActiveRangeIndex(), 0) << "asked to keep its mapping";
}

TEST(EffectMappingState, ALoadedStateSelectsItsStoredMappings)
{
    Engine e;
    auto& filter = e.node(58 + 13 * 6);
    auto state = filter.nodeState.createCopy();
    state.setProperty("CutoffTessalyMapping", 1, nullptr);
    filter.loadState(state, true);
    auto& cutoff = parameterOf(filter, 3);
    EXPECT_EQ(cutoff.getActiveRangeIndex(), 1);
    EXPECT_EQ(cutoff.getActiveRange().converterName.toString(), "NoteNameToMidiNote");
    EXPECT_EQ(cutoff.getNumSteps(), 128);
    EXPECT_EQ(parameterOf(filter, 4).getActiveRangeIndex(), 0);
    EXPECT_EQ(parameterOf(filter, 6).getActiveRangeIndex(), 0);
}

TEST(EffectMappingState, StoredIndexesOutsideTheMappingsAreLimited)
{
    struct Stored
    {
        juce::var value;
        int active;
    };
    const Stored cases[] = {{7, 4}, {-1, 0}, {2, 2}, {1000000, 4}, {"x", 0}};
    Engine e;
    auto& delay = e.node(57 + 13 * 3);
    auto& time = parameterOf(delay, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Set on the node's state directly ...
        delay.nodeState.setProperty("DelayTimeTessalyMapping", 1, nullptr);
        delay.nodeState.setProperty("DelayTimeTessalyMapping", c.value, nullptr);
        EXPECT_EQ(time.getActiveRangeIndex(), c.active);

        // ... and in a loaded state.
        delay.nodeState.setProperty("DelayTimeTessalyMapping", 1, nullptr);
        auto state = delay.nodeState.createCopy();
        state.setProperty("DelayTimeTessalyMapping", c.value, nullptr);
        delay.loadState(state, true);
        EXPECT_EQ(time.getActiveRangeIndex(), c.active);
    }
}
