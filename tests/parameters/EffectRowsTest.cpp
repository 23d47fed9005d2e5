// The chorus, delay, filter and EQ rows of the nine effect slots, checked
// field by field against a transcription of the effects' own tables, then
// their texts, positions and read-backs through the converters and the host
// parameter.

#include "ParameterTestSupport.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "managers/QXVParameter.h"
#include "parameters/QXVParameterLayout.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
using tessaly::test::utf8;

struct Range
{
    const char* converter;
    float start, end, interval, skew, defaultValue;
};

struct Row
{
    const char* name;
    const char* label;
    std::vector<Range> ranges;
    int defaultRange = 0;
};

struct Kind
{
    const char* classWord;
    const char* effectName;
    int firstIndex; // slot A
    int firstModule;
    std::vector<Row> rows;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all{
        {"TarvoChorus",
         "Tarvo Chorus",
         307,
         56,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"TimeNorm", "Time", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"ModDepth", "Mod Depth", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"ModRate", "Rate", {{"Hz", 0.01f, 20, 0, 3, 0.25f}, {"SyncRateInverted", 0, 27, 1, 1, 7}}},
             {"ModRandomize", "Randomize", {{"Percent", 0, 1, 0, 1, 0}}},
             {"Width", "Width", {{"Percent", 0, 1, 0, 1, 1}}},
             {"Feedback", "Feedback", {{"PercentScaled", 0, 0.99f, 0, 1, 0}}},
             {"HPFreq", "Highpass", {{"Hz", 20, 2500, 0, 2, 160}}},
             {"LPFreq", "Lowpass", {{"Hz", 160, 20000, 0, 2, 5000}}},
         }},
        {"NimbrelDelay",
         "Nimbrel Delay",
         318,
         57,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"PercentScaled", 0, 1, 0, 1, 0.5f}}},
             {"DelayTime",
              "Time",
              {{"Time", 0.001f, 2, 0, 0.5f, 0.125f},
               {"SyncRate", 0, 22, 1, 1, 12},
               {"SyncRateWhole", 0, 7, 1, 1, 4},
               {"SyncRateTriplet", 0, 7, 1, 1, 4},
               {"SyncRateDotted", 0, 7, 1, 1, 4}},
              1},
             {"Feedback", "Feedback", {{"Percent", 0, 0.999f, 0, 1, 0.4995f}}},
             {"Crossfeed", "Crossfeed", {{"Percent", 0, 1, 0, 1, 0}}},
             {"Spread",
              "Spread",
              {{"Percent", -1, 1, 0, 1, 0}, {"StereoPercentPlusOne", -1, 1, 0.125f, 1, 0}}},
             {"Lowpass", "Lowpass", {{"Hz", 20, 20000, 0, 3, 5000}}},
             {"Highpass", "Highpass", {{"Hz", 5, 10000, 0, 3, 40}}},
             {"TapSpray", "Scatter", {{"Percent", -1, 1, 0, 1, 0}}},
             {"TapSpacing", "Spacing", {{"Percent", -1, 1, 0, 1, 0}}},
             {"TapRamp", "Ramp", {{"Percent", -1, 1, 0, 1, 0}}},
             {"EffectDepth", "Depth", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"EffectRate",
              "Rate",
              {{"Hz", 0.01f, 20, 0, 3, 0.5f},
               {"SyncRateInverted", 0, 27, 1, 1, 7},
               {"Percent", 0, 1, 0, 1, 0},
               {"Hz", -1000, 1000, 0, 3, 0}}},
         }},
        {"DorrelFilter",
         "Dorrel Filter",
         332,
         58,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 1}}},
             {"Cutoff", "Cutoff", {{"Hz", 20, 20000, 0, 3, 2500}, {"NoteNameToMidiNote", 0, 127, 1, 1, 96}}},
             {"NormResonance",
              "Resonance",
              {{"Percent", 0, 1, 0, 1, 0.25f}, {"Percent", -1, 1, 0, 1, 0.25f}}},
             {"Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Morph", "Morph", {{"Percent", 0, 1, 0, 1, 0}, {"Percent", -1, 1, 0, 1, 0}}},
             {"AmpMod", "Amp Mod", {{"Percent", 0, 1, 0, 1, 0}}},
             {"LowCrossoverFreq", "Low Band", {{"Hz", 20, 20000, 0, 3, 160}}},
             {"CutoffFollow", "Cutoff Mod", {{"Percent", -2, 2, 0, 1, 0}}},
             {"MorphFollow", "Morph Mod", {{"Percent", -2, 2, 0, 1, 0}}},
         }},
        {"VelkorEQ",
         "Velkor EQ",
         343,
         59,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"WetDry", "Dry Wet", {{"Percent", 0, 1, 0, 1, 1}}},
             {"Morph", "Morph", {{"Percent", 0, 1, 0, 1, 0}}},
             {"Offset", "Shift", {{"Percent", -0.5f, 0.5f, 0, 1, 0}}},
             {"Pinch", "Pinch", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Scale", "Scale", {{"Percent", -2, 2, 0, 1, 1}}},
         }},
    };
    return all;
}

