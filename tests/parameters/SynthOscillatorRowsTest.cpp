/*
 * Checks parameter rows 183 to 256, the granular, wavetable and first smart oscillator parameters,
 * against a hand-written table. The table feeds one parameterised test that compares a definition
 * field by field, while the remaining tests cover what single rows can't show: normalised
 * positions, step counts, converter ownership, the likeness of the two wavetable oscillators and
 * the channel layout. Definitions are fetched by index in each test, and no state is carried from
 * one test to the next. A row that is added, moved or removed shifts local indices and input
 * channels, so it touches several of these tests at once.
 */
#include "ParameterTestSupport.h"

#include "constants/QXVSynthKeys.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVChannelLookup.h"
#include "parameters/QXVParameterTable.h"
#include "parameters/QXVTextToValue.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tessaly::test::ExpectedRange;

// One row as the oscillator tables state it. `channel` is -1 for a row that
// is not modulatable.
struct ExpectedRow
{
    // The two builder functions below fill this struct by position, so the order of the fields
    // must stay in step with them.
    int index;
    const char* name;
    const char* displayName;
    const char* shortName;
    int version;
    // First modulation input channel of the parameter, a multiple of 94 for modulatable rows.
    int channel;
    // Position in the ranges list of the mapping that a new parameter starts on.
    int defaultMapping;
    std::vector<ExpectedRange> ranges;
    // Index and name joined, such as "183_GranularOctaveTune". It becomes part of the test name,
    // which googletest requires to be unique within the suite.
    std::string label;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the row type. Without it a failing case would print the raw bytes of the struct.
void PrintTo(const ExpectedRow& row, std::ostream* os)
{
    *os << row.label;
}

// Builds a row with a single mapping, which is then also the default one. The version comes last
// with a default of 1 because just the three scale offset rows, 187, 222 and 241, pass 2.
ExpectedRow oneRange(int index, const char* name, const char* displayName, const char* shortName, int channel,
                     ExpectedRange range, int version = 1)
{
    return {index,     name,    displayName,
            shortName, version, channel,
            0,         {range}, std::to_string(index) + "_" + name};
}

// Builds a row whose user can choose between several mappings, as 194, 204 and 206 do. The list
// order matters, since both the default mapping and the comparison with the definition go by
// position. The version is fixed at 1.
ExpectedRow ranges(int index, const char* name, const char* displayName, const char* shortName, int channel,
                   int defaultMapping, std::vector<ExpectedRange> list)
{
    return {index,
            name,
            displayName,
            shortName,
            1,
            channel,
            defaultMapping,
            std::move(list),
            std::to_string(index) + "_" + name};
}

// Each range reads converter, start, end, interval, skew, default and, where given, the symmetric
// flag. For the "Hz" and "TimeInverted" kinds the skew slot holds the decades of the curve: 3 for
// 20 to 20000 Hz. An interval of 0 means a continuous range. Rows must stay in index order without
// gaps, which a separate test checks.
std::vector<ExpectedRow> expectedRows()
{
    constexpr int none = -1;
    // Channels climb by 94 from one modulatable row to the next, skipping rows marked none: 0, 94,
    // 188 and so on up to 4136, which is 44 * 94. Making a row modulatable in the middle would
    // therefore move the channels of the rows after it.
    return {
        // Granular oscillator, tuning to level.
        oneRange(183, "GranularOctaveTune", "Granular Octave", "Octave", none,
                 {"GenericSigned", -4, 4, 1, 1, 0}),
        oneRange(184, "GranularSemitoneTune", "Granular Semitone", "Semitone", none,
                 {"GenericSigned", -12, 12, 1, 1, 0}),
        oneRange(185, "GranularFreeTuningNote", "Granular Free Note", "Free Note", none,
                 {"NoteNameToMidiNote", 24, 96, 1, 1, 60}),
        oneRange(186, "GranularRatioTuning", "Granular Ratio Tuning", "Ratio Tuning", none,
                 {"FreqRatio", -15, 15, 1, 0.5f, 0}),
        oneRange(187, "GranularScaleTuningOffset", "Granular Scale Offset", "Scale Offset", none,
                 {"ScaleDegrees", 0, 7, 1, 1, 0}, 2),
        oneRange(188, "GranularStartPhase", "Granular Start", "Start", none, {"Percent", 0, 1, 0, 1, 0}),
        oneRange(189, "GranularEndPhase", "Granular End", "End", none, {"Percent", 0, 1, 0, 1, 1}),
        oneRange(190, "GranularLoopStartPhase", "Granular Loop Start", "Loop Start", none,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(191, "GranularPerTickLayers", "Granular Layers", "Layers", none, {"Generic", 1, 8, 1, 1, 1}),
        oneRange(192, "GranularLevel", "Granular Level", "Level", 0, {"Decibel", -48, 12, 0, 1, 0}),
        oneRange(193, "GranularLevelRandom", "Granular Level Random", "Granular Level Random", 94,
                 {"Percent", 0, 1, 0, 1, 0}),
        ranges(194, "GranularRate", "Granular Rate", "Rate", 188, 1,
               {{"TimeInverted", 0.025f, 1, 0, 2.16f, 0.125f},
                {"SyncRateInverted", 7, 27, 1, 1.159425f, 21},
                {"GenericSigned", -48, 48, 0, 1, 0}}),
        oneRange(195, "GranularRateRandom", "Granular Rate Random", "Granular Rate Random", 282,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(196, "GranularSize", "Granular Size", "Size", 376, {"Percent", 0.05f, 8, 0, 0.5f, 2}),
        oneRange(197, "GranularSizeRandom", "Granular Size Random", "Granular Size Random", 470,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(198, "GranularPitch", "Granular Pitch", "Pitch", 564, {"GenericSigned", -48, 48, 0, 1, 0}),
        oneRange(199, "GranularPitchRandom", "Granular Pitch Random", "Granular Pitch Random", 658,
                 {"Percent", 0, 1, 0, 1, 0}),

        // Granular oscillator, grains to filter.
        oneRange(200, "GranularFineTune", "Granular Fine", "Fine", 752,
                 {"GenericSigned", -100, 100, 1, 1, 0}),
        oneRange(201, "GranularFineTuneRandom", "Granular Fine Random", "Granular Fine Random", 846,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(202, "GranularPan", "Granular Pan", "Pan", 940, {"Pan", -1, 1, 0, 1, 0}),
        oneRange(203, "GranularPanRandom", "Granular Pan Random", "Granular Pan Random", 1034,
                 {"Percent", 0, 1, 0, 1, 0}),
        ranges(204, "GranularStereoOffset", "Granular Offset", "Offset", 1128, 0,
               {{"Time", -1, 1, 0, 0.333333f, 0, true}, {"SyncRateBipolarInverted", 9, 53, 1, 1, 31, true}}),
        oneRange(205, "GranularStereoOffsetRandom", "Granular Offset Random", "Granular Offset Random", 1222,
                 {"Percent", 0, 1, 0, 1, 0}),
        ranges(206, "GranularSpeed", "Granular Speed", "Speed", 1316, 0,
               {{"Percent", 0, 2, 0, 1, 1}, {"SyncSpeed", 0, 11, 1, 1, 7}}),
        oneRange(207, "GranularPosition", "Granular Position", "Position", 1410, {"Percent", 0, 1, 0, 1, 0}),
        oneRange(208, "GranularSpan", "Granular Layer Span", "Layer Span", 1504, {"Percent", -1, 1, 0, 1, 0}),
        oneRange(209, "GranularSpanRandom", "Granular Layer Span Random", "Granular Layer Span Random", 1598,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(210, "GranularSpray", "Granular Spray", "Spray", 1692, {"Percent", 0, 1, 0, 0.5f, 0}),
        oneRange(211, "GranularWindowShape", "Granular Shape", "Shape", 1786, {"Percent", -1, 1, 0, 1, 0}),
        oneRange(212, "GranularWindowShapeRandom", "Granular Shape Random", "Granular Shape Random", 1880,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(213, "GranularWindowSkew", "Granular Skew", "Skew", 1974,
                 {"PercentScaled", 0.01f, 0.99f, 0, 1, 0.5f}),
        oneRange(214, "GranularWindowSkewRandom", "Granular Skew Random", "Granular Skew Random", 2068,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(215, "GranularModAmount", "Granular FM/AM Amount", "FM/AM Amount", 2162,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(216, "GranularCutoff", "Granular Cutoff", "Cutoff", 2256, {"Hz", 20, 20000, 0, 3, 20}),

        // First wavetable oscillator.
        oneRange(217, "Wavetable1UnisonCount", "Osc A Unison Voices", "Voices", none,
                 {"Generic", 1, 16, 1, 1, 1}),
        oneRange(218, "Wavetable1OctaveTune", "Osc A Octave", "Octave", none,
                 {"GenericSigned", -4, 4, 1, 1, 0}),
        oneRange(219, "Wavetable1SemitoneTune", "Osc A Semitone", "Semitone", none,
                 {"GenericSigned", -12, 12, 1, 1, 0}),
        oneRange(220, "Wavetable1FreeTuningNote", "Osc A Free Note", "Free Note", none,
                 {"NoteNameToMidiNote", 24, 96, 1, 1, 60}),
        oneRange(221, "Wavetable1RatioTuning", "Osc A Ratio Tuning", "Ratio Tuning", none,
                 {"FreqRatio", -15, 15, 1, 0.5f, 0}),
        oneRange(222, "Wavetable1ScaleTuningOffset", "Osc A Scale Offset", "Scale Offset", none,
                 {"ScaleDegrees", 0, 7, 1, 1, 0}, 2),
        oneRange(223, "Wavetable1StartPhase", "Osc A Start Phase", "Start Phase", none,
                 {"Degrees", 0, 1, 0, 1, 0.5f}),
        oneRange(224, "Wavetable1PhaseRandom", "Osc A Random Phase", "Random Phase", none,
                 {"Percent", 0, 1, 0, 1, 1}),
        oneRange(225, "Wavetable1WindowShape", "Osc A Fade", "Fade", none, {"Percent", 0, 1, 0, 1, 0}),
        oneRange(226, "Wavetable1Level", "Osc A Level", "Level", 2350, {"Decibel", -48, 12, 0, 1, 0}),
        oneRange(227, "Wavetable1Pan", "Osc A Pan", "Pan", 2444, {"Pan", -1, 1, 0, 1, 0}),
        oneRange(228, "Wavetable1Pitch", "Osc A Pitch", "Pitch", 2538, {"GenericSigned", -48, 48, 0, 1, 0}),
        oneRange(229, "Wavetable1FineTune", "Osc A Fine", "Fine", 2632,
                 {"GenericSigned", -100, 100, 1, 1, 0}),
        oneRange(230, "Wavetable1Pos", "Osc A Position", "Position", 2726, {"Percent", 0, 1, 0, 1, 0}),
        oneRange(231, "Wavetable1TimeWarp", "Osc A Wave", "Wave", 2820, {"Percent", -1, 1, 0, 1, 0}),
        oneRange(232, "Wavetable1SpectralWarp", "Osc A Warp", "Warp", 2914, {"Percent", -1, 1, 0, 1, 0}),
        oneRange(233, "Wavetable1ModAmount", "Osc A FM/AM Amount", "FM/AM Amount", 3008,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(234, "Wavetable1UnisonDetune", "Osc A Unison Detune", "Detune", 3102,
                 {"Percent", 0, 1, 0, 0.5f, 0.25f}),
        oneRange(235, "Wavetable1UnisonSpread", "Osc A Unison Width", "Width", 3196,
                 {"Percent", 0, 1, 0, 1, 1}),

        // Second wavetable oscillator.
        oneRange(236, "Wavetable2UnisonCount", "Osc B Unison Voices", "Voices", none,
                 {"Generic", 1, 16, 1, 1, 1}),
        oneRange(237, "Wavetable2OctaveTune", "Osc B Octave", "Octave", none,
                 {"GenericSigned", -4, 4, 1, 1, 0}),
        oneRange(238, "Wavetable2SemitoneTune", "Osc B Semitone", "Semitone", none,
                 {"GenericSigned", -12, 12, 1, 1, 0}),
        oneRange(239, "Wavetable2FreeTuningNote", "Osc B Free Note", "Free Note", none,
                 {"NoteNameToMidiNote", 24, 96, 1, 1, 60}),
        oneRange(240, "Wavetable2RatioTuning", "Osc B Ratio Tuning", "Ratio Tuning", none,
                 {"FreqRatio", -15, 15, 1, 0.5f, 0}),
        oneRange(241, "Wavetable2ScaleTuningOffset", "Osc B Scale Offset", "Scale Offset", none,
                 {"ScaleDegrees", 0, 7, 1, 1, 0}, 2),
        oneRange(242, "Wavetable2StartPhase", "Osc B Start Phase", "Start Phase", none,
                 {"Degrees", 0, 1, 0, 1, 0.5f}),
        oneRange(243, "Wavetable2PhaseRandom", "Osc B Random Phase", "Random Phase", none,
                 {"Percent", 0, 1, 0, 1, 1}),
        oneRange(244, "Wavetable2WindowShape", "Osc B Fade", "Fade", none, {"Percent", 0, 1, 0, 1, 0}),
        oneRange(245, "Wavetable2Level", "Osc B Level", "Level", 3290, {"Decibel", -48, 12, 0, 1, 0}),
        oneRange(246, "Wavetable2Pan", "Osc B Pan", "Pan", 3384, {"Pan", -1, 1, 0, 1, 0}),
        oneRange(247, "Wavetable2Pitch", "Osc B Pitch", "Pitch", 3478, {"GenericSigned", -48, 48, 0, 1, 0}),
        oneRange(248, "Wavetable2FineTune", "Osc B Fine", "Fine", 3572,
                 {"GenericSigned", -100, 100, 1, 1, 0}),
        oneRange(249, "Wavetable2Pos", "Osc B Position", "Position", 3666, {"Percent", 0, 1, 0, 1, 0}),
        oneRange(250, "Wavetable2TimeWarp", "Osc B Wave", "Wave", 3760, {"Percent", -1, 1, 0, 1, 0}),
        oneRange(251, "Wavetable2SpectralWarp", "Osc B Warp", "Warp", 3854, {"Percent", -1, 1, 0, 1, 0}),
        oneRange(252, "Wavetable2ModAmount", "Osc B FM/AM Amount", "FM/AM Amount", 3948,
                 {"Percent", 0, 1, 0, 1, 0}),
        oneRange(253, "Wavetable2UnisonDetune", "Osc B Unison Detune", "Detune", 4042,
                 {"Percent", 0, 1, 0, 0.5f, 0.25f}),
        oneRange(254, "Wavetable2UnisonSpread", "Osc B Unison Width", "Width", 4136,
                 {"Percent", 0, 1, 0, 1, 1}),

        // The smart oscillator's partials and octave.
        oneRange(255, "SmartOscNumPartials", "Sub Partials", "Partials", none, {"Generic", 1, 8, 1, 1, 4}),
        oneRange(256, "SmartOscOctaveTune", "Sub Octave", "Octave", none, {"GenericSigned", -4, 4, 1, 1, 0}),
    };
}

// Gives the position from 0 to 1 of a mapping's default, with skew or curve applied. For the level
// range, -48 to 12 with default 0, it is 48 / 60 = 0.8.
double normalisedDefault(const QXVParameterRange& m)
{
    return m.range.convertTo0to1(static_cast<double>(m.defaultValue));
}

// Empty on purpose: it just gives the parameterised test its suite name and its parameter type.
class SynthOscillatorRow : public ::testing::TestWithParam<ExpectedRow>
{
};
} // namespace

TEST_P(SynthOscillatorRow, MatchesTheOscillatorTables)
{
    const auto& e = GetParam();
    const auto d = getParameterDefinition(e.index);
    const juce::String name(e.name);

    // Asks the lookup directly, so that the index is known to have a row of its own and not merely
    // a definition that happens to look right.
    EXPECT_NE(findParameterRow(e.index), nullptr);
    EXPECT_EQ(d.parameterID, "QXVTessalyNode_Main_" + name);
    EXPECT_EQ(d.localName, name);
    EXPECT_EQ(d.displayName, juce::String(e.displayName));
    EXPECT_EQ(d.shortName, juce::String(e.shortName));
    EXPECT_EQ(d.moduleNumber, 52);
    // The local index counts from the first row of this module, so 183 is 0 and 256 is 73.
    EXPECT_EQ(d.localIndex, e.index - 183);
    EXPECT_EQ(d.versionHint, e.version);
    // The flag and the channel must agree: a row that can't be modulated has channel -1, never 0,
    // because 0 is a real channel and belongs to GranularLevel.
    EXPECT_EQ(d.isModulatable, e.channel >= 0);
    EXPECT_EQ(d.modInputChannel, e.channel);
    const bool modulatable = e.channel >= 0;
    // The companion IDs are the local name plus a fixed ending, such as "GranularLevelModAmount".
    // Rows that can't be modulated leave all five empty, so that no stray ID is attached to them.
    EXPECT_EQ(d.modAmountID, modulatable ? name + "ModAmount" : juce::String());
    EXPECT_EQ(d.modBypassID, modulatable ? name + "ModBypass" : juce::String());
    EXPECT_EQ(d.modBiPolarID, modulatable ? name + "ModBiPolar" : juce::String());
    EXPECT_EQ(d.modRemapSkewID, modulatable ? name + "ModRemapSkew" : juce::String());
    EXPECT_EQ(d.depthModRangeID, modulatable ? name + "DepthModRange" : juce::String());

    const bool choice = e.ranges.size() > 1;
    EXPECT_EQ(d.hasMappingChoice, choice);
    EXPECT_EQ(d.defaultMappingIndex, e.defaultMapping);
    // The ID that stores the chosen mapping exists just for rows with a choice, such as
    // "GranularRateTessalyMapping". With a single mapping the identifier stays null and reads as
    // empty text.
    EXPECT_EQ(d.mappingStateID.toString(), choice ? name + "TessalyMapping" : juce::String());

    // This comes last because a wrong mapping count ends only the helper, not this test, so checks
    // placed after it would still run.
    tessaly::test::expectMappingsAre(d, e.ranges);
}

// One test is made for each row, and its last name part is the row's label, so a failure names the
// parameter directly.
INSTANTIATE_TEST_SUITE_P(Rows183To256, SynthOscillatorRow, ::testing::ValuesIn(expectedRows()),
                         tessaly::test::NameFromLabel());

// The parameterised test can't notice a row missing from the table, since it would simply not run.
// The range 183 to 256 holds 256 - 183 + 1 = 74 rows, and checking each position against its index
// also rules out duplicates and swaps.
TEST(SynthOscillatorRows, TheTableCoversEveryIndexOnce)
{
    const auto rows = expectedRows();
    ASSERT_EQ(rows.size(), 74u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].index, 183 + static_cast<int>(i));
}

// The ranges work in double but are built from float constants, so the expected values are the
// widened floats. 1.159425f becomes 1.1594250202178955, and an exact comparison with the double
// 1.159425 would fail. This catches a constant that was typed as a double.
TEST(SynthOscillatorRows, FloatConstantsAreSinglePrecisionWidened)
{
    const auto rate = getParameterDefinition(194);
    EXPECT_EQ(rate.mappings[1].range.skew, 1.1594250202178955);
    EXPECT_EQ(rate.mappings[0].range.start, 0.02500000037252903);
    // The curve kind keeps its decades on the mapping itself, while the skew of its inner range is
    // 1, so this reads the mapping's own field.
    EXPECT_EQ(rate.mappings[0].skew, 2.16f);
    EXPECT_EQ(getParameterDefinition(196).mappings[0].range.start, 0.05000000074505806);
    EXPECT_EQ(getParameterDefinition(213).mappings[0].range.start, 0.009999999776482582);
    EXPECT_EQ(getParameterDefinition(213).mappings[0].range.end, 0.9900000095367432);
    EXPECT_EQ(getParameterDefinition(204).mappings[0].range.skew, 0.33333298563957214);
}

// Compares where defaults land on a control, which depends on start, end and skew together. For
// row 196 the proportion is 1.95 / 7.95 = 0.24528, and raised to the skew 0.5 it gives 0.49526.
// For the synced mapping of row 194 it is 14 / 20 = 0.7, raised to 1.159425, or 0.66131.
TEST(SynthOscillatorRows, DefaultsSitAtTheirNormalisedPositions)
{
    struct Case
    {
        int index, mapping;
        double normalised;
    };
    const Case cases[] = {
        {183, 0, 0.5}, {185, 0, 0.5}, {186, 0, 0.70710678}, {187, 0, 0.0},        {189, 0, 1.0},
        {191, 0, 0.0}, {192, 0, 0.8}, {194, 1, 0.66131},    {196, 0, 0.49526},    {198, 0, 0.5},
        {200, 0, 0.5}, {204, 0, 0.5}, {204, 1, 0.5},        {206, 0, 0.5},        {206, 1, 7.0 / 11},
        {213, 0, 0.5}, {216, 0, 0.0}, {217, 0, 0.0},        {221, 0, 0.70710678}, {223, 0, 0.5},
        {224, 0, 1.0}, {226, 0, 0.8}, {234, 0, 0.5},        {235, 0, 1.0},        {240, 0, 0.70710678},
        {245, 0, 0.8}, {253, 0, 0.5}, {255, 0, 3.0 / 7},    {256, 0, 0.5},
    };
    for (const auto& c : cases)
    {
        // The definition is held in a named variable because the mapping is taken by reference
        // from its array.
        const auto d = getParameterDefinition(c.index);
        // The tolerance covers expected values rounded to five places as well as skews that come
        // from floats.
        EXPECT_NEAR(normalisedDefault(d.mappings.getReference(c.mapping)), c.normalised, 1.0e-5)
            << c.index << " mapping " << c.mapping;
    }
}

// The count includes both ends: (end - start) / interval + 1. Row 183 runs from -4 to 4 and has 9
// values, and the synced offset of row 204 runs from 9 to 53 and has 45.
TEST(SynthOscillatorRows, StepCounts)
{
    struct Case
    {
        int index, mapping, legalValues;
    };
    const Case cases[] = {
        {183, 0, 9},  {184, 0, 25},  {185, 0, 73}, {186, 0, 31}, {187, 0, 8},   {191, 0, 8},
        {194, 1, 21}, {200, 0, 201}, {204, 1, 45}, {206, 1, 12}, {217, 0, 16},  {229, 0, 201},
        {236, 0, 16}, {241, 0, 8},   {255, 0, 8},  {256, 0, 9},  {248, 0, 201},
    };
    for (const auto& c : cases)
    {
        const auto definition = getParameterDefinition(c.index);
        const auto& r = definition.mappings.getReference(c.mapping).range;
        // An interval of 0 would keep the loop below from ever advancing, so the test has to stop
        // here and not merely record a failure.
        ASSERT_GT(r.interval, 0.0) << c.index;
        // Every legal value snaps to itself; one step beyond the end does not exist.
        int legal = 0;
        // The small allowance keeps the end value in the count should repeated addition overshoot
        // it slightly. Skew plays no part, as snapping works on plain values.
        for (double v = r.start; v <= r.end + 1.0e-9; v += r.interval)
            legal += r.snapToLegalValue(v) == v ? 1 : 0;
        EXPECT_EQ(legal, c.legalValues) << c.index << " mapping " << c.mapping;
    }
}

TEST(SynthOscillatorRows, GranularRateStartsOnItsTempoSyncedRange)
{
    // The processor is declared before the parameter that receives its address, so it is destroyed
    // after it.
    tessaly::test::FakeProcessorInterface processor;
    QXVParameter rate(&processor, 194, getParameterDefinition(194));
    // A new parameter takes its active range from the default mapping index, here the synced one
    // and not the free time range at 0.
    EXPECT_EQ(rate.getActiveRangeIndex(), 1);
    EXPECT_NEAR(rate.getDefaultValue(), 0.66131f, 1.0e-5f);
    EXPECT_FLOAT_EQ(rate.getPlainValue(), 21.0f);
    // Index 21 of the inverted list is index 30 - 21 = 9 of the main list, which is 1/16. The
    // default is passed in normalised form, so this covers the way from 0.66131 through 21 to the
    // text.
    EXPECT_EQ(rate.getText(rate.getDefaultValue(), 64), "1/16");
    // The definition and the synth key table must name the same state ID, or a stored mapping
    // choice would be kept under one key and looked up under another.
    EXPECT_EQ(getParameterDefinition(194).mappingStateID,
              *QXVSynthKeys::get().findMappingKey("GranularRate"));
}

// With a symmetric skew the curve starts at the centre and bends the same way on both sides.
// Position 0.75 lies halfway between centre and end, and 0.5 raised to 1 / 0.333333 is 0.125;
// position 0.25 mirrors it to -0.125.
TEST(SynthOscillatorRows, StereoOffsetBendsOutwardsFromTheCentre)
{
    const auto offset = getParameterDefinition(204);
    const auto& time = offset.mappings.getReference(0).range;
    EXPECT_NEAR(time.convertFrom0to1(0.5), 0.0, 1.0e-12);
    EXPECT_NEAR(time.convertFrom0to1(0.75), 0.125, 1.0e-5);
    EXPECT_NEAR(time.convertFrom0to1(0.25), -0.125, 1.0e-5);
    // The synced mapping carries the flag too, although its skew of 1 leaves the positions evenly
    // spread.
    EXPECT_TRUE(offset.mappings.getReference(1).range.symmetricSkew);
    // By contrast a plain skew bends from the start of the range: 0.5 raised to 1 / 0.5 is 0.25.
    EXPECT_EQ(getParameterDefinition(210).mappings[0].range.convertFrom0to1(0.5), 0.25); // spray
}

// The frequency is 20 * 10^(3p), so each third of the control covers one decade and the middle
// gives 20 * 10^1.5 = 632.46 Hz.
TEST(SynthOscillatorRows, CutoffFollowsThreeDecades)
{
    const auto cutoffDefinition = getParameterDefinition(216);
    const auto& cutoff = cutoffDefinition.mappings.getReference(0).range;
    const std::pair<double, double> points[] = {
        {0.0, 20.0}, {1.0 / 3, 200.0}, {0.5, 632.46}, {2.0 / 3, 2000.0}, {1.0, 20000.0}};
    // The tolerance is relative, because a fixed one that suits 20 Hz would be far too strict at
    // 20000 Hz.
    for (const auto& [normalised, hertz] : points)
        EXPECT_NEAR(cutoff.convertFrom0to1(normalised), hertz, hertz * 1.0e-5) << normalised;
}

// Converters get settings that depend on the range they serve, so a default-built converter could
// pass the type checks and still show wrong text.
TEST(SynthOscillatorRows, ConvertersTakeTheirSettingsFromTheRange)
{
    for (const int index : {192, 226, 245})
    {
        const auto d = getParameterDefinition(index);
        const auto* shown =
            tessaly::test::valueToTextConverterOf<QXVTextToValue_Decibel>(d.mappings.getReference(0));
        const auto* read =
            tessaly::test::textToValueConverterOf<QXVTextToValue_Decibel>(d.mappings.getReference(0));
        // A null means that the mapping holds another converter class. The test must stop before
        // the pointers are used below.
        ASSERT_NE(shown, nullptr) << index;
        ASSERT_NE(read, nullptr) << index;
        // The floor equals the start of the level range, -48 dB. Both directions need the same
        // one, or text written by one converter would be read differently by the other.
        EXPECT_EQ(shown->silenceFloor, -48.0f) << index;
        EXPECT_EQ(read->silenceFloor, -48.0f) << index;
    }
    for (const int index : {191, 217, 236, 255})
    {
        const auto d = getParameterDefinition(index);
        const auto* generic =
            tessaly::test::valueToTextConverterOf<QXVTextToValue_Generic>(d.mappings.getReference(0));
        ASSERT_NE(generic, nullptr) << index;
        // These count ranges start at 1, and a converter in on/off mode might show that value as a
        // switch state, so the plain text "1" is checked as well.
        EXPECT_FALSE(generic->isOnOff) << index;
        EXPECT_EQ(d.mappings.getReference(0).valueToText(1.0f, true), "1") << index;
    }
}

// Definitions are built anew for each call. Equal content is required so that repeated calls are
// interchangeable, and separate converters so that changing the state of one record's converter
// can't reach another record.
TEST(SynthOscillatorRows, TwoCallsGiveEqualRecordsThatShareNoConverter)
{
    for (int index = 183; index <= 256; ++index)
    {
        // Both records stay alive through the comparison. If the first were gone already, its
        // memory could be reused and the addresses would prove nothing.
        const auto a = getParameterDefinition(index);
        const auto b = getParameterDefinition(index);
        SCOPED_TRACE(a.parameterID.toStdString());
        EXPECT_EQ(a.displayName, b.displayName);
        EXPECT_EQ(a.shortName, b.shortName);
        EXPECT_EQ(a.parameterID, b.parameterID);
        EXPECT_EQ(a.localIndex, b.localIndex);
        EXPECT_EQ(a.versionHint, b.versionHint);
        EXPECT_EQ(a.modInputChannel, b.modInputChannel);
        EXPECT_EQ(a.modAmountID, b.modAmountID);
        EXPECT_EQ(a.defaultMappingIndex, b.defaultMappingIndex);
        EXPECT_EQ(a.mappingStateID, b.mappingStateID);
        ASSERT_EQ(a.mappings.size(), b.mappings.size());
        for (int m = 0; m < a.mappings.size(); ++m)
        {
            const auto& x = a.mappings.getReference(m);
            const auto& y = b.mappings.getReference(m);
            EXPECT_EQ(x.converterName, y.converterName);
            EXPECT_EQ(x.start, y.start);
            EXPECT_EQ(x.end, y.end);
            EXPECT_EQ(x.defaultValue, y.defaultValue);
            // The functions inside the range can't be compared directly, so equal results for the
            // default stand in for equal curves, and equal text for equal converters.
            EXPECT_EQ(x.range.convertTo0to1(x.defaultValue), y.range.convertTo0to1(y.defaultValue));
            EXPECT_EQ(x.valueToText(x.defaultValue, true), y.valueToText(y.defaultValue, true));

            // Each function holds its own converter of the class the kind names.
            const auto [xShown, xRead] = tessaly::test::converterAddressesOf(x);
            const auto [yShown, yRead] = tessaly::test::converterAddressesOf(y);
            const void* converters[] = {xShown, xRead, yShown, yRead};
            for (int i = 0; i < 4; ++i)
            {
                // Two nulls would count as a shared converter below, so a missing or mismatched
                // class is reported here first with the name of its kind.
                ASSERT_NE(converters[i], nullptr) << x.converterName.toString();
                // Starting at i + 1 compares each of the six pairs once, which covers text against
                // value converters of one record as well as the two records against each other.
                for (int j = i + 1; j < 4; ++j)
                    EXPECT_NE(converters[i], converters[j]);
            }
        }
    }
}

// Rows 236 to 254 mirror rows 217 to 235, each 19 places further on. A change to one wavetable
// oscillator therefore has to be made in the other too.
TEST(SynthOscillatorRows, SecondOscillatorRepeatsTheFirst)
{
    for (int index = 236; index <= 254; ++index)
    {
        const auto b = getParameterDefinition(index);
        const auto a = getParameterDefinition(index - 19);
        SCOPED_TRACE(b.parameterID.toStdString());
        EXPECT_EQ(b.localName, a.localName.replace("Wavetable1", "Wavetable2"));
        EXPECT_EQ(b.displayName, a.displayName.replace("Osc A ", "Osc B "));
        EXPECT_EQ(b.shortName, a.shortName);
        EXPECT_EQ(b.versionHint, a.versionHint);
        EXPECT_EQ(b.localIndex, a.localIndex + 19);
        EXPECT_EQ(b.isModulatable, a.isModulatable);
        // Ten modulatable rows belong to each wavetable oscillator, so the channels lie 10 * 94 =
        // 940 apart: the levels are at 2350 and 3290. Rows without modulation keep -1 instead of
        // being shifted.
        EXPECT_EQ(b.modInputChannel, a.isModulatable ? a.modInputChannel + 940 : -1);
        EXPECT_EQ(b.modAmountID, a.modAmountID.replace("Wavetable1", "Wavetable2"));
        // The mapping at 0 is taken by reference below, so both arrays must be known to hold it
        // first.
        ASSERT_EQ(b.mappings.size(), 1);
        ASSERT_EQ(a.mappings.size(), 1);
        const auto& x = a.mappings.getReference(0);
        const auto& y = b.mappings.getReference(0);
        EXPECT_EQ(y.converterName, x.converterName);
        EXPECT_EQ(y.start, x.start);
        EXPECT_EQ(y.end, x.end);
        EXPECT_EQ(y.interval, x.interval);
        EXPECT_EQ(y.skew, x.skew);
        EXPECT_EQ(y.defaultValue, x.defaultValue);
    }
}

// Ties together three descriptions of the same order: the names listed here, the shared modulation
// stems and the input channels. The position p counts modulatable rows only, so it falls behind
// the row index wherever a row is skipped.
TEST(SynthOscillatorRows, ModulatableRowsAreTheFirst45OfTheSynthNode)
{
    // The synth node's modulatable parameters p = 0 to 44, in channel order.
    const char* const channelOrder[] = {"GranularLevel",
                                        "GranularLevelRandom",
                                        "GranularRate",
                                        "GranularRateRandom",
                                        "GranularSize",
                                        "GranularSizeRandom",
                                        "GranularPitch",
                                        "GranularPitchRandom",
                                        "GranularFineTune",
                                        "GranularFineTuneRandom",
                                        "GranularPan",
                                        "GranularPanRandom",
                                        "GranularStereoOffset",
                                        "GranularStereoOffsetRandom",
                                        "GranularSpeed",
                                        "GranularPosition",
                                        "GranularSpan",
                                        "GranularSpanRandom",
                                        "GranularSpray",
                                        "GranularWindowShape",
                                        "GranularWindowShapeRandom",
                                        "GranularWindowSkew",
                                        "GranularWindowSkewRandom",
                                        "GranularModAmount",
                                        "GranularCutoff",
                                        "Wavetable1Level",
                                        "Wavetable1Pan",
                                        "Wavetable1Pitch",
                                        "Wavetable1FineTune",
                                        "Wavetable1Pos",
                                        "Wavetable1TimeWarp",
                                        "Wavetable1SpectralWarp",
                                        "Wavetable1ModAmount",
                                        "Wavetable1UnisonDetune",
                                        "Wavetable1UnisonSpread",
                                        "Wavetable2Level",
                                        "Wavetable2Pan",
                                        "Wavetable2Pitch",
                                        "Wavetable2FineTune",
                                        "Wavetable2Pos",
                                        "Wavetable2TimeWarp",
                                        "Wavetable2SpectralWarp",
                                        "Wavetable2ModAmount",
                                        "Wavetable2UnisonDetune",
                                        "Wavetable2UnisonSpread"};
    const auto& stems = QXVSynthKeys::get().modulationStems;
    int p = 0;
    for (int index = 183; index <= 256; ++index)
    {
        const auto d = getParameterDefinition(index);
        if (!d.isModulatable)
            continue;
        // Both limits are checked before p is used as an index, so an extra modulatable row ends
        // the test instead of reading past the name list or the stems.
        ASSERT_LT(p, 45);
        ASSERT_LT(p, static_cast<int>(stems.size()));
        const auto& shared = stems[static_cast<size_t>(p)];
        EXPECT_EQ(d.localName, juce::String(channelOrder[p])) << index;
        EXPECT_EQ(shared.parameter, d.localName) << index;
        EXPECT_EQ(d.modInputChannel, 94 * p) << index;
        // Shared copies of the node kind's constants, not texts built per row.
        EXPECT_EQ(d.modAmountID.getCharPointer().getAddress(), shared.amount.getCharPointer().getAddress());
        EXPECT_EQ(d.depthModRangeID.getCharPointer().getAddress(),
                  shared.depthRange.getCharPointer().getAddress());
        // The name lookup has to lead to the same channel as the definition, with "ModIn0" as the
        // first input of the parameter.
        EXPECT_EQ(getInputChannelIndex(52, d.localName + "ModIn0"), d.modInputChannel) << index;
        ++p;
    }
    // The checks in the loop catch too many modulatable rows; this one catches too few.
    EXPECT_EQ(p, 45);
}

// Pins down a channel that two names share. Depth inputs begin 47 channels after the parameter's
// first input, so input 7 is at 4042 + 47 + 7 = 4096, which is also the MIDI channel index.
TEST(SynthOscillatorRows, DepthInputSevenOfOscBDetuneMeetsTheMidiChannel)
{
    const auto detune = getParameterDefinition(253);
    EXPECT_EQ(detune.modInputChannel, 4042);
    EXPECT_EQ(detune.modInputChannel + 47 + 7, 4096);
    // Both names lead to 4096, but the way back gives just one of them, so a name can't be
    // recovered from its channel number here.
    EXPECT_EQ(getInputChannelName(52, 4096), "MidiChannelIndex");
    EXPECT_EQ(getInputChannelIndex(52, "Wavetable2UnisonDetuneModDepthIn7"), 4096);
    EXPECT_EQ(getInputChannelIndex(52, "MidiChannelIndex"), 4096);
}
