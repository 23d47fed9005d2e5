// The mapping properties of the effect rows with a choice of mappings on the
// constructed engine's effect nodes: written at registration, written back by
// a node reset, and followed when a state is loaded or a property changes.

#include "engine/EngineTestSupport.h"

#include "managers/modulation/QXVParameter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <set>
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
    {60, 8, "ResonanceFreqTessalyMapping", 0, 1}, // distortion ResonanceFreq
    {61, 4, "ModRateTessalyMapping", 1, 0},       // phaser ModRate
    {61, 6, "ModShapeTessalyMapping", 1, 0},      // phaser ModShape
    {64, 4, "ModRateTessalyMapping", 1, 0},       // shifter ModRate
    {64, 5, "ModShapeTessalyMapping", 1, 0},      // shifter ModShape
    {64, 8, "FrequencyTessalyMapping", 0, 3},     // shifter Frequency
    {64, 16, "DelayTimeTessalyMapping", 0, 1},    // shifter DelayTime
    {65, 5, "FrequencyTessalyMapping", 0, 1},     // flanger Frequency
    {65, 6, "PitchOffsetTessalyMapping", 1, 0},   // flanger PitchOffset
    {65, 8, "ModRateTessalyMapping", 1, 0},       // flanger ModRate
    {65, 9, "ModShapeTessalyMapping", 1, 0},      // flanger ModShape
};

// The slot-A modules of the kinds with a choice of mappings.
std::set<int> modulesWithChoices()
{
    std::set<int> modules;
    for (const auto& row : mappingRows)
        modules.insert(row.slotAModule);
    return modules;
}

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
    // The EQ, the reverb and the compressor have no choice of mappings and write none.
    for (int slot = 0; slot < 9; ++slot)
        for (const int module : {59, 62, 63})
        {
            const auto state = e.node(module + 13 * slot).nodeState;
            for (int i = 0; i < state.getNumProperties(); ++i)
                EXPECT_FALSE(state.getPropertyName(i).toString().endsWith("TessalyMapping")) << module;
        }
}

TEST(EffectMappingState, EighteenMappingPropertiesPerSlotAreWritten)
{
    Engine e;
    for (int slot = 0; slot < 9; ++slot)
    {
        int written = 0;
        for (int module = 56 + 13 * slot; module <= 65 + 13 * slot; ++module)
        {
            auto& node = e.node(module);
            for (auto* p : node.parameterHandler->parameters)
                if (p != nullptr && p->getRanges().size() >= 2 &&
                    node.nodeState.hasProperty(p->getMappingStateId()))
                    ++written;
        }
        EXPECT_EQ(written, 18) << "slot " << slot;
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
        for (const int module : modulesWithChoices())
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
    // The LFOs are synced and snapped again, the shifter fast and in seconds,
    // the flanger in semitones.
    struct Shown
    {
        int module, local;
        const char* text;
    };
    const Shown shown[] = {
        {61, 4, "2 Bar"},
        {61, 6, "Sine"},
        {64, 4, "2 Bar"},
        {64, 5, "Sine"},
        {64, 8, "0.00 Hz"},
        {64, 16, "0.00 ms"},
        {65, 6, "0"},
        {65, 8, "2 Bar"},
        {60 + 13 * 8, 8, "600 Hz"},
        {65 + 13 * 8, 5, "650 Hz"},
    };
    for (const auto& s : shown)
    {
        auto& p = parameterOf(e.node(s.module), s.local);
        EXPECT_EQ(p.getText(p.getValue(), 64), s.text) << s.module << "/" << s.local;
    }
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