// One row of one slot.
struct Case
{
    const Kind* kind;
    const Row* row;
    int slot;     // 0 for A .. 8 for I
    int position; // index in node
    std::string label;

    int index() const { return kind->firstIndex + 100 * slot + position; }
    juce::String letter() const
    {
        return juce::String::charToString(static_cast<juce::juce_wchar>('A' + slot));
    }
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& kind : kinds())
        for (int slot = 0; slot < 9; ++slot)
            for (size_t p = 0; p < kind.rows.size(); ++p)
            {
                Case c{&kind, &kind.rows[p], slot, static_cast<int>(p), {}};
                c.label = std::to_string(c.index()) + "_" + kind.classWord + "_" + c.letter().toStdString() +
                          "_" + kind.rows[p].name;
                cases.push_back(c);
            }
    return cases;
}

const QXVNodeKindConstants& constantsOf(const Kind& kind)
{
    const juce::String word(kind.classWord);
    if (word == "TarvoChorus")
        return QXVChorusKeys::get();
    if (word == "NimbrelDelay")
        return QXVDelayKeys::get();
    if (word == "DorrelFilter")
        return QXVFilterKeys::get();
    return QXVEQKeys::get();
}

// Both functions hold their own converter of the class the kind names.
bool holdsOwnConvertersOfItsKind(const QXVParameterRange& m)
{
    const auto [shown, read] = tessaly::test::converterAddressesOf(m);
    return shown != nullptr && read != nullptr && shown != read;
}

class EffectRow : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P(EffectRow, MatchesItsEffectsTable)
{
    const auto& c = GetParam();
    const auto d = getParameterDefinition(c.index());
    const juce::String name(c.row->name);

    EXPECT_FALSE(isPlaceholderRow(c.index()));
    EXPECT_EQ(d.parameterID, "QXV" + juce::String(c.kind->classWord) + "Node_Slot" + c.letter() + "_" + name);
    EXPECT_EQ(d.displayName, juce::String(c.kind->effectName) + " " + c.letter() + " " + c.row->label);
    EXPECT_EQ(d.shortName, juce::String(c.row->label));
    EXPECT_EQ(d.moduleNumber, c.kind->firstModule + 13 * c.slot);
    EXPECT_EQ(d.localIndex, c.position);
    EXPECT_EQ(d.localName, name);
    EXPECT_EQ(d.versionHint, 1);
    EXPECT_TRUE(d.isModulatable);
    EXPECT_EQ(d.modInputChannel, 2 + 94 * c.position);
    EXPECT_EQ(d.modAmountID, name + "ModAmount");
    EXPECT_EQ(d.modBypassID, name + "ModBypass");
    EXPECT_EQ(d.modBiPolarID, name + "ModBiPolar");
    EXPECT_EQ(d.modRemapSkewID, name + "ModRemapSkew");
    EXPECT_EQ(d.depthModRangeID, name + "DepthModRange");

