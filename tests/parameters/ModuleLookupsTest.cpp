/*
 * Checks the lookups that tie a module number to its exact ID, its channel names and its parameter
 * indexes. Channel lookups are tested as pairs: going from index to name and back, or the reverse,
 * has to return the starting value. The parameter tests look at single modules first and then
 * compare the lists of all modules with the definitions. Failed lookups answer with -1, "ERROR" or
 * an empty list.
 */
#include "../constants/SharedGroups.h"

#include "constants/QXVModuleIds.h"
#include "parameters/QXVChannelLookup.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using tessaly::test::sharedGroups;

TEST(ModuleLookups, ModuleNumbersByExactId)
{
    EXPECT_EQ(moduleIndexForName("MidiOutputNode"), 175);
    EXPECT_EQ(moduleIndexForName("midioutputnode"), -1);
    EXPECT_EQ(moduleIndexForName(""), -1);
    EXPECT_EQ(moduleIndexForName("QXVTessalyNode_Main"), 52);
}

TEST(ModuleLookups, ChannelNamesAndIndexes)
{
    EXPECT_EQ(getInputChannelName(1, 0), "0");
    EXPECT_EQ(getInputChannelName(174, -3), "-3");
    EXPECT_EQ(getOutputChannelName(175, 4096), "4096");
    for (const int module : {0, 176})
    {
        EXPECT_EQ(getInputChannelName(module, 0), "ERROR") << module;
        EXPECT_EQ(getOutputChannelName(module, 4096), "ERROR") << module;
    }
    // Module 3 has a table of named channels, so an index without an entry is an error, while
    // modules 1 and 174 above turn the number itself into text.
    EXPECT_EQ(getInputChannelName(3, 5000), "ERROR");

    EXPECT_EQ(getInputChannelIndex(2, "4096"), 4096);
    EXPECT_EQ(getInputChannelIndex(2, "x"), -1);
    EXPECT_EQ(getInputChannelIndex(174, "-3"), -3);
    EXPECT_EQ(getInputChannelIndex(176, "AudioIn0"), -1);
    EXPECT_EQ(getInputChannelIndex(64, "SidechainIn0"), 2);
    EXPECT_EQ(getInputChannelIndex(56, "SidechainIn0"), -1);

    EXPECT_EQ(getInputChannelIndex(52, "GranularLevelModIn0"), 0);
    // A modulated synth parameter spans 94 inputs, and depth input 46 is the last of them: 77 * 94
    // + 93 = 7331.
    EXPECT_EQ(getInputChannelIndex(52, "EngineOutputGainModDepthIn46"), 7331);
    EXPECT_EQ(getInputChannelIndex(52, "MidiChannelIndex"), 4096);
    EXPECT_EQ(getInputChannelName(52, 4096), "MidiChannelIndex");
}

TEST(ModuleLookups, GraphEndsReadOnlyTheNumbersTheyWrite)
{
    for (const int module : {1, 2, 174, 175})
    {
        // The list spans the whole int range. A -1 here would prove nothing, because it is also
        // the answer for a failed lookup.
        for (const int index : {0, 1, 7, 4096, -3, 2147483647, -2147483647 - 1})
        {
            EXPECT_EQ(getInputChannelIndex(module, getInputChannelName(module, index)), index) << module;
            EXPECT_EQ(getOutputChannelIndex(module, getOutputChannelName(module, index)), index) << module;
        }
        // Anything that is not a decimal integer drops the connection instead of wiring channel 0.
        for (const char* name : {"", "x", "AudioIn0", "5x", " 5", "+5", "05", "-", "-0", "2147483648"})
        {
            // "+5", "05" and "-0" are numbers, but not in the spelling the name lookup writes, so
            // they are refused too. "2147483648" is one above the largest int.
            EXPECT_EQ(getInputChannelIndex(module, name), -1) << module << " \"" << name << "\"";
            EXPECT_EQ(getOutputChannelIndex(module, name), -1) << module << " \"" << name << "\"";
        }
    }
}

TEST(ModuleLookups, EveryTableEntryRoundTrips)
{
    for (const auto& entry : sharedGroups())
    {
        const auto& group = entry.get();
        for (const int module : entry.modules)
        {
            SCOPED_TRACE(juce::String(entry.name) + " " + juce::String(module));
            for (const auto& [index, name] : group.inputChannels.names)
                ASSERT_EQ(getInputChannelIndex(module, getInputChannelName(module, index)), index);
            for (const auto& [index, name] : group.outputChannels.names)
                ASSERT_EQ(getOutputChannelIndex(module, getOutputChannelName(module, index)), index);
            for (const auto& [name, index] : group.inputChannels.indexes)
            {
                // The synth's one modulation input on the MIDI index answers with the MIDI name.
                const bool alias = module == 52 && name == "Wavetable2UnisonDetuneModDepthIn7";
                // Two names share index 4096: the depth input sits at 43 * 94 + 47 + 7 = 4096,
                // where the MIDI input already is. An index has one name, so only
                // "MidiChannelIndex" comes back.
                ASSERT_EQ(getInputChannelName(module, getInputChannelIndex(module, name)),
                          alias ? juce::String("MidiChannelIndex") : name);
            }
            for (const auto& [name, index] : group.outputChannels.indexes)
                ASSERT_EQ(getOutputChannelName(module, getOutputChannelIndex(module, name)), name);
        }
    }
}

TEST(ModuleLookups, ParameterIndexesOfAModule)
{
    const auto synth = parameterIndexesForModule(52);
    ASSERT_EQ(synth.size(), 125);
    // The synth owns the block 183 to 306 and one more parameter at 1208, far outside that block,
    // so its indexes are not one continuous run.
    for (int i = 0; i < 124; ++i)
        EXPECT_EQ(synth[i], 183 + i);
    EXPECT_EQ(synth.getLast(), 1208);

    EXPECT_EQ(parameterIndexesForModule(172), juce::Array<int>({1207}));
    const auto shifterB = parameterIndexesForModule(64 + 13);
    ASSERT_EQ(shifterB.size(), 19);
    // Each shifter slot holds 19 parameters, so slot B covers 1228 to 1246.
    EXPECT_EQ(shifterB.getFirst(), 1209 + 19);
    EXPECT_EQ(shifterB.getLast(), 1227 + 19);
    EXPECT_EQ(parameterIndexesForModule(3), juce::Array<int>({0}));
    for (const int module : {-1, 0, 1, 2, 44, 49, 53, 54, 55, 66, 171, 173, 174, 175, 176})
        EXPECT_TRUE(parameterIndexesForModule(module).isEmpty()) << module;
}

TEST(ModuleLookups, ModulesPartitionTheParameterIndexesAsTheDefinitionsSay)
{
    std::map<int, int> owner;
    for (int module = -2; module <= 180; ++module)
    {
        const auto indexes = parameterIndexesForModule(module);
        for (int i = 0; i < indexes.size(); ++i)
        {
            if (i > 0)
            {
                EXPECT_LT(indexes[i - 1], indexes[i]) << "module " << module;
            }
            EXPECT_TRUE(owner.emplace(indexes[i], module).second) << indexes[i] << " listed twice";
        }
    }
    // With no index listed twice, 1533 entries running from 0 to 1532 leave no gap, so each
    // parameter belongs to exactly one module.
    ASSERT_EQ(owner.size(), 1533u);
    EXPECT_EQ(owner.begin()->first, 0);
    EXPECT_EQ(owner.rbegin()->first, 1532);
    for (const auto& [index, module] : owner)
        EXPECT_EQ(getParameterDefinition(index).moduleNumber, module) << index;
}
