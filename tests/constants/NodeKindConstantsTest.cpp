/*
 * Checks the constant groups that node kinds share: mapping keys, state keys, modulation stems and
 * the channel tables. Most tests walk over sharedGroups() or pick a group by its name in the test
 * support, then compare it with pinned counts, with the naming rules, or with the input layout
 * that belongs to it. Stems, channel indexes and mapping keys all hang on the parameter name, so
 * renaming or reordering a parameter touches several tests at once. The last test is apart from
 * the groups and pins the delay's effect type names.
 */
#include "SharedGroups.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVParameterNames.h"

#include <gtest/gtest.h>

#include <set>

using tessaly::test::sharedGroup;
using tessaly::test::sharedGroups;
using tessaly::test::text;

namespace
{
// Flattens the stems to five texts for each parameter, in parameter order, so parameter p starts
// at index 5 * p.
juce::StringArray stemTexts(const QXVNodeKindConstants& group)
{
    juce::StringArray texts;
    for (const auto& stems : group.modulationStems)
        texts.addArray({stems.amount, stems.bypass, stems.biPolar, stems.remapSkew, stems.depthRange});
    return texts;
}

bool hasStateKey(const QXVNodeKindConstants& group, const char* key)
{
    // The lookup gives a null pointer for an unknown key, and this turns it into a plain yes or
    // no.
    return group.findStateKey(juce::Identifier(key)) != nullptr;
}
} // namespace

TEST(NodeKindConstants, CountsPerKind)
{
    // The expected sizes of one group; stems counts the single texts, five for each modulatable
    // parameter, and not the parameters.
    struct Counts
    {
        const char* group;
        int mappingKeys, stateKeys, stems, inputNames, inputIndexes, outputs;
    };
    // The columns are linked. The envelope's 45 stems are 9 parameters, and 9 x 94 channels plus 3
    // others make its 849 inputs. A group without stems has just its few fixed inputs. The synth
    // is the one row where the two input counts differ: 78 x 94 = 7332 names, but 7333 indexes.
    const Counts cases[] = {
        {"envelope", 4, 4, 45, 849, 849, 2},
        {"delay", 3, 12, 70, 1319, 1319, 3},
        {"synth", 10, 96, 390, 7332, 7333, 5},
        {"synth output", 0, 1, 5, 99, 99, 3},
        {"chorus", 1, 7, 55, 1037, 1037, 3},
        {"compressor", 0, 52, 55, 1037, 1037, 3},
        {"filter", 3, 7, 55, 1037, 1037, 3},
        {"EQ", 0, 5, 40, 755, 755, 3},
        {"distortion", 1, 17, 60, 1131, 1131, 3},
        {"flanger", 4, 8, 75, 1413, 1413, 3},
        {"phaser", 2, 7, 70, 1319, 1319, 3},
        {"macro", 0, 1, 5, 95, 95, 2},
        {"MIDI manipulator", 1, 13, 30, 565, 565, 1},
        {"glide pitch", 0, 6, 0, 1, 1, 2},
        {"key track", 0, 5, 0, 1, 1, 2},
        {"lift note-off", 0, 5, 0, 1, 1, 2},
        {"pressure aftertouch", 0, 5, 0, 1, 1, 2},
        {"slide mod wheel", 0, 5, 0, 1, 1, 2},
        {"strike velocity", 0, 5, 0, 1, 1, 2},
        {"preview", 0, 0, 0, 1, 1, 3},
        {"keyboard state", 0, 0, 10, 189, 189, 1},
        {"stereo send", 0, 0, 0, 3, 3, 3},
        {"reverb", 0, 7, 60, 1131, 1131, 3},
        {"drawn envelope", 1, 2, 10, 189, 189, 2},
        {"follower", 2, 2, 15, 285, 285, 2},
        {"morphing LFO", 2, 3, 20, 377, 377, 2},
        {"shifter", 4, 11, 95, 1791, 1791, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.group);
        const auto& group = sharedGroup(c.group).get();
        EXPECT_EQ(static_cast<int>(group.mappingKeys.size()), c.mappingKeys);
        EXPECT_EQ(static_cast<int>(group.stateKeys.size()), c.stateKeys);
        // numStems() and the flattened list are counted separately, so the group's own figure has
        // to agree with the texts it really holds.
        EXPECT_EQ(group.numStems(), c.stems);
        EXPECT_EQ(stemTexts(group).size(), c.stems);
        EXPECT_EQ(static_cast<int>(group.inputChannels.names.size()), c.inputNames);
        EXPECT_EQ(static_cast<int>(group.inputChannels.indexes.size()), c.inputIndexes);
        EXPECT_EQ(static_cast<int>(group.outputChannels.names.size()), c.outputs);
        EXPECT_EQ(static_cast<int>(group.outputChannels.indexes.size()), c.outputs);
    }
}