    const bool choice = c.row->ranges.size() > 1;
    EXPECT_EQ(d.hasMappingChoice, choice);
    EXPECT_EQ(d.defaultMappingIndex, c.row->defaultRange);
    if (choice)
    {
        // The kind's shared key, the same in every slot.
        const auto* key = constantsOf(*c.kind).findMappingKey(name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(d.mappingStateID, *key);
        EXPECT_EQ(d.mappingStateID.toString(), name + "TessalyMapping");
    }
    else
    {
        EXPECT_TRUE(d.mappingStateID.isNull());
    }

    ASSERT_EQ(d.mappings.size(), static_cast<int>(c.row->ranges.size()));
    for (size_t i = 0; i < c.row->ranges.size(); ++i)
    {
        SCOPED_TRACE("mapping " + std::to_string(i));
        const auto& x = c.row->ranges[i];
        const auto& m = d.mappings.getReference(static_cast<int>(i));
        const bool curve = juce::String(x.converter) == "Hz";
        tessaly::test::expectMappingIs(m, x.converter, x.start, x.end, x.interval, x.skew, x.defaultValue);
        // The curve's two functions on the Hz mappings, none elsewhere.
        const double mid = m.range.convertFrom0to1(0.5);
        const double plainMid =
            x.interval > 0 ? m.range.snapToLegalValue(0.5 * (x.start + x.end)) : 0.5 * (x.start + x.end);
        if (curve)
        {
            EXPECT_LT(std::abs(mid), std::abs(plainMid) + 1.0e-9) << "a logarithmic middle";
        }
        else if (x.skew == 1.0f)
        {
            EXPECT_NEAR(mid, 0.5 * (x.start + x.end), 1.0e-6);
        }
        EXPECT_TRUE(holdsOwnConvertersOfItsKind(m)) << x.converter;
    }
}

INSTANTIATE_TEST_SUITE_P(FourKindsInNineSlots, EffectRow, ::testing::ValuesIn(allCases()),
                         tessaly::test::NameFromLabel());

TEST(EffectRows, TheTranscriptionCoversFourKindsInNineSlots)
{
    EXPECT_EQ(allCases().size(), 396u);
    int choices = 0;
    for (const auto& c : allCases())
        choices += c.row->ranges.size() > 1 ? 1 : 0;
    EXPECT_EQ(choices, 63);

    // The table's own count of rows with several mappings.
    int multiMapping = 0;
    for (const auto& c : allCases())
        multiMapping += getParameterDefinition(c.index()).mappings.size() > 1 ? 1 : 0;
    EXPECT_EQ(multiMapping, 63);
}

TEST(EffectRows, TheOtherEffectRowsAreStillPlaceholders)
{
    std::set<int> written;
    for (const auto& c : allCases())
        written.insert(c.index());
    int placeholders = 0;
    for (int index = 307; index <= 1532; ++index)
    {
        if (index == 1207 || index == 1208)
            continue; // the output stage's and the synth's output gains
        const bool ours = written.count(index) > 0;
        EXPECT_EQ(isPlaceholderRow(index), !ours) << index;
        placeholders += ours ? 0 : 1;
    }
    EXPECT_EQ(placeholders, 828);
}

TEST(EffectRows, SpotChecks)
{
    struct Spot
    {
        int index;
        const char* id;
        const char* displayName;
        const char* shortName;
        int module, local, channel, mappings;
        const char* mappingKey;
    };
    const Spot spots[] = {
        {307, "QXVTarvoChorusNode_SlotA_InputGain", "Tarvo Chorus A Input", "Input", 56, 0, 2, 1, ""},
        {407, "QXVTarvoChorusNode_SlotB_InputGain", "Tarvo Chorus B Input", "Input", 69, 0, 2, 1, ""},
        {812, "QXVTarvoChorusNode_SlotF_ModRate", "Tarvo Chorus F Rate", "Rate", 121, 5, 472, 2,
         "ModRateTessalyMapping"},
        {714, "QXVTarvoChorusNode_SlotE_Width", "Tarvo Chorus E Width", "Width", 108, 7, 660, 1, ""},
        {318, "QXVNimbrelDelayNode_SlotA_InputGain", "Nimbrel Delay A Input", "Input", 57, 0, 2, 1, ""},
        {331, "QXVNimbrelDelayNode_SlotA_EffectRate", "Nimbrel Delay A Rate", "Rate", 57, 13, 1224, 4,
         "EffectRateTessalyMapping"},
        {1131, "QXVNimbrelDelayNode_SlotI_EffectRate", "Nimbrel Delay I Rate", "Rate", 161, 13, 1224, 4,
         "EffectRateTessalyMapping"},
        {332, "QXVDorrelFilterNode_SlotA_InputGain", "Dorrel Filter A Input", "Input", 58, 0, 2, 1, ""},
        {342, "QXVDorrelFilterNode_SlotA_MorphFollow", "Dorrel Filter A Morph Mod", "Morph Mod", 58, 10, 942,
         1, ""},
        {1135, "QXVDorrelFilterNode_SlotI_Cutoff", "Dorrel Filter I Cutoff", "Cutoff", 162, 3, 284, 2,
         "CutoffTessalyMapping"},
        {345, "QXVVelkorEQNode_SlotA_WetDry", "Velkor EQ A Dry Wet", "Dry Wet", 59, 2, 190, 1, ""},
        {1150, "QXVVelkorEQNode_SlotI_Scale", "Velkor EQ I Scale", "Scale", 163, 7, 660, 1, ""},
    };
    for (const auto& s : spots)
    {
        SCOPED_TRACE(s.index);
        const auto d = getParameterDefinition(s.index);
        tessaly::test::FakeProcessorInterface processor;
        const QXVParameter p(&processor, s.index, getParameterDefinition(s.index));
        EXPECT_EQ(d.parameterID, juce::String(s.id));
        EXPECT_EQ(p.getParameterID(), juce::String(s.id));
        EXPECT_EQ(d.displayName, juce::String(s.displayName));
        EXPECT_EQ(p.getName(1024), juce::String(s.displayName));
        EXPECT_EQ(d.shortName, juce::String(s.shortName));
        EXPECT_EQ(d.moduleNumber, s.module);
        EXPECT_EQ(d.localIndex, s.local);
        EXPECT_EQ(d.modInputChannel, s.channel);
        EXPECT_EQ(d.versionHint, 1);
        EXPECT_EQ(p.getVersionHint(), 1);
        EXPECT_EQ(d.mappings.size(), s.mappings);
        EXPECT_EQ(p.getMappingStateId().toString(), juce::String(s.mappingKey));
    }

    // Index 307: one Decibel mapping from -60 to 12 with default 0.
    const auto input = getParameterDefinition(307);
    ASSERT_EQ(input.mappings.size(), 1);
    EXPECT_EQ(input.mappings[0].converterName.toString(), "Decibel");
    EXPECT_EQ(input.mappings[0].range.start, -60.0);
    EXPECT_EQ(input.mappings[0].range.end, 12.0);
    EXPECT_EQ(input.mappings[0].defaultValue, 0.0f);

    // Slot B's input is slot A's in everything but the letter and the module.
    const auto b = getParameterDefinition(407);
    EXPECT_EQ(b.parameterID, input.parameterID.replace("_SlotA_", "_SlotB_"));
    EXPECT_EQ(b.displayName, input.displayName.replace(" A ", " B "));
    EXPECT_EQ(b.moduleNumber, input.moduleNumber + 13);
    EXPECT_EQ(b.shortName, input.shortName);
    EXPECT_EQ(b.localIndex, input.localIndex);
    EXPECT_EQ(b.localName, input.localName);
    EXPECT_EQ(b.modInputChannel, input.modInputChannel);
    EXPECT_EQ(b.modAmountID, input.modAmountID);
    EXPECT_EQ(b.depthModRangeID, input.depthModRangeID);
    ASSERT_EQ(b.mappings.size(), 1);
    EXPECT_EQ(b.mappings[0].converterName, input.mappings[0].converterName);
    EXPECT_EQ(b.mappings[0].range.start, input.mappings[0].range.start);
    EXPECT_EQ(b.mappings[0].range.end, input.mappings[0].range.end);

    // The EQ's mix: "WetDry" in its stems.
    const auto wetDry = getParameterDefinition(345);
    EXPECT_EQ(wetDry.modAmountID, "WetDryModAmount");
    EXPECT_EQ(wetDry.modBypassID, "WetDryModBypass");
    EXPECT_EQ(wetDry.modBiPolarID, "WetDryModBiPolar");
    EXPECT_EQ(wetDry.modRemapSkewID, "WetDryModRemapSkew");
    EXPECT_EQ(wetDry.depthModRangeID, "WetDryDepthModRange");
    for (int slot = 0; slot < 9; ++slot)
        for (int index = 343; index <= 350; ++index)
            EXPECT_FALSE(getParameterDefinition(index + 100 * slot).parameterID.endsWith("DryWet"));
}

TEST(EffectRows, FloatConstantsAreTheSinglePrecisionValuesWidened)
{
    EXPECT_EQ(getParameterDefinition(312).mappings[0].range.start, 0.009999999776482582);  // chorus rate
    EXPECT_EQ(getParameterDefinition(315).mappings[0].range.end, 0.9900000095367432);      // chorus feedback
    EXPECT_EQ(getParameterDefinition(321).mappings[0].range.start, 0.0010000000474974513); // delay time
    EXPECT_EQ(getParameterDefinition(322).mappings[0].range.end, 0.9990000128746033);      // delay feedback
    EXPECT_EQ(getParameterDefinition(322).mappings[0].defaultValue, 0.999f / 2);
    EXPECT_EQ(getParameterDefinition(331).mappings[0].range.start, 0.009999999776482582); // delay effect rate
}

TEST(EffectRows, DecibelConvertersKeepTheSilenceFloorOfTheirStart)
{
    for (const int index : {307, 308, 318, 319, 332, 333, 343, 344, 1107, 1143})
    {
        const auto d = getParameterDefinition(index);
        const auto& m = d.mappings.getReference(0);
        const auto* shown = tessaly::test::valueToTextConverterOf<QXVTextToValue_Decibel>(m);
        const auto* read = tessaly::test::textToValueConverterOf<QXVTextToValue_Decibel>(m);
        ASSERT_NE(shown, nullptr) << index;
        ASSERT_NE(read, nullptr) << index;
        EXPECT_EQ(shown->silenceFloor, -60.0f) << index;
        EXPECT_EQ(read->silenceFloor, -60.0f) << index;
    }
}

//==============================================================================
namespace
{
const QXVParameterRange& mappingOf(const QXVParameterDefinition& d, int mapping)
{
    return d.mappings.getReference(mapping);
}

// A host parameter of an index with one of its mappings active.
std::unique_ptr<QXVParameter> hostParameter(int index, int mapping)
{
    static tessaly::test::FakeProcessorInterface processor;
    auto p = std::make_unique<QXVParameter>(&processor, index, getParameterDefinition(index));
    p->setTessalyMappingSkipModel(mapping);
    return p;
}
} // namespace

TEST(EffectRowTexts, ValuesShowTheirTexts)
{
    struct Shown
    {
        int index, mapping;
        float plain;
        const char* full;
        const char* shortText; // null: not checked
    };
    const Shown cases[] = {
        // Chorus.
        {307, 0, -60, "-\xe2\x88\x9e dB", "-\xe2\x88\x9e"},
        {307, 0, 0, "0.0 dB", "0.0"},
        {308, 0, -60, "-\xe2\x88\x9e dB", nullptr},
        {312, 0, 0.25f, "0.25 Hz", "0.25"},
        {312, 1, 0, "32 Bar", "32 "},
        {312, 1, 7, "2 Bar", "2 "},
        {312, 1, 15, "1/4", "1/4"},
        {312, 1, 27, "1/64", "1/64"},
        {315, 0, 0.99f, "100%", "100"},
        {315, 0, 0, "0%", nullptr},
        {316, 0, 160, "160 Hz", "160"},
        {317, 0, 5000, "5.00 kHz", "5.00"},
        {714, 0, 1, "100%", nullptr},
        // Delay.
        {321, 0, 0.125f, "125 ms", "125"},
        {321, 0, 2, "2.00 sec", "2.00"},
        {321, 0, 0.001f, "1.00 ms", nullptr},
        {321, 1, 0, "1/128", nullptr},
        {321, 1, 12, "1/8", "1/8"},
        {321, 1, 22, "1 Bar D", "1 "},
        {321, 2, 0, "1/128", nullptr},
        {321, 2, 4, "1/8", nullptr},
        {321, 2, 7, "1 Bar", nullptr},
        {321, 3, 0, "1/128 T", nullptr},
        {321, 3, 4, "1/8 T", nullptr},
        {321, 3, 7, "1 Bar T", "1 "},
        {321, 4, 0, "1/128 D", nullptr},
        {321, 4, 4, "1/8 D", nullptr},
        {321, 4, 7, "1 Bar D", nullptr},
        {320, 0, 0.5f, "50%", nullptr},
        {322, 0, 0.999f, "100%", nullptr},
        {324, 1, 0.5f, "150% R", "150% R"},
        {324, 1, -0.5f, "150% L", "150% L"},
        {324, 1, 0, "100%", "100%"},
        {324, 1, 1, "200% R", nullptr},
        {325, 0, 5000, "5.00 kHz", nullptr},
        {326, 0, 40, "40.0 Hz", nullptr},
        {331, 0, 0.5f, "0.50 Hz", nullptr},
        {331, 1, 7, "2 Bar", nullptr},
        {331, 3, -1000, "-1.00 kHz", nullptr},
        {1131, 1, 7, "2 Bar", nullptr},
        // Filter.
        {335, 0, 2500, "2.50 kHz", nullptr},
        {335, 0, 20000, "20.0 kHz", nullptr},
        {335, 1, 96, "C6", "C6"},
        {335, 1, 69, "A3", nullptr},
        {335, 1, 0, "C-2", nullptr},
        {335, 1, 61,
         "C\xe2\x99\xaf"
         "3",
         "C\xe2\x99\xaf"
         "3"},
        {335, 1, 127, "G8", nullptr},
        {340, 0, 160, "160 Hz", nullptr},
        {341, 0, -2, "-200%", "-200"},
        {341, 0, 2, "200%", nullptr},
        {342, 0, -2, "-200%", nullptr},
        {336, 1, -1, "-100%", nullptr},
        // EQ.
        {350, 0, 1, "100%", "100"},
        {350, 0, -2, "-200%", nullptr},
        {350, 0, 2, "200%", nullptr},
        {347, 0, -0.5f, "-50%", nullptr},
        {347, 0, 0.5f, "50%", nullptr},
        {348, 0, -1, "-100%", nullptr},
        {349, 0, 1, "100%", nullptr},
    };
    for (const auto& c : cases)
    {
        const auto d = getParameterDefinition(c.index);
        const auto& m = mappingOf(d, c.mapping);
        EXPECT_EQ(m.valueToText(c.plain, true), utf8(c.full))
            << c.index << "/" << c.mapping << " " << c.plain;
        if (c.shortText != nullptr)
        {
            EXPECT_EQ(m.valueToText(c.plain, false), utf8(c.shortText))
                << c.index << "/" << c.mapping << " " << c.plain << " short";
        }
    }
}

TEST(EffectRowTexts, TextsGiveTheirValues)
{
    // `host`: through the host parameter, which snaps and limits what the
    // converter reads; otherwise the converter alone.
    struct Read
    {
        int index, mapping;
        const char* text;
        float plain;
        bool host;
    };
    const Read cases[] = {
        // Chorus.
        {312, 1, "1/4", 15, false},
        {312, 1, " 1 / 4 ", 15, false},
        {312, 1, "2 BAR", 7, true},
        {312, 1, "1/128", 27, true}, // list entry 30, past the range's end
        {315, 0, "50", 0.495f, false},
        {315, 0, "50", 0.495f, true},
        {317, 0, "5k", 5000, false},
        {317, 0, "5K", 5000, false},
        {317, 0, "5.00 kHz", 5000, true},
        {316, 0, "160 Hz", 160, true},
        {307, 0, "-6.5 dB", -6.5f, true},
        {307, 0, "-100", -60, true},
        // Delay.
        {321, 0, "2 sec", 2, false},
        {321, 0, "125 ms", 0.125f, false},
        {321, 0, "250", 0.25f, false},
        {321, 0, "5 sec", 2, true},
        {321, 1, "1/8", 12, true},
        {321, 1, "1 bar d", 22, true},
        {321, 3, "1/8 T", 4, true},
        {321, 4, "1/8 D", 4, true},
        {324, 1, "150% L", -0.5f, false},
        {324, 1, "150% R", 0.5f, true},
        {324, 1, "160% R", 0.625f, true}, // to the nearest eighth
        {331, 3, "-500", -500, true},
        // Filter.
        {335, 1, "A3", 69, false},
        {335, 1, "Db3", 61, false},
        {335, 1, "c#3", 61, false},
        {335, 1, " C#3 ", 61, false},
        {335, 1,
         "C\xe2\x99\xaf"
         "3",
         61, false},
        {335, 1, "G#8", 0, false},
        {335, 1, "A9", 0, false},
        {335, 1, "x", 0, false},
        {335, 1, "C6", 96, true},
        {335, 0, "2.5k", 2500, true},
        {341, 0, "-200", -2, true},
        // EQ.
        {350, 0, "100%", 1, true},
        {347, 0, "80", 0.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.mapping) + " \"" + c.text + "\"");
        if (c.host)
        {
            const auto p = hostParameter(c.index, c.mapping);
            ASSERT_EQ(p->getActiveRangeIndex(), c.mapping);
            const float normalised = p->getValueForText(utf8(c.text));
            EXPECT_NEAR(QXVParameter::toPlain(p->getActiveRange(), normalised), c.plain,
                        1.0e-4f * std::max(1.0f, std::abs(c.plain)));
        }
        else
        {
            const auto d = getParameterDefinition(c.index);
            EXPECT_FLOAT_EQ(mappingOf(d, c.mapping).textToValue(utf8(c.text)), c.plain);
        }
    }
}

