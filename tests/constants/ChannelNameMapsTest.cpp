/*
 * Checks the maps between channel numbers and channel names in both directions. Small layouts pin
 * the numbering: fixed names first, then a block of 94 for each modulated name, and the MIDI
 * channel at 4096. The shared groups are then checked for agreement between their two maps, and
 * against offeredOneByOne, a plain second statement of the rule. The synth has a test of its own
 * because its blocks run across 4096.
 */
#include "../constants/SharedGroups.h"

#include "constants/QXVChannelNameMaps.h"

#include <gtest/gtest.h>

using tessaly::test::sharedGroup;
using tessaly::test::sharedGroups;
using tessaly::test::text;

// Two fixed names put Alpha's block at 2 and Beta's at 2 + 94 = 96. A block holds 47 ModIn
// channels and then 47 ModDepthIn channels, so AlphaModDepthIn0 is 2 + 47 = 49 and the last
// channel is 96 + 93 = 189. The final 1 in the size is the MIDI entry.
TEST(ChannelNameMaps, LaysOutFixedThenModulationChannels)
{
    const auto maps = makeChannelMaps({{"AudioIn0", "AudioIn1"}, {"Alpha", "Beta"}});
    ASSERT_EQ(maps.names.size(), 2u + 2u * 94u + 1u);
    EXPECT_EQ(maps.names.at(0), "AudioIn0");
    EXPECT_EQ(maps.names.at(1), "AudioIn1");
    EXPECT_EQ(maps.names.at(2), "AlphaModIn0");
    EXPECT_EQ(maps.names.at(48), "AlphaModIn46");
    EXPECT_EQ(maps.names.at(49), "AlphaModDepthIn0");
    EXPECT_EQ(maps.names.at(95), "AlphaModDepthIn46");
    EXPECT_EQ(maps.names.at(96), "BetaModIn0");
    EXPECT_EQ(maps.names.at(189), "BetaModDepthIn46");
    EXPECT_EQ(maps.names.count(190), 0u);
    EXPECT_EQ(maps.names.rbegin()->first, 4096);
    EXPECT_EQ(maps.names.rbegin()->second, "MidiChannelIndex");
}

TEST(ChannelNameMaps, EmptyLayoutHoldsOnlyTheMidiChannel)
{
    const auto maps = makeChannelMaps({});
    ASSERT_EQ(maps.names.size(), 1u);
    EXPECT_EQ(maps.names.at(4096), "MidiChannelIndex");
    EXPECT_EQ(maps.indexes.at("MidiChannelIndex"), 4096);
}

// Both directions hold the same pairs, except where a modulation channel of the
// synth lands on the MIDI channel: its name reads back as 4096, the index keeps the MIDI name.
TEST(ChannelNameMaps, EveryKindsMapsAgreeInBothDirections)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        for (const auto* maps : {&entry.get().inputChannels, &entry.get().outputChannels})
        {
            for (const auto& [index, name] : maps->names)
                EXPECT_EQ(maps->indexes.at(name), index) << text(name);
            for (const auto& [name, index] : maps->indexes)
            {
                // Its number is 4096, which reads back as the MIDI name, so this one name cannot
                // make the round trip.
                if (name == "Wavetable2UnisonDetuneModDepthIn7")
                {
                    EXPECT_EQ(maps->names.at(index), "MidiChannelIndex");
                }
                else
                    EXPECT_EQ(maps->names.at(index), name);
            }
            EXPECT_EQ(maps->names.at(4096), "MidiChannelIndex");
        }
    }
}

// The synth has no fixed names, so block p starts at 94p. Block 43 starts at 4042, and its
// ModDepthIn7 lands on 4042 + 47 + 7 = 4096. The last of the 78 blocks ends at 78 * 94 - 1 = 7331.
TEST(ChannelNameMaps, SynthModulationChannelsRunPastTheMidiChannel)
{
    const auto& maps = sharedGroup("synth").get().inputChannels;
    EXPECT_EQ(maps.names.begin()->first, 0);
    EXPECT_EQ(maps.names.begin()->second, "GranularLevelModIn0");
    EXPECT_EQ(maps.names.rbegin()->first, 7331);
    EXPECT_EQ(maps.names.rbegin()->second, "EngineOutputGainModDepthIn46");
    EXPECT_EQ(maps.names.at(4096), "MidiChannelIndex");
    EXPECT_EQ(maps.indexes.at("MidiChannelIndex"), 4096);
    EXPECT_EQ(maps.indexes.at("Wavetable2UnisonDetuneModDepthIn7"), 4096);
    // Every other channel keeps 94p + k and 94p + 47 + k.
    EXPECT_EQ(maps.indexes.at("Wavetable2UnisonDetuneModDepthIn6"), 4095);
    // The clash moves nothing: the channel after it still takes the next number.
    EXPECT_EQ(maps.indexes.at("Wavetable2UnisonDetuneModDepthIn8"), 4097);
}

namespace
{
// The channel rule spelled out: every pair offered one by one, the MIDI pair
// first, index to name before name to index, the first pair of a key kept.
QXVChannelMaps offeredOneByOne(const QXVChannelLayout& layout)
{
    // Must stay first: insert leaves an existing key alone, so a modulation channel that reaches
    // 4096 later cannot replace the MIDI name.
    std::vector<std::pair<int, juce::String>> pairs{{4096, "MidiChannelIndex"}};
    const int first = static_cast<int>(layout.fixedNames.size());
    for (int i = 0; i < first; ++i)
        pairs.emplace_back(i, layout.fixedNames[static_cast<size_t>(i)]);
    for (size_t p = 0; p < layout.modulatedNames.size(); ++p)
    {
        const juce::String P(layout.modulatedNames[p]);
        const int base = first + 94 * static_cast<int>(p);
        for (int k = 0; k < 47; ++k)
            pairs.emplace_back(base + k, P + "ModIn" + juce::String(k));
        for (int k = 0; k < 47; ++k)
            pairs.emplace_back(base + 47 + k, P + "ModDepthIn" + juce::String(k));
    }
    QXVChannelMaps maps;
    for (const auto& [index, name] : pairs)
        maps.names.insert({index, name});
    // The keys are names here, so a pair refused above for its number can still enter. That is how
    // the synth's clashing channel keeps its index.
    for (const auto& [index, name] : pairs)
        maps.indexes.insert({name, index});
    return maps;
}
} // namespace

// Whole maps are compared, so a missing or an extra channel fails as well as a misnumbered one.
TEST(ChannelNameMaps, EveryGroupsMapsFollowTheChannelRule)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        const auto inputs = offeredOneByOne(entry.inputLayout());
        const auto outputs = offeredOneByOne(entry.outputLayout());
        EXPECT_EQ(inputs.names, entry.get().inputChannels.names);
        EXPECT_EQ(inputs.indexes, entry.get().inputChannels.indexes);
        EXPECT_EQ(outputs.names, entry.get().outputChannels.names);
        EXPECT_EQ(outputs.indexes, entry.get().outputChannels.indexes);
    }
}