// Stems follow the parameter name alone, in the order of the kind's modulation channels.
TEST(NodeKindConstants, StemsFollowTheNamingRuleInChannelOrder)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        const auto& group = entry.get();
        const auto layout = entry.inputLayout();
        // The kind's layout is the reference here: one set of stems for each modulated channel
        // name.
        ASSERT_EQ(group.modulationStems.size(), layout.modulatedNames.size());
        // The fixed channels come first, so their number is the offset of the first modulation
        // channel.
        const int first = static_cast<int>(layout.fixedNames.size());
        for (size_t p = 0; p < group.modulationStems.size(); ++p)
        {
            const auto& stems = group.modulationStems[p];
            // The five texts are the parameter name plus a fixed ending, with nothing about the
            // node or slot in them. That is what lets nodes of one kind share a group.
            const auto& P = stems.parameter;
            EXPECT_EQ(stems.amount, P + "ModAmount");
            EXPECT_EQ(stems.bypass, P + "ModBypass");
            EXPECT_EQ(stems.biPolar, P + "ModBiPolar");
            EXPECT_EQ(stems.remapSkew, P + "ModRemapSkew");
            EXPECT_EQ(stems.depthRange, P + "DepthModRange");
            // A parameter takes 94 channels, and its depth inputs start 47 after its modulation
            // inputs. With 3 fixed channels, the second parameter (p = 1) starts at 3 + 94 = 97
            // and its depth inputs at 144.
            const int modIn0 = first + 94 * static_cast<int>(p);
            EXPECT_EQ(group.inputChannels.indexes.at(P + "ModIn0"), modIn0) << text(P);
            EXPECT_EQ(group.inputChannels.indexes.at(P + "ModDepthIn0"), modIn0 + 47) << text(P);
        }
        // Putting the texts in a set drops repeats, so equal sizes mean that no two parameters of
        // the kind share a stem.
        const auto texts = stemTexts(group);
        EXPECT_EQ(std::set<juce::String>(texts.begin(), texts.end()).size(),
                  static_cast<size_t>(texts.size()));
    }
}