TEST(EffectRowTexts, PlainValuesSitAtTheirNormalisedPositions)
{
    struct Position
    {
        int index, mapping;
        float plain;
        double normalised;
    };
    const double gain = 5.0 / 6.0;
    const Position cases[] = {
        // Chorus.
        {307, 0, 0, gain},
        {308, 0, 0, gain},
        {312, 0, 0.25f, 0.3712},
        {316, 0, 160, 0.4094},
        {317, 0, 5000, 0.7003},
        {316, 0, 20, 0},
        {316, 0, 2500, 1},
        {315, 0, 0.495f, 0.5},
        // Delay.
        {318, 0, 0, gain},
        {319, 0, 0, gain},
        {320, 0, 0.5f, 0.5},
        {321, 1, 12, 12.0 / 22},
        {321, 0, 0.125f, std::sqrt((0.125 - 0.001) / (2 - 0.001))},
        {322, 0, 0.4995f, 0.5},
        {323, 0, 0, 0},
        {324, 0, 0, 0.5},
        {324, 1, 0, 0.5},
        {325, 0, 5000, 0.7993},
        {326, 0, 40, 0.2177},
        {327, 0, 0, 0.5},
        {328, 0, 0, 0.5},
        {329, 0, 0, 0.5},
        {330, 0, 0.5f, 0.5},
        {331, 0, 0.5f, 0.4688},
        {331, 1, 7, 7.0 / 27},
        {331, 3, 0, 0.5},
        {331, 3, -1000, 0},
        {331, 3, 1000, 1},
        // Filter.
        {332, 0, 0, gain},
        {334, 0, 1, 1},
        {335, 0, 2500, 0.69897},
        {335, 0, 20, 0},
        {335, 0, 20000, 1},
        {335, 1, 96, 96.0 / 127},
        {336, 0, 0.25f, 0.25},
        {336, 1, 0.25f, 0.625},
        {337, 0, 0, 0.5},
        {338, 0, 0, 0},
        {338, 1, 0, 0.5},
        {339, 0, 0, 0},
        {340, 0, 160, 0.30103},
        {341, 0, 0, 0.5},
        {342, 0, 0, 0.5},
        // EQ.
        {343, 0, 0, gain},
        {345, 0, 1, 1},
        {346, 0, 0, 0},
        {347, 0, 0, 0.5},
        {348, 0, 0, 0.5},
        {349, 0, 0, 0.5},
        {350, 0, 1, 0.75},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.mapping) + " at " +
                     std::to_string(c.plain));
        const auto d = getParameterDefinition(c.index);
        const auto& r = mappingOf(d, c.mapping).range;
        EXPECT_NEAR(r.convertTo0to1(c.plain), c.normalised, 1.0e-4);
        EXPECT_NEAR(r.convertFrom0to1(c.normalised), c.plain,
                    2.0e-3 * std::max(1.0, std::abs(double(c.plain))));
    }
}

