/*
 * Holds one list of expected rows and checks it against the live parameter table. The list feeds a
 * value-parameterised test that compares names, mapping choice and ranges row by row, and a plain
 * test that checks the list's own indices for gaps. The later tests skip the list: they fetch a
 * mapping by parameter index and mapping number, then send hand-picked values through its text
 * conversion, its 0-to-1 curve and its snapping. A changed default, range or skew can therefore
 * need an edit both in the list and in those case tables.
 */
#include "ParameterTestSupport.h"

#include "parameters/QXVParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// The synth node's sub-oscillator, sampler, pitch, glide and filter rows and
// the two output gains: names, ranges and the texts they write and read.
// Where each row sits (module, slot, channels, version) is the layout's and
// is checked with the layouts.

namespace
{
using tessaly::test::ExpectedRange;

// The order of ranges matters: position 0 is mapping 0, which the test expects to be the default,
// and a second entry means that the parameter offers a choice of mappings.
struct ExpectedRow
{
    int index;
    const char* displayName;
    const char* shortName;
    std::vector<ExpectedRange> ranges;
    // Serves as printed value and as test name, for example "257_Sub Semitone". The index in front
    // keeps labels apart even if two rows were given the same display name.
    std::string label;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExpectedRow. Without it a failing case would be printed as a dump of raw bytes.
void PrintTo(const ExpectedRow& row, std::ostream* os)
{
    *os << row.label;
}

// Builds the label from the index and display name, so the rows below can't state a label that
// disagrees with them.
ExpectedRow r(int index, const char* displayName, const char* shortName, std::vector<ExpectedRange> ranges)
{
    return {index, displayName, shortName, std::move(ranges), std::to_string(index) + "_" + displayName};
}

// Each range reads converter name, minimum, maximum, step, skew, default. Row 285, {"Generic", 1,
// 16, 1, 1, 1}, runs from 1 to 16 in whole steps, unskewed, starting at 1. A step of 0 means
// continuous. The order of rows matters too, because the coverage test below finds them by
// position.
std::vector<ExpectedRow> expectedRows()
{
    return {
        // Smart sub-oscillator.
        r(257, "Sub Semitone", "Semitone", {{"GenericSigned", -12, 12, 1, 1, 0}}),
        r(258, "Sub Free Note", "Free Note", {{"NoteNameToMidiNote", 24, 96, 1, 1, 60}}),
        r(259, "Sub Ratio Tuning", "Ratio Tuning", {{"FreqRatio", -15, 15, 1, 0.5f, 0}}),
        r(260, "Sub Scale Offset", "Scale Offset", {{"ScaleDegrees", 0, 7, 1, 1, 0}}),
        r(261, "Sub Start Phase", "Start Phase", {{"Degrees", 0, 1, 0, 1, 0.5f}}),
        r(262, "Sub Level", "Level", {{"Decibel", -48, 12, 0, 1, 0}}),
        r(263, "Sub Pitch", "Pitch", {{"GenericSigned", -48, 48, 0, 1, 0}}),
        r(264, "Sub Fine", "Fine", {{"GenericSigned", -100, 100, 1, 1, 0}}),
        r(265, "Sub Width", "Width", {{"Percent", -1, 1, 0, 1, 0}}),
        r(266, "Sub Spectra", "Spectra", {{"Percent", -1, 1, 0, 1, 0}}),
        r(267, "Sub Detune", "Detune", {{"Percent", 0, 1, 0, 1, 0}}),
        r(268, "Sub Mod", "Mod", {{"Percent", 0, 1, 0, 1, 0}}),
        r(269, "Sub Knock", "Knock", {{"Percent", 0, 1, 0, 1, 0}}),
        r(270, "Sub Decay", "Decay", {{"Percent", 0, 1, 0, 1, 0.5f}}),
        r(271, "Sub Drive", "Drive", {{"Percent", 0, 1, 0, 1, 0}}),
        r(272, "Sub FM/AM Amount", "FM/AM Amount", {{"Percent", 0, 1, 0, 1, 0}}),

        // Sampler tuning and region.
        r(273, "Sampler Octave", "Octave", {{"GenericSigned", -4, 4, 1, 1, 0}}),
        r(274, "Sampler Semitone", "Semitone", {{"GenericSigned", -12, 12, 1, 1, 0}}),
        r(275, "Sampler Free Note", "Free Note", {{"NoteNameToMidiNote", 24, 96, 1, 1, 60}}),
        r(276, "Sampler Ratio Tuning", "Ratio Tuning", {{"FreqRatio", -15, 15, 1, 0.5f, 0}}),
        r(277, "Sampler Scale Offset", "Scale Offset", {{"ScaleDegrees", 0, 7, 1, 1, 0}}),
        r(278, "Sampler Start", "Start", {{"Percent", 0, 1, 0, 1, 0}}),
        r(279, "Sampler End", "End", {{"Percent", 0, 1, 0, 1, 1}}),
        r(280, "Sampler Loop Start", "Loop Start", {{"Percent", 0, 1, 0, 1, 0}}),
        r(281, "Sampler Random Start", "Random Start", {{"Percent", 0, 1, 0, 1, 0}}),
        r(282, "Sampler Fade In", "Fade In", {{"Percent", 0, 1, 0, 1, 0}}),
        r(283, "Sampler Fade Out", "Fade Out", {{"Percent", 0, 1, 0, 1, 0}}),

        // Sampler voice.
        r(284, "Sampler Crossfade", "Crossfade", {{"Percent", 0, 1, 0, 1, 0}}),
        r(285, "Sampler Unison Voices", "Voices", {{"Generic", 1, 16, 1, 1, 1}}),
        r(286, "Sampler Level", "Level", {{"Decibel", -48, 12, 0, 1, 0}}),
        r(287, "Sampler Pan", "Pan", {{"Pan", -1, 1, 0, 1, 0}}),
        r(288, "Sampler Pitch", "Pitch", {{"GenericSigned", -48, 48, 0, 1, 0}}),
        r(289, "Sampler Fine", "Fine", {{"GenericSigned", -100, 100, 1, 1, 0}}),
        r(290, "Sampler FM/AM Amount", "FM/AM Amount", {{"Percent", 0, 1, 0, 1, 0}}),
        r(291, "Sampler Unison Detune", "Detune", {{"Percent", 0, 1, 0, 0.5f, 0.25f}}),
        r(292, "Sampler Unison Width", "Width", {{"Percent", 0, 1, 0, 1, 1}}),
        r(293, "Sampler Cutoff", "Cutoff", {{"Hz", 20, 20000, 0, 3, 20}}),
        r(294, "Sampler Speed", "Speed",
          {{"Percent", 0, 4, 0, 0.5f, 1}, {"SyncSpeed", 0, 11, 1, 1.533562f, 7}}),

        // Global pitch, glide and filter 1.
        r(295, "Global Pitch", "Pitch", {{"GenericSigned", -48, 48, 0, 1, 0}}),
        r(296, "Global Glide", "Glide", {{"Time", 0, 5, 0, 0.2f, 0}}),
        r(297, "Filter 1 Mix", "Mix", {{"Percent", 0, 1, 0, 1, 1}}),
        r(298, "Filter 1 Cutoff", "Cutoff",
          {{"Hz", 20, 20000, 0, 3, 2500}, {"GenericSigned", -96, 96, 0, 1, 0}}),
        r(299, "Filter 1 Resonance", "Resonance",
          {{"Percent", 0, 1, 0, 1, 0.25f}, {"Percent", -1, 1, 0, 1, 0.25f}}),
        r(300, "Filter 1 Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}),
        r(301, "Filter 1 Morph", "Morph", {{"Percent", 0, 1, 0, 1, 0}, {"Percent", -1, 1, 0, 1, 0}}),

        // Filter 2 and the two output gains.
        r(302, "Filter 2 Mix", "Mix", {{"Percent", 0, 1, 0, 1, 1}}),
        r(303, "Filter 2 Cutoff", "Cutoff",
          {{"Hz", 20, 20000, 0, 3, 2500}, {"GenericSigned", -96, 96, 0, 1, 0}}),
        r(304, "Filter 2 Resonance", "Resonance",
          {{"Percent", 0, 1, 0, 1, 0.25f}, {"Percent", -1, 1, 0, 1, 0.25f}}),
        r(305, "Filter 2 Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}),
        r(306, "Filter 2 Morph", "Morph", {{"Percent", 0, 1, 0, 1, 0}, {"Percent", -1, 1, 0, 1, 0}}),
        r(1207, "Global Output Gain", "Output Gain", {{"Decibel", -60, 24, 0, 1, 0}}),
        r(1208, "Engine Output Gain", "Output Gain", {{"Decibel", -48, 12, 0, 1, 0}}),
    };
}

// Empty on purpose: TEST_P needs a fixture class that carries the parameter type.
class SynthVoiceRow : public ::testing::TestWithParam<ExpectedRow>
{
};
} // namespace

// Runs once per expected row, so a wrong row fails under its own name and doesn't hide the others.
TEST_P(SynthVoiceRow, MatchesItsTables)
{
    const auto& e = GetParam();
    const auto d = getParameterDefinition(e.index);

    // Checked apart from the definition, so that a definition returned for an index with no row of
    // its own doesn't pass unnoticed.
    EXPECT_NE(findParameterRow(e.index), nullptr);
    EXPECT_EQ(d.displayName, tessaly::test::utf8(e.displayName));
    EXPECT_EQ(d.shortName, tessaly::test::utf8(e.shortName));

    // Derived from the number of ranges: row 297 has one and expects no choice, row 298 has a Hz
    // and a semitone-like signed range and expects one.
    const bool choice = e.ranges.size() > 1;
    EXPECT_EQ(d.hasMappingChoice, choice);
    EXPECT_EQ(d.defaultMappingIndex, 0);
    // A parameter with a choice stores the chosen mapping under its local name plus a fixed
    // suffix; one without must leave the ID empty. Changing the suffix here would mean that the
    // stored name has changed.
    EXPECT_EQ(d.mappingStateID.toString(), choice ? d.localName + "TessalyMapping" : juce::String());

    tessaly::test::expectMappingsAre(d, e.ranges);
}

// ValuesIn copies the rows, so passing the temporary vector is fine.
INSTANTIATE_TEST_SUITE_P(Rows257To306AndTheGains, SynthVoiceRow, ::testing::ValuesIn(expectedRows()),
                         tessaly::test::NameFromLabel());

// Guards the list itself: a row left out, doubled or swapped would otherwise just mean fewer or
// repeated cases in the suite above, with nothing failing.
TEST(SynthVoiceRows, TheTableCoversEveryIndexOnce)
{
    const auto rows = expectedRows();
    // An ASSERT, since the lines below index up to 51 and would read past the end of a shorter
    // list.
    ASSERT_EQ(rows.size(), 52u);
    // Positions 0 to 49 must hold 257 to 306 without a gap; position 49 gives 257 + 49 = 306.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rows[static_cast<size_t>(i)].index, 257 + i);
    EXPECT_EQ(rows[50].index, 1207);
    EXPECT_EQ(rows[51].index, 1208);
}

// Walks the indices themselves instead of the expected list, so it also catches a parameter of
// these two modules that the list above doesn't mention.
TEST(SynthVoiceRows, NoRowOfTheSynthOrTheOutputStageIsAPlaceholder)
{
    for (int index = 0; index < 1533; ++index)
    {
        const auto module = getParameterDefinition(index).moduleNumber;
        if (module == 52 || module == 172)
        {
            EXPECT_NE(findParameterRow(index), nullptr) << index;
        }
    }
}

namespace
{
// One plain value shown through a mapping, with or without its unit.
struct TextCase
{
    // mapping counts from 0. Value 1 is used just with the rows that have two ranges, such as 294
    // and 298.
    int index, mapping;
    // In the mapping's plain unit, not normalised: 0.05 on the glide row is 0.05 seconds and reads
    // "50.0 ms".
    float value;
    bool withUnit;
    const char* text;
};

// One typed text read through a mapping.
struct ReadCase
{
    int index, mapping;
    const char* text;
    float value;
};

// A normalised position and the plain value it stands for.
struct PositionCase
{
    int index, mapping;
    // The tolerance is set per case, because the frequency curves are matched more loosely (0.01
    // at mid-range) than the linear ranges (1e-9).
    double normalised, value, tolerance;
};

// Returns a copy, so the result doesn't depend on how long the definition lives. The caller must
// pass a mapping number that the row has.
const QXVParameterRange mappingOf(int index, int mapping)
{
    return getParameterDefinition(index).mappings[mapping];
}
} // namespace

TEST(SynthVoiceRows, ValuesReadAsTheirTexts)
{
    // The sharp sign and the 3 are separate literals because a hex escape takes in every hex digit
    // that follows, so "\xaf3" would be one oversized escape. Ratios count outward from 0: 15
    // reads "16" and -15 reads "1/16". Frequencies and times keep three significant digits, as in
    // 440 Hz, 2.50 kHz and 50.0 ms. A decibel row shows minus infinity at its own minimum, -48 or
    // -60.
    const TextCase cases[] = {
        {257, 0, 5, true, "+5"},
        {257, 0, -3, true, "-3"},
        {258, 0, 60, true, "C3"},
        {258, 0, 61, true,
         "C\xe2\x99\xaf"
         "3"},
        {259, 0, -15, true, "1/16"},
        {259, 0, 0, true, "1"},
        {259, 0, 15, true, "16"},
        {260, 0, 0, true, "Root"},
        {260, 0, 1, true, "2nd"},
        {260, 0, 2, true, "3rd"},
        {260, 0, 3, true, "4th"},
        {260, 0, 4, true, "5th"},
        {260, 0, 5, true, "6th"},
        {260, 0, 6, true, "7th"},
        {260, 0, 7, true, "Oct"},
        {261, 0, 0.5f, true, "180\xc2\xb0"},
        {261, 0, 0.5f, false, "180"},
        {265, 0, -1, true, "-100%"},
        {265, 0, -1, false, "-100"},
        {270, 0, 0.5f, true, "50%"},
        {270, 0, 0.5f, false, "50"},
        {262, 0, -48, true, "-\xe2\x88\x9e dB"},
        {262, 0, -6, true, "-6.0 dB"},
        {262, 0, 0, true, "0.0 dB"},
        {263, 0, 12.5f, true, "+12.50"},
        {264, 0, 50, true, "+50"},
        {285, 0, 1, true, "1"},
        {286, 0, -48, true, "-\xe2\x88\x9e dB"},
        {294, 1, 0, true, "Freeze"},
        {294, 1, 7, true, "Off"},
        {294, 1, 11, true, "x4"},
        {295, 0, 12, true, "+12.00"},
        {295, 0, -3.5f, true, "-3.50"},
        {295, 0, 0, true, "0.00"},
        {296, 0, 0, true, "0.00 ms"},
        {296, 0, 0.05f, true, "50.0 ms"},
        {296, 0, 0.25f, true, "250 ms"},
        {296, 0, 2.5f, true, "2.50 sec"},
        {296, 0, 5, true, "5.00 sec"},
        {297, 0, 1, true, "100%"},
        {298, 0, 2500, true, "2.50 kHz"},
        {298, 0, 20, true, "20.0 Hz"},
        {298, 0, 440, true, "440 Hz"},
        {298, 0, 20000, true, "20.0 kHz"},
        {298, 1, 12, true, "+12.00"},
        {299, 0, 0.25f, true, "25%"},
        {299, 1, -0.5f, true, "-50%"},
        {302, 0, 1, true, "100%"},
        {303, 0, 632.4555f, true, "632 Hz"},
        {303, 1, -96, true, "-96.00"},
        {304, 1, -1, true, "-100%"},
        {305, 0, 0, true, "0%"},
        {306, 1, -1, true, "-100%"},
        {1207, 0, -60, true, "-\xe2\x88\x9e dB"},
        {1207, 0, 0, true, "0.0 dB"},
        {1207, 0, 24, true, "24.0 dB"},
        {1208, 0, -48, true, "-\xe2\x88\x9e dB"},
        {1208, 0, 12, true, "12.0 dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mappingOf(c.index, c.mapping).valueToText(c.value, c.withUnit), tessaly::test::utf8(c.text))
            << c.index << " mapping " << c.mapping << " value " << c.value;
}

TEST(SynthVoiceRows, TypedTextsReadAsTheirValues)
{
    // Units are optional, and a bare glide number counts as milliseconds: "250" gives 0.25.
    // Results are limited to the range, so "9000" (9 seconds) becomes 5, "30000" Hz becomes 20000
    // and "-100" dB becomes -48. For ratios "3" gives 2 and "1/4" gives -3, the inverse of the
    // texts above.
    const ReadCase cases[] = {
        {259, 0, "1/16", -15},      {259, 0, "1/4", -3},    {259, 0, "3", 2},
        {260, 0, "8", 7},           {296, 0, "250", 0.25f}, {296, 0, "9000", 5},
        {296, 0, "2.50 sec", 2.5f}, {297, 0, "50", 0.5f},   {298, 0, "2.5k", 2500},
        {298, 0, "2.5 kHz", 2500},  {298, 0, "440", 440},   {298, 0, "30000", 20000},
        {294, 1, "Off", 7},         {294, 1, "x1/4", 2},    {262, 0, "-100", -48},
        {1207, 0, "30", 24},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(mappingOf(c.index, c.mapping).textToValue(tessaly::test::utf8(c.text)), c.value)
            << c.index << " mapping " << c.mapping << " \"" << c.text << "\"";
}

TEST(SynthVoiceRows, NormalisedPositions)
{
    const double hzAtHalf = 20.0 * std::sqrt(1000.0); // 20 x 1000^x at x = 0.5
    // log10(125) / 3 is about 0.699, where 1000^x is 125 and 20 x 125 gives the 2500 Hz default. A
    // skewed range raises the position to 1 / skew: with skew 0.5, 0.5 becomes 0.25, which on 0 to
    // 4 is a speed of 1; with skew 0.2 it becomes 0.5^5, about 0.156 seconds of glide.
    const PositionCase cases[] = {
        // The frequency curves.
        {293, 0, 0.0, 20.0, 1.0e-9},
        {293, 0, 0.5, hzAtHalf, 1.0e-2},
        {293, 0, 1.0, 20000.0, 1.0e-6},
        {298, 0, 0.5, hzAtHalf, 1.0e-2},
        {298, 0, std::log10(125.0) / 3.0, 2500.0, 1.0e-2},
        {303, 0, std::log10(125.0) / 3.0, 2500.0, 1.0e-2},
        // Skewed defaults at the middle.
        {276, 0, 0.5, 0.5 * 0.5 * 30.0 - 15.0, 1.0e-9},
        {291, 0, 0.5, 0.25, 1.0e-9},
        {294, 0, 0.5, 1.0, 1.0e-9},
        {294, 1, 0.5, 7.0, 1.0e-5},
        {296, 0, 0.5, 5.0 * std::pow(0.5, 5.0), 1.0e-6},
        // Linear ranges.
        {295, 0, 0.5, 0.0, 1.0e-9},
        {298, 1, 0.5, 0.0, 1.0e-9},
        {299, 1, 0.625, 0.25, 1.0e-9},
        {300, 0, 0.5, 0.0, 1.0e-9},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(mappingOf(c.index, c.mapping).range.convertFrom0to1(c.normalised), c.value, c.tolerance)
            << c.index << " mapping " << c.mapping << " at " << c.normalised;

    // The glide keeps the single-precision skew widened; the speed steps likewise.
    EXPECT_EQ(mappingOf(296, 0).range.skew, 0.20000000298023224);
    // Compared exactly: the double literal 1.533562 would differ from the widened float and fail.
    EXPECT_EQ(mappingOf(294, 1).range.skew, 1.5335619449615479);
}

TEST(SynthVoiceRows, StepsAndSilenceFloors)
{
    // Whole-number rows snap; continuous ones do not.
    EXPECT_EQ(mappingOf(285, 0).range.snapToLegalValue(3.4), 3.0);
    // Snapping goes to the nearest step, not downwards: 6.6 becomes 7, as 3.4 becomes 3 above.
    EXPECT_EQ(mappingOf(294, 1).range.snapToLegalValue(6.6), 7.0);
    EXPECT_EQ(mappingOf(288, 0).range.snapToLegalValue(3.4), 3.4);
    // A decibel row just above its floor still shows a level.
    EXPECT_EQ(mappingOf(1207, 0).valueToText(-59.5f, true), "-59.5 dB");
    // The floor belongs to the row. -59.5 is a level on row 1207, whose floor is -60, though it
    // lies below the -48 floor of this row.
    EXPECT_EQ(mappingOf(1208, 0).valueToText(-47.5f, true), "-47.5 dB");
}