TEST(NodeKindConstants, PinnedStemTexts)
{
    // Several parameter names already end in words that the endings use. GranularModAmount gives
    // GranularModAmountModAmount and EffectDepth gives EffectDepthDepthModRange; the doubled words
    // are right and must not be tidied away.
    const std::pair<const char*, const char*> cases[] = {
        {"envelope", "AttackModAmount"},
        {"envelope", "EnvLevelDepthModRange"},
        {"delay", "EffectDepthDepthModRange"},
        {"delay", "EffectRateDepthModRange"},
        {"synth", "GranularLevelModAmount"},
        {"synth", "GranularModAmountModAmount"},
        {"synth", "Wavetable1ModAmountModBypass"},
        {"synth", "SmartOscModAmountModRemapSkew"},
        {"synth", "SamplerModAmountDepthModRange"},
        {"synth", "EngineOutputGainDepthModRange"},
        {"synth output", "OutputGainModAmount"},
        {"chorus", "LPFreqDepthModRange"},
        {"filter", "SpreadModAmount"},
        {"EQ", "WetDryModBiPolar"},
        {"macro", "MacroDepthModRange"},
        {"MIDI manipulator", "ARP_RateModAmount"},
        {"MIDI manipulator", "CHORD_StrumDepthModRange"},
    };
    for (const auto& [group, stem] : cases)
        EXPECT_TRUE(stemTexts(sharedGroup(group).get()).contains(stem)) << group << ": " << stem;

    // 78 parameters with five texts each give indexes 0 to 389, so these two are the first and the
    // last.
    const auto synthStems = stemTexts(sharedGroup("synth").get());
    EXPECT_EQ(synthStems[0], "GranularLevelModAmount");
    EXPECT_EQ(synthStems[389], "EngineOutputGainDepthModRange");
    // These names get no stems, and the lookup has to say so with null.
    for (const char* notModulatable : {"GranularOctaveTune", "Wavetable1UnisonCount", "SamplerUnisonCount"})
        EXPECT_EQ(sharedGroup("synth").get().findStems(notModulatable), nullptr) << notModulatable;
    for (const char* notModulatable : {"SoftKneeDB", "ChannelLinkAmount"})
        EXPECT_EQ(sharedGroup("compressor").get().findStems(notModulatable), nullptr);
    for (const char* notModulatable : {"NumVoices", "RootNote"})
        EXPECT_EQ(sharedGroup("flanger").get().findStems(notModulatable), nullptr);
}

TEST(NodeKindConstants, SynthHasSeventyEightModulatableParametersInTableOrder)
{
    const auto& group = sharedGroup("synth").get();
    // Ends the test on a wrong size, because the loop below indexes up to 77 without a check of
    // its own.
    ASSERT_EQ(group.modulationStems.size(), 78u);
    // Numbers count modulatable parameters only, which makes them differ from positions in the
    // parameter table. Making one parameter modulatable shifts all those behind it, and their
    // channels with them.
    const std::pair<int, const char*> positions[] = {
        {0, "GranularLevel"},           {24, "GranularCutoff"},   {25, "Wavetable1Level"},
        {43, "Wavetable2UnisonDetune"}, {45, "SmartOscGain"},     {56, "SamplerLevel"},
        {64, "SamplerFlexSpeed"},       {65, "GlobalPitch"},      {67, "Filter1DryWet"},
        {76, "Filter2Morph"},           {77, "EngineOutputGain"},
    };
    for (const auto& [p, name] : positions)
        EXPECT_EQ(group.modulationStems[static_cast<size_t>(p)].parameter, name) << p;

    // The 47 others are the synth's remaining host parameters.
    int notModulatable = 0;
    // 78 modulatable and 47 other parameters make 125, the count that the parameter ID tests
    // expect for the synth module.
    for (const auto& entry : QXVParameterNames::synth)
        notModulatable += entry.modulatable ? 0 : 1;
    EXPECT_EQ(notModulatable, 47);
}