TEST(EffectRowTexts, TheHzCurveFollowsItsDecades)
{
    // 20 x 1000^p Hz over 20..20000, and the 2-decade curve over 20..2500.
    const auto cutoff = getParameterDefinition(335);
    for (const double p : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        const double expected = 20.0 + (20000.0 - 20.0) * (std::pow(1000.0, p) - 1.0) / 999.0;
        EXPECT_NEAR(cutoff.mappings[0].range.convertFrom0to1(p), expected, expected * 1.0e-5) << p;
    }
    const auto highpass = getParameterDefinition(316);
    EXPECT_NEAR(highpass.mappings[0].range.convertFrom0to1(0.5), 245.45, 0.01);
    // The bipolar form: each half logarithmic towards its own end.
    const auto rate = getParameterDefinition(331);
    const auto& shift = rate.mappings.getReference(3).range;
    EXPECT_NEAR(shift.convertFrom0to1(0.75), 1000.0 * (std::sqrt(1000.0) - 1.0) / 999.0, 1.0e-3);
    EXPECT_NEAR(shift.convertFrom0to1(0.25), -1000.0 * (std::sqrt(1000.0) - 1.0) / 999.0, 1.0e-3);
}

TEST(EffectRowHost, DefaultsStepsAndTexts)
{
    struct HostDefault
    {
        int index, mapping;
        double normalised;
        const char* text;
        int steps; // 0: continuous
    };
    const HostDefault cases[] = {
        {307, 0, 5.0 / 6, "0.0 dB", 0},   {312, 0, 0.3712, "0.25 Hz", 0},
        {312, 1, 7.0 / 27, "2 Bar", 28},  {714, 0, 1.0, "100%", 0},
        {321, 1, 12.0 / 22, "1/8", 23},   {321, 0, std::sqrt((0.125 - 0.001) / (2 - 0.001)), "125 ms", 0},
        {321, 2, 4.0 / 7, "1/8", 8},      {321, 3, 4.0 / 7, "1/8 T", 8},
        {321, 4, 4.0 / 7, "1/8 D", 8},    {324, 1, 0.5, "100%", 17},
        {331, 0, 0.4688, "0.50 Hz", 0},   {331, 3, 0.5, "0.00 Hz", 0},
        {335, 0, 0.69897, "2.50 kHz", 0}, {335, 1, 96.0 / 127, "C6", 128},
        {336, 1, 0.625, "25%", 0},        {338, 1, 0.5, "0%", 0},
        {350, 0, 0.75, "100%", 0},        {1150, 0, 0.75, "100%", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.mapping));
        const auto p = hostParameter(c.index, c.mapping);
        ASSERT_EQ(p->getActiveRangeIndex(), c.mapping);
        EXPECT_NEAR(p->getDefaultValue(), c.normalised, 1.0e-4);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 1024), utf8(c.text));
        EXPECT_EQ(p->getNumSteps(),
                  c.steps > 0 ? c.steps : juce::AudioProcessor::getDefaultNumParameterSteps());
    }
}

TEST(EffectRowHost, ParametersStartInTheirDefaultMapping)
{
    tessaly::test::FakeProcessorInterface processor;
    const QXVParameter time(&processor, 321, getParameterDefinition(321));
    EXPECT_EQ(time.getActiveRangeIndex(), 1);
    EXPECT_FLOAT_EQ(time.getPlainValue(), 12.0f);
    EXPECT_EQ(time.getText(time.getDefaultValue(), 64), "1/8");
    for (const int index : {312, 324, 331, 335, 336, 338, 1135})
    {
        const QXVParameter p(&processor, index, getParameterDefinition(index));
        EXPECT_EQ(p.getActiveRangeIndex(), 0) << index;
    }
}

TEST(EffectRowHost, NoteTextsReachTheHostWithPlainAccidentals)
{
    const auto cutoff = hostParameter(335, 1);
    const auto& m = cutoff->getActiveRange();
    EXPECT_EQ(cutoff->getText(m.range.convertTo0to1(61.0), 64), "C#3");
    EXPECT_NEAR(QXVParameter::toPlain(m, cutoff->getValueForText("C#3")), 61.0f, 1.0e-4f);
}

TEST(EffectRowHost, ConvertingValuesThroughEveryMappingAllocatesNothing)
{
    // The effect nodes convert every block: normalised to plain and back,
    // snapping, and the smoothed reading of the active mapping.
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    for (const auto& c : allCases())
        if (c.slot == 0)
            for (int m = 0; m < static_cast<int>(c.row->ranges.size()); ++m)
            {
                parameters.push_back(hostParameter(c.index(), m));
                parameters.back()->setRampLength(64);
            }
    ASSERT_EQ(parameters.size(), 56u);

    double sum = 0.0;
    tessaly::test::ScopedAllocationCount allocations;
    for (auto& p : parameters)
    {
        const auto& m = p->getActiveRange();
        for (int i = 0; i <= 16; ++i)
        {
            const float x = static_cast<float>(i) / 16.0f;
            const double plain = m.range.convertFrom0to1(x);
            sum += m.range.convertTo0to1(m.range.snapToLegalValue(plain));
            sum += QXVParameter::toNormalised(m, QXVParameter::toPlain(m, x));
            sum += QXVParameter::snapToRange(m, static_cast<float>(plain));
            p->setValue(x);
            sum += p->getNextSmoothedValue(32);
            sum += p->getPlainValue();
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}