TEST(NodeKindConstants, MappingKeysNameModulatableParametersOfTheirKind)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        const auto& group = entry.get();
        std::set<juce::String> distinct;
        for (const auto& key : group.mappingKeys)
        {
            const auto keyText = key.toString();
            // Has to hold before the ending is cut off; otherwise the rest would be no parameter
            // name and the lookups would mislead.
            ASSERT_TRUE(keyText.endsWith("TessalyMapping"));
            // TessalyMapping has 14 characters, so ReleaseTessalyMapping leaves Release.
            const auto parameter = keyText.dropLastCharacters(14);
            EXPECT_NE(group.findStems(parameter), nullptr) << text(keyText);
            // Compares addresses: the lookup must return this very element of the group. Of two
            // equal keys in one group, at least one would fail here.
            EXPECT_EQ(group.findMappingKey(parameter), &key);
            distinct.insert(keyText);
        }
        EXPECT_EQ(distinct.size(), group.mappingKeys.size());
    }

    const std::pair<const char*, const char*> present[] = {
        {"envelope", "Release"},          {"delay", "EffectRate"},    {"synth", "SamplerFlexSpeed"},
        {"synth", "Filter2Morph"},        {"chorus", "ModRate"},      {"filter", "NormResonance"},
        {"distortion", "ResonanceFreq"},  {"flanger", "PitchOffset"}, {"phaser", "ModShape"},
        {"MIDI manipulator", "ARP_Rate"},
    };
    for (const auto& [group, parameter] : present)
        EXPECT_NE(sharedGroup(group).get().findMappingKey(parameter), nullptr) << group << ": " << parameter;
    // Having stems does not bring a mapping key with it: GranularLevel of the synth and Spread of
    // the filter can be modulated, yet they have none.
    const std::pair<const char*, const char*> absent[] = {
        {"synth", "GranularLevel"},
        {"delay", "Feedback"},
        {"envelope", "AttackCurve"},
        {"filter", "Spread"},
    };
    for (const auto& [group, parameter] : absent)
        EXPECT_EQ(sharedGroup(group).get().findMappingKey(parameter), nullptr) << group << ": " << parameter;
}

TEST(NodeKindConstants, StateKeysAreDistinctPlainKeys)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        const auto& group = entry.get();
        const auto stems = stemTexts(group);
        // Collects the texts across the whole group, so that the size comparison after the loop
        // finds a key listed twice.
        std::set<juce::String> keys;
        for (const auto& row : group.stateKeys)
        {
            const auto keyText = row.id.toString();
            keys.insert(keyText);
            // Keeps the two key lists of a group apart by their ending, so a mapping key cannot
            // slip in among the state keys.
            EXPECT_FALSE(keyText.endsWith("TessalyMapping")) << text(keyText);
            // No state key is derived from a stem of its kind.
            for (const auto& stem : stems)
                EXPECT_FALSE(keyText.startsWith(stem)) << text(keyText);
        }
        EXPECT_EQ(keys.size(), group.stateKeys.size());
    }
}

TEST(NodeKindConstants, ModBypassIsAPlainStateKeyNotAStem)
{
    // ModBypass looks like a stem because it equals one of the five endings, but a stem has a
    // parameter name in front. Code that sorts keys by their ending alone would take this one for
    // a stem.
    for (const char* kind : {"chorus", "flanger", "phaser"})
    {
        const auto& group = sharedGroup(kind).get();
        EXPECT_TRUE(hasStateKey(group, "ModBypass")) << kind;
        EXPECT_FALSE(stemTexts(group).contains("ModBypass")) << kind;
    }
}

TEST(NodeKindConstants, CompressorBandKeysAreNotStems)
{
    const auto& group = sharedGroup("compressor").get();
    // Bands count from 0 to 5 and the crossovers between them from 0 to 4, so six bands have five
    // crossovers.
    EXPECT_TRUE(hasStateKey(group, "OutputGain_0"));
    EXPECT_TRUE(hasStateKey(group, "OutputGain_5"));
    EXPECT_FALSE(hasStateKey(group, "OutputGain_6"));
    EXPECT_TRUE(hasStateKey(group, "CrossoverFreq_4"));
    EXPECT_FALSE(hasStateKey(group, "CrossoverFreq_5"));
    const auto* stems = group.findStems("OutputGain");
    // Ends the test on null, since the next line dereferences the pointer.
    ASSERT_NE(stems, nullptr);
    EXPECT_EQ(stems->amount, "OutputGainModAmount");
    // The lookup needs the exact parameter name; the band number behind the underscore is not
    // ignored.
    EXPECT_EQ(group.findStems("OutputGain_0"), nullptr);
}

TEST(NodeKindConstants, SynthKeyNamingRules)
{
    const auto& group = sharedGroup("synth").get();
    // The list has a fixed order, and its two ends are pinned here.
    EXPECT_EQ(group.stateKeys.front().id.toString(), "VoiceControlRate");
    EXPECT_EQ(group.stateKeys.back().id.toString(), "AddModWheelToMPESlide");

    int withUnderscore = 0;
    for (const auto& row : group.stateKeys)
    {
        const auto keyText = row.id.toString();
        // Underscores occur only in keys of the two filters that start with Filter1_Process or
        // Filter2_Process. The count of ten after the loop makes sure that this branch has been
        // taken at all.
        if (keyText.containsChar('_'))
        {
            ++withUnderscore;
            EXPECT_TRUE(keyText.startsWith("Filter1_Process") || keyText.startsWith("Filter2_Process"))
                << text(keyText);
        }
        // Lets a single key start with SmartSub; a second one would fail here.
        if (keyText.startsWith("SmartSub"))
        {
            EXPECT_EQ(keyText, "SmartSubActive");
        }

        // The oscillators' nine keys have twins of the same type and initial value;
        // only oscillator 1 is switched on from nothing.
        if (keyText.startsWith("Wavetable1") && keyText != "Wavetable1Active")
        {
            // Wavetable1 has 10 characters, so substring(10) keeps what follows the oscillator
            // number and puts it behind Wavetable2.
            const auto twinText = "Wavetable2" + keyText.substring(10);
            const auto* twin = group.findStateKey(juce::Identifier(twinText));
            // A missing twin ends the test here, before its type and initial value are read.
            ASSERT_NE(twin, nullptr) << text(twinText);
            EXPECT_EQ(twin->writtenType, row.writtenType);
            EXPECT_EQ(twin->initial, row.initial);
        }
    }
    EXPECT_EQ(withUnderscore, 10);
}

TEST(NodeKindConstants, EqualTextsArePooledAcrossGroups)
{
    const auto* chorus = sharedGroup("chorus").get().findStateKey(juce::Identifier("InputSendMode"));
    const auto* delay = sharedGroup("delay").get().findStateKey(juce::Identifier("InputSendMode"));
    ASSERT_NE(chorus, nullptr);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(chorus->id, delay->id);
    // Stronger than the equality above: both identifiers point at the same characters, because
    // juce::Identifier keeps one pooled copy of each text.
    EXPECT_EQ(chorus->id.getCharPointer().getAddress(), delay->id.getCharPointer().getAddress());

    // The six MIDI modulator groups are separate objects with equal texts.
    const auto& glide = sharedGroup("glide pitch").get();
    // Glide pitch has six state keys and these five kinds have five. The first five agree in
    // order, so the extra PitchBendRangeSemitone has to come last in the glide group.
    for (const char* kind :
         {"key track", "lift note-off", "pressure aftertouch", "slide mod wheel", "strike velocity"})
    {
        const auto& other = sharedGroup(kind).get();
        EXPECT_NE(&other, &glide);
        // Ends the test on another size, as the loop uses the same index for both groups.
        ASSERT_EQ(other.stateKeys.size(), 5u);
        for (size_t i = 0; i < other.stateKeys.size(); ++i)
            EXPECT_EQ(other.stateKeys[i].id, glide.stateKeys[i].id) << kind;
        EXPECT_FALSE(hasStateKey(other, "PitchBendRangeSemitone")) << kind;
    }
    EXPECT_TRUE(hasStateKey(glide, "PitchBendRangeSemitone"));
}

TEST(NodeKindConstants, DelayEffectTypeNames)
{
    const auto& names = delayEffectTypeNames();
    // The names are found by index, so their order matters as much as their wording; the first and
    // the last are pinned.
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names[0], "Wobble");
    EXPECT_EQ(names[5], "Frequency Shift");
}
