/*
 * Checks parameter definitions against tables written out by hand, then checks what those
 * definitions do. The amp envelope and slot 1 are compared with literal rows; slots 2 to 9 are
 * derived from slot 1 by index, name and module arithmetic, so an error in the literal rows would
 * carry over to them. Later tests take single mappings from the definitions and convert values,
 * texts and normalised positions, or build host parameters on a fake processor to see the default
 * state and a mapping switch. Expected positions come from closed formulas that are themselves
 * pinned to numbers.
 */
#include "ParameterTestSupport.h"

#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVModulatorRows.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// The rows of the macros, the envelopes, the slot modulators (LFO, drawn
// curve, follower), the keyboard and the MIDI manipulator: their names,
// places and mappings, and the host parameters built from them.

namespace
{
using tessaly::test::ExpectedRange;

// One literal row. The label exists for the test output: it names the test case and is what a
// failure prints.
struct ExpectedRow
{
    int index;
    const char* displayName;
    const char* shortName;
    int module, localIndex, modInputChannel, defaultMapping;
    std::vector<ExpectedRange> ranges;
    std::string label;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExpectedRow. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExpectedRow& row, std::ostream* os)
{
    *os << row.label;
}

// Builds the label from index and name, for example "4_Amp Env Attack"; the index keeps the labels
// unique. The braces fill ExpectedRow in declaration order, so a member moved there has to move
// here too.
ExpectedRow r(int index, const char* displayName, const char* shortName, int module, int localIndex,
              int channel, int defaultMapping, std::vector<ExpectedRange> ranges)
{
    return {index,          displayName,       shortName,
            module,         localIndex,        channel,
            defaultMapping, std::move(ranges), std::to_string(index) + "_" + displayName};
}

// The fields are converter, start, end, interval, skew, default and, where given, the symmetric
// skew flag.
const ExpectedRange macro{"Percent", 0, 1, 0, 1, 0.5f};
const ExpectedRange curve{"Percent", -1, 1, 0, 1, 0, true};
const ExpectedRange sustain{"Percent", 0, 1, 0, 1, 1};
const ExpectedRange level{"Percent", -1, 1, 0, 1, 1};
// Shared by the LFO and the drawn curve. The default 9 is the step that reads "1 Bar", and the
// range 0..27 gives 28 steps.
const ExpectedRange rateSync{"SyncRateInverted", 0, 27, 1, 1, 9};

// A skew of 0.25 gives short times most of the travel: the position is (seconds / 32)^0.25, so
// 0.125 s already sits at (1 / 256)^0.25 = 0.25.
ExpectedRange time(float seconds)
{
    return {"Time", 0, 32, 0, 0.25f, seconds};
}

// The argument is a step in the rate list, not a time. The skew of 1.25 puts step 16, a quarter
// note, at (16 / 28)^1.25, about 0.497 and so close to the middle.
ExpectedRange sync(float rate)
{
    return {"SyncRateZeroStart", 0, 28, 1, 1.25f, rate};
}

std::vector<ExpectedRow> expectedRows()
{
    // Input channels advance by 94 per local index, starting at 2 in the envelopes and the
    // follower and at 0 in the other modules: the amp envelope's level has 2 + 94 * 8 = 754. The
    // index jumps from 30 to 175 because slots 2 to 9 take 8 * 18 = 144 places in between.
    return {
        r(0, "Macro 1 Macro", "Macro", 3, 0, 0, 0, {macro}),
        r(1, "Macro 2 Macro", "Macro", 4, 0, 0, 0, {macro}),
        r(2, "Macro 3 Macro", "Macro", 5, 0, 0, 0, {macro}),
        r(3, "Macro 4 Macro", "Macro", 6, 0, 0, 0, {macro}),
        r(4, "Amp Env Attack", "Attack", 7, 0, 2, 0, {time(0.0005f), sync(1)}),
        r(5, "Amp Env Attack Curve", "Curve", 7, 1, 96, 0, {curve}),
        r(6, "Amp Env Hold", "Hold", 7, 2, 190, 0, {time(0), sync(0)}),
        r(7, "Amp Env Decay", "Decay", 7, 3, 284, 0, {time(1), sync(19)}),
        r(8, "Amp Env Decay Curve", "Curve", 7, 4, 378, 0, {curve}),
        r(9, "Amp Env Sustain", "Sustain", 7, 5, 472, 0, {sustain}),
        r(10, "Amp Env Release", "Release", 7, 6, 566, 0, {time(0.015f), sync(10)}),
        r(11, "Amp Env Release Curve", "Curve", 7, 7, 660, 0, {curve}),
        r(12, "Amp Env Level", "Level", 7, 8, 754, 0, {level}),
        r(13, "Env 1 Attack", "Attack", 8, 0, 2, 0, {time(0.0005f), sync(1)}),
        r(14, "Env 1 Attack Curve", "Curve", 8, 1, 96, 0, {curve}),
        r(15, "Env 1 Hold", "Hold", 8, 2, 190, 0, {time(0), sync(0)}),
        r(16, "Env 1 Decay", "Decay", 8, 3, 284, 0, {time(1), sync(19)}),
        r(17, "Env 1 Decay Curve", "Curve", 8, 4, 378, 0, {curve}),
        r(18, "Env 1 Sustain", "Sustain", 8, 5, 472, 0, {sustain}),
        r(19, "Env 1 Release", "Release", 8, 6, 566, 0, {time(0.015f), sync(10)}),
        r(20, "Env 1 Release Curve", "Curve", 8, 7, 660, 0, {curve}),
        r(21, "Env 1 Level", "Level", 8, 8, 754, 0, {level}),
        r(22, "LFO 1 Rate", "Rate", 9, 0, 0, 1,
          {{"Hz", 0, 40, 0, 3, 0.25f},
           rateSync,
           {"SyncRateWholeInverted", 8, 15, 1, 1, 0},
           {"SyncRateTripletInverted", 0, 7, 1, 1, 0},
           {"SyncRateDottedInverted", 0, 7, 1, 1, 0}}),
        r(23, "LFO 1 Shape", "Shape", 9, 1, 94, 1,
          {{"Generic", 0, 1, 0, 1, 0}, {"LFOShapes", 0, 3, 1, 1, 0}}),
        r(24, "LFO 1 Randomize", "Randomize", 9, 2, 188, 0, {{"Percent", 0, 1, 0, 1, 0}}),
        r(25, "LFO 1 Level", "Level", 9, 3, 282, 0, {level}),
        r(26, "Curve 1 Rate", "Rate", 10, 0, 0, 1, {{"Hz", 0.01f, 40, 0, 3, 0.25f}, rateSync}),
        r(27, "Curve 1 Level", "Level", 10, 1, 94, 0, {level}),
        r(28, "Follow 1 Attack", "Attack", 11, 0, 2, 0, {time(0.001f), sync(1)}),
        r(29, "Follow 1 Release", "Release", 11, 1, 96, 0, {time(0.125f), sync(10)}),
        r(30, "Follow 1 Level", "Level", 11, 2, 190, 0, {{"Percent", 0, 2, 0, 1, 1}}),
        r(175, "Keyboard Pitch Bend", "Pitch Bend", 50, 0, 0, 0,
          {{"PercentScaledBipolar", 0, 1, 0, 1, 0.5f}}),
        r(176, "Keyboard Mod Wheel", "Mod Wheel", 50, 1, 94, 0, {{"Percent", 0, 1, 0, 1, 0}}),
        r(177, "Arp Rate", "Rate", 51, 0, 0, 1,
          {{"TimeInverted", 0.01f, 1, 0, 3, 0.25f}, {"SyncRateInverted", 7, 30, 1, 0.9397345f, 18}}),
        r(178, "Arp Length", "Length", 51, 1, 94, 0, {{"Percent", 0.01f, 2, 0, 1, 0.5f}}),
        r(179, "Arp Steps", "Steps", 51, 2, 188, 0, {{"Generic", 1, 8, 1, 1, 1}}),
        r(180, "Arp Shift", "Shift", 51, 3, 282, 0, {{"ScaleDegrees", -14, 14, 1, 1, 0}}),
        r(181, "Arp Skip", "Skip", 51, 4, 376, 0, {{"PercentScaled", 0, 1, 0, 1, 0}}),
        r(182, "Chord Strum", "Strum", 51, 5, 470, 0, {{"Percent", -1, 1, 0, 1, 0, true}}),
    };
}

class ModulatorRow : public ::testing::TestWithParam<ExpectedRow>
{
};

// Decodes explicitly, because JUCE's String constructor for a plain char pointer is meant for
// ASCII text.
juce::String text(const char* utf8)
{
    return juce::String::fromUTF8(utf8);
}
} // namespace

TEST_P(ModulatorRow, MatchesItsTables)
{
    const auto& e = GetParam();
    const auto d = getParameterDefinition(e.index);

    EXPECT_NE(findParameterRow(e.index), nullptr);
    EXPECT_EQ(d.displayName, text(e.displayName));
    EXPECT_EQ(d.shortName, text(e.shortName));
    EXPECT_EQ(d.moduleNumber, e.module);
    EXPECT_EQ(d.localIndex, e.localIndex);
    EXPECT_EQ(d.modInputChannel, e.modInputChannel);
    EXPECT_TRUE(d.isModulatable);
    EXPECT_EQ(d.versionHint, 1);
    // The keys are built from the local name alone, without slot or module, so parameters with the
    // same local name in different modules have equal keys.
    EXPECT_EQ(d.modAmountID, d.localName + "ModAmount");
    EXPECT_EQ(d.depthModRangeID, d.localName + "DepthModRange");

    // A choice exists from two mappings on. With a single mapping there is nothing to select, and
    // the state key must be empty.
    const bool choice = e.ranges.size() > 1;
    EXPECT_EQ(d.hasMappingChoice, choice);
    EXPECT_EQ(d.defaultMappingIndex, e.defaultMapping);
    EXPECT_EQ(d.mappingStateID.toString(), choice ? d.localName + "TessalyMapping" : juce::String());

    tessaly::test::expectMappingsAre(d, e.ranges);
}

// The generator takes each case's name from its label, so a failing row can be found by its index.
INSTANTIATE_TEST_SUITE_P(MacrosEnvelopesSlotOneKeyboardAndManipulator, ModulatorRow,
                         ::testing::ValuesIn(expectedRows()), tessaly::test::NameFromLabel());

TEST(ModulatorRows, SlotsRepeatSlotOneWithTheirNumberAndModules)
{
    for (int slot = 2; slot <= 9; ++slot)
    {
        // A slot is a block of 18: nine envelope parameters, four for the LFO, two for the drawn
        // curve and three for the follower.
        for (int j = 0; j < 18; ++j)
        {
            const auto first = getParameterDefinition(13 + j);
            // Slot 1 starts at 13, after four macros and the nine amp envelope rows. For slot 2
            // and j = 9 this is 13 + 18 + 9 = 40, the rate of LFO 2.
            const auto d = getParameterDefinition(13 + 18 * (slot - 1) + j);
            SCOPED_TRACE(d.parameterID.toStdString());
            EXPECT_NE(findParameterRow(13 + 18 * (slot - 1) + j), nullptr);
            // The spaces around the 1 restrict the replacement to the slot number, so "Env 1
            // Attack" becomes "Env 2 Attack". The underscores do the same for the identifier
            // below.
            EXPECT_EQ(d.displayName,
                      first.displayName.replaceFirstOccurrenceOf(" 1 ", " " + juce::String(slot) + " "));
            EXPECT_EQ(d.parameterID,
                      first.parameterID.replace("_Mod_Slot_1_", "_Mod_Slot_" + juce::String(slot) + "_"));
            // Each slot holds four modules, so the envelope's module 8 in slot 1 becomes 8 + 4 * 8
            // = 40 in slot 9.
            EXPECT_EQ(d.moduleNumber, first.moduleNumber + 4 * (slot - 1));
            EXPECT_EQ(d.shortName, first.shortName);
            EXPECT_EQ(d.localIndex, first.localIndex);
            EXPECT_EQ(d.localName, first.localName);
            EXPECT_EQ(d.modInputChannel, first.modInputChannel);
            EXPECT_EQ(d.mappingStateID, first.mappingStateID);
            EXPECT_EQ(d.defaultMappingIndex, first.defaultMappingIndex);
            // Has to stop the test on a mismatch, because the loop below indexes both lists with
            // the same m.
            ASSERT_EQ(d.mappings.size(), first.mappings.size());
            for (int m = 0; m < d.mappings.size(); ++m)
            {
                const auto& a = d.mappings.getReference(m);
                const auto& b = first.mappings.getReference(m);
                // The raw pointer belongs to a temporary String that lives until the end of this
                // full expression, long enough for the call.
                tessaly::test::expectMappingIs(a, b.converterName.toString().toRawUTF8(), b.start, b.end,
                                               b.interval, b.skew, b.defaultValue, b.range.symmetricSkew);
            }
        }
    }

    // Spot checks against the written tables.
    const struct
    {
        int index;
        const char* displayName;
        const char* id;
        int module, localIndex, channel;
    } spots[] = {
        {31, "Env 2 Attack", "QXVADSRNode_Mod_Slot_2_Attack", 12, 0, 2},
        {157, "Env 9 Attack", "QXVADSRNode_Mod_Slot_9_Attack", 40, 0, 2},
        {40, "LFO 2 Rate", "QXVSynthMorphingLFONode_Mod_Slot_2_Rate", 13, 0, 0},
        {166, "LFO 9 Rate", "QXVSynthMorphingLFONode_Mod_Slot_9_Rate", 41, 0, 0},
        {171, "Curve 9 Level", "QXVSynthClickableEnvelopeNode_Mod_Slot_9_Level", 42, 1, 94},
        {172, "Follow 9 Attack", "QXVSynthEnvelopeFollowerNode_Mod_Slot_9_Attack", 43, 0, 2},
        {174, "Follow 9 Level", "QXVSynthEnvelopeFollowerNode_Mod_Slot_9_Level", 43, 2, 190},
    };
    // These literals tie the derived slots to absolute names and numbers, including both ends of
    // the last slot's block: 157 = 13 + 18 * 8 is its first parameter and 174 = 157 + 17 its last.
    for (const auto& s : spots)
    {
        const auto d = getParameterDefinition(s.index);
        EXPECT_EQ(d.displayName, s.displayName) << s.index;
        EXPECT_EQ(d.parameterID, s.id) << s.index;
        EXPECT_EQ(d.moduleNumber, s.module) << s.index;
        EXPECT_EQ(d.localIndex, s.localIndex) << s.index;
        EXPECT_EQ(d.modInputChannel, s.channel) << s.index;
    }
}

TEST(ModulatorRows, SlotEnvelopesEqualTheAmpEnvelopeButForNamesAndModule)
{
    for (int j = 0; j < 9; ++j)
    {
        const auto amp = getParameterDefinition(4 + j);
        for (int slot = 1; slot <= 9; ++slot)
        {
            const auto d = getParameterDefinition(13 + 18 * (slot - 1) + j);
            SCOPED_TRACE(d.parameterID.toStdString());
            EXPECT_EQ(d.displayName, amp.displayName.replace("Amp Env", "Env " + juce::String(slot)));
            // The same numbering as above, written from zero: slot 1 gives 8 and slot 9 gives 40.
            EXPECT_EQ(d.moduleNumber, 4 * slot + 4);
            EXPECT_EQ(d.localIndex, amp.localIndex);
            EXPECT_EQ(d.modInputChannel, 2 + 94 * amp.localIndex);
            // Equal contents are not enough for the amount key: the character addresses are
            // compared below, so both definitions must share one string.
            EXPECT_EQ(d.modInputChannel, amp.modInputChannel);
            // The very same pooled keys.
            EXPECT_EQ(d.modAmountID.getCharPointer().getAddress(),
                      amp.modAmountID.getCharPointer().getAddress());
            EXPECT_EQ(d.mappingStateID, amp.mappingStateID);
            ASSERT_EQ(d.mappings.size(), amp.mappings.size());
            for (int m = 0; m < d.mappings.size(); ++m)
            {
                // Defaults and converters are enough here. The ranges of the amp envelope and of
                // slot 1 are checked against literal rows, and the other slots against slot 1.
                EXPECT_EQ(d.mappings.getReference(m).defaultValue, amp.mappings.getReference(m).defaultValue);
                EXPECT_EQ(d.mappings.getReference(m).converterName,
                          amp.mappings.getReference(m).converterName);
            }
        }
    }
}

TEST(ModulatorRows, TheMidiModulatorsHaveNoRows)
{
    // Slot 9 ends with module 43 and the keyboard is module 50. The six numbers between them must
    // stay without parameters over the whole index range, not just among the modulators.
    for (int index = 0; index < 1533; ++index)
    {
        const auto module = getParameterDefinition(index).moduleNumber;
        EXPECT_TRUE(module < 44 || module > 49) << index;
    }
}

TEST(ModulatorRows, NoneOfTheFirst183IsAPlaceholder)
{
    // 4 macros, 9 amp rows, 9 * 18 slot rows and 8 for the keyboard and the manipulator make 183,
    // so the last index is 182.
    for (int index = 0; index <= 182; ++index)
        EXPECT_NE(findParameterRow(index), nullptr) << index;
}

TEST(ModulatorRows, TheArpSyncSkewIsTheFloatThatCentresTheDefault)
{
    // To centre step 18 in 7..30, its proportion 11 / 23 raised to the skew must be 0.5, hence
    // skew = ln 0.5 / ln(11 / 23), about 0.93973.
    const auto sync = getParameterDefinition(177).mappings[1];
    std::uint32_t bits = 0;
    // Copying the bytes reads the float's exact pattern without breaking the aliasing rules.
    // Comparing bits pins this one float, where a tolerance would also accept its neighbours.
    std::memcpy(&bits, &sync.skew, sizeof bits);
    EXPECT_EQ(bits, 0x3F709271u);
    EXPECT_NEAR(sync.skew, std::log(0.5) / std::log(11.0 / 23.0), 1.0e-6);
    // A range built from 0.01f starts at that float widened.
    EXPECT_EQ(getParameterDefinition(178).mappings[0].range.start, 0.009999999776482582);
}

namespace
{
// A host parameter as it starts: the selected mapping, its default, text,
// normalised position and steps (0 for continuous).
struct StartCase
{
    int index, mapping;
    float plain;
    const char* text;
    double normalised, tolerance;
    int steps;
};

class ModulatorHostParameters : public ::testing::Test
{
protected:
    // Returns a prvalue, so the parameter is built directly in the caller's variable with no copy
    // or move. It points at the fixture's processor, which outlives the locals of the tests.
    QXVParameter make(int index) { return QXVParameter(&processor, index, getParameterDefinition(index)); }
    tessaly::test::FakeProcessorInterface processor;
};

// Returns a copy because the definition is a temporary that is gone after the return; a reference
// into its mappings would dangle.
const QXVParameterRange mappingAt(int index, int mapping)
{
    return getParameterDefinition(index).mappings[mapping];
}
} // namespace

TEST_F(ModulatorHostParameters, StartOnTheirDefaultMapping)
{
    const double quarticRoot = 0.25; // the time curves' skew
    // Positions follow from range and skew: a 0 in -1..1 lies at 0.5, and step 9 of 0..27 at 9 /
    // 27. Step counts include both ends, so the arpeggiator's 7..30 has 24 and the shift's -14..14
    // has 29. The pitch bend rests at 0.5 yet reads "0%", as its text runs from -100% to 100%.
    const StartCase cases[] = {
        {0, 0, 0.5f, "50%", 0.5, 1e-7, 0},
        {4, 0, 0.0005f, "0.50 ms", std::pow(0.0005 / 32.0, quarticRoot), 1e-6, 0},
        {6, 0, 0, "0.00 ms", 0, 0, 0},
        {7, 0, 1, "1.00 sec", std::pow(1.0 / 32.0, quarticRoot), 1e-6, 0},
        {10, 0, 0.015f, "15.0 ms", std::pow(0.015 / 32.0, quarticRoot), 1e-6, 0},
        {5, 0, 0, "0%", 0.5, 1e-7, 0},
        {12, 0, 1, "100%", 1, 1e-7, 0},
        {9, 0, 1, "100%", 1, 1e-7, 0},
        {22, 1, 9, "1 Bar", 9.0 / 27.0, 1e-6, 28},
        {26, 1, 9, "1 Bar", 9.0 / 27.0, 1e-6, 28},
        {23, 1, 0, "Sine", 0, 0, 4},
        {24, 0, 0, "0%", 0, 0, 0},
        {25, 0, 1, "100%", 1, 1e-7, 0},
        {27, 0, 1, "100%", 1, 1e-7, 0},
        {28, 0, 0.001f, "1.00 ms", std::pow(0.001 / 32.0, quarticRoot), 1e-6, 0},
        {29, 0, 0.125f, "125 ms", 0.25, 0, 0},
        {30, 0, 1, "100%", 0.5, 1e-7, 0},
        {175, 0, 0.5f, "0%", 0.5, 1e-7, 0},
        {176, 0, 0, "0%", 0, 0, 0},
        {177, 1, 18, "1/8", 0.5, 1e-6, 24},
        {178, 0, 0.5f, "50%", (0.5 - 0.01) / (2 - 0.01), 1e-6, 0},
        {179, 0, 1, "1", 0, 0, 8},
        {180, 0, 0, "Root", 0.5, 1e-7, 29},
        {181, 0, 0, "0%", 0, 0, 0},
        {182, 0, 0, "0%", 0.5, 1e-7, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        const auto p = make(c.index);
        EXPECT_EQ(p.getActiveRangeIndex(), c.mapping);
        EXPECT_FLOAT_EQ(p.getPlainValue(), c.plain);
        EXPECT_EQ(p.getText(p.getDefaultValue(), 100), c.text);
        // The extra 1e-7 leaves room for float rounding even in the cases whose own tolerance is
        // 0.
        EXPECT_NEAR(p.getDefaultValue(), c.normalised, c.tolerance + 1e-7);
        EXPECT_EQ(p.getNumSteps(),
                  c.steps == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps() : c.steps);
        EXPECT_EQ(p.getName(100), getParameterDefinition(c.index).displayName);
        // The unit is already part of the text, as in "0.50 ms", so a label would make a host show
        // it twice.
        EXPECT_EQ(p.getLabel(), juce::String());
        EXPECT_TRUE(p.isAutomatable());
    }
}

TEST(ModulatorRows, ValuesReadAsTheirTexts)
{
    // A rate's value is its place in the whole list, not an offset from the start of the range: 9
    // reads "1 Bar" both for the LFO, which starts at 0, and for the arpeggiator, which starts at
    // 7. Scale degrees count steps from the root, so 2 is a third and 7 an octave.
    const struct
    {
        int index, mapping;
        float value;
        const char* text;
    } cases[] = {
        // Envelope sync lengths.
        {4, 1, 0, "0"},
        {4, 1, 16, "1/4"},
        {4, 1, 28, "8 Bar"},
        {7, 1, 19, "1/2"},
        {10, 1, 10, "1/16"},
        // The LFO's rates.
        {22, 0, 0.25f, "0.25 Hz"},
        {22, 0, 40, "40.0 Hz"},
        {22, 1, 0, "32 Bar"},
        {22, 1, 15, "1/4"},
        {22, 1, 27, "1/64"},
        {22, 2, 8, "1 Bar"},
        {22, 2, 15, "1/128"},
        {22, 3, 0, "1 Bar T"},
        {22, 3, 7, "1/128 T"},
        {22, 4, 0, "1 Bar D"},
        {22, 4, 7, "1/128 D"},
        {23, 0, 0, "0.00"},
        {23, 0, 1, "1.00"},
        {23, 1, 1, "Triangle"},
        {23, 1, 3, "Square"},
        {30, 0, 0, "0%"},
        {30, 0, 2, "200%"},
        {28, 1, 1, "1/128"},
        // The keyboard and the manipulator.
        {175, 0, 0, "-100%"},
        {175, 0, 1, "100%"},
        {177, 0, 0.25f, "250 ms"},
        {177, 0, 1, "1.00 sec"},
        {177, 0, 0.01f, "10.0 ms"},
        {177, 1, 7, "2 Bar"},
        {177, 1, 9, "1 Bar"},
        {177, 1, 21, "1/16"},
        {177, 1, 30, "1/128"},
        {178, 0, 0.01f, "1%"},
        {178, 0, 2, "200%"},
        {179, 0, 8, "8"},
        {180, 0, 7, "+Oct"},
        {180, 0, 14, "+2 Oct"},
        {180, 0, -14, "-2 Oct"},
        {180, 0, 2, "+3rd"},
        {182, 0, -1, "-100%"},
        {182, 0, 1, "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mappingAt(c.index, c.mapping).valueToText(c.value, true), text(c.text))
            << c.index << " mapping " << c.mapping << " value " << c.value;
}

TEST(ModulatorRows, TypedTextsReadAsTheirValues)
{
    // A bare number takes the unit of the display: "15" on a time is 15 ms, and "0" on the pitch
    // bend is its centre, 0.5. "3" as a degree means a third, two steps up. Numbers beyond the
    // range are limited, as 40000 Hz is to 40, and "junk" gives 0, the start of the range and not
    // the default of 1. Shape names match without regard to case.
    const struct
    {
        int index, mapping;
        const char* text;
        float value;
    } cases[] = {
        {4, 1, "1/4", 16},    {4, 1, "junk", 0}, {4, 0, "15", 0.015f}, {177, 0, "250", 0.25f},
        {177, 1, "1/16", 21}, {180, 0, "3", 2},  {180, 0, "-3", -2},   {22, 1, "1 Bar", 9},
        {22, 0, "40000", 40}, {23, 1, "saw", 2}, {179, 0, "12", 8},    {175, 0, "0", 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(mappingAt(c.index, c.mapping).textToValue(text(c.text)), c.value)
            << c.index << " mapping " << c.mapping << " \"" << c.text << "\"";
}

TEST(ModulatorRows, NormalisedPositions)
{
    // The three-decade curves: (10^(3p) - 1) / 999 of the span above the start.
    const auto hzAt = [](double start, double p)
    { return start + (40.0 - start) * (std::pow(10.0, 3 * p) - 1) / 999; };
    // Solves the formula above for p. With start 0 and 0.25 Hz: 0.25 / 40 * 999 + 1 = 7.24, whose
    // log10 is 0.860, and a third of that is 0.28665.
    const auto hzPosition = [](double start, double v)
    { return std::log10((v - start) / (40.0 - start) * 999 + 1) / 3; };
    // The arpeggiator's inverted curve over 0.01..1 s.
    const double s = 0.01, e = 1.0;
    // The same curve applied to the reciprocal: 1 / v runs from 1 at p = 0 to 100 at p = 1, so
    // turning the control up shortens the time from 1 s to 10 ms. Halfway, 99 * 0.03065 + 1 =
    // 4.035, which is 0.24785 s.
    const auto arpAt = [&](double p)
    { return 1.0 / ((1 / s - 1 / e) * (std::pow(10.0, 3 * p) - 1) / 999 + 1 / e); };
    const auto arpPosition = [&](double v)
    { return std::log10((1 / v - 1 / e) / (1 / s - 1 / e) * 999 + 1) / 3; };

    const struct
    {
        // Both ends are listed besides the middle, because an inverted range with its ends swapped
        // could still be right near the centre.
        int index, mapping;
        double normalised, value, tolerance;
    } toValue[] = {
        {22, 0, 0.5, hzAt(0, 0.5), 1e-4},
        {22, 0, 0.25, hzAt(0, 0.25), 1e-4},
        {22, 0, 1, 40, 1e-4},
        {26, 0, 0, 0.01, 1e-7},
        {177, 0, 0, 1, 1e-6},
        {177, 0, 1, 0.01, 1e-6},
        {177, 0, 0.5, arpAt(0.5), 1e-5},
        {177, 1, 0.5, 18, 1e-4},
    };
    for (const auto& c : toValue)
        EXPECT_NEAR(mappingAt(c.index, c.mapping).range.convertFrom0to1(c.normalised), c.value, c.tolerance)
            << c.index << " mapping " << c.mapping << " at " << c.normalised;
    // Pins the helper formulas to plain numbers, since the cases above only show that the mappings
    // agree with the helpers.
    EXPECT_NEAR(arpAt(0.5), 0.24785, 1e-5);
    EXPECT_NEAR(hzAt(0, 0.5), 1.2261, 1e-4);

    const struct
    {
        // The opposite direction, value to position. Step 19 of the envelope's sync list uses the
        // power form (19 / 28)^1.25 and not the three-decade curve.
        int index, mapping;
        double value, normalised, tolerance;
    } toPosition[] = {
        {22, 0, 0.25, hzPosition(0, 0.25), 1e-5},         {26, 0, 0.25, hzPosition(0.01, 0.25), 1e-5},
        {177, 0, 0.25, arpPosition(0.25), 1e-5},          {7, 1, 19, std::pow(19.0 / 28.0, 1.25), 1e-6},
        {28, 0, 0.001, std::pow(0.001 / 32, 0.25), 1e-6},
    };
    for (const auto& c : toPosition)
        EXPECT_NEAR(mappingAt(c.index, c.mapping).range.convertTo0to1(c.value), c.normalised, c.tolerance)
            << c.index << " mapping " << c.mapping << " value " << c.value;
    // The positions the tables quote.
    EXPECT_NEAR(hzPosition(0, 0.25), 0.28665, 1e-5);
    EXPECT_NEAR(hzPosition(0.01, 0.25), 0.28161, 1e-5);
    EXPECT_NEAR(arpPosition(0.25), 0.49839, 1e-5);
    EXPECT_NEAR(std::pow(19.0 / 28.0, 1.25), 0.615878, 1e-6);
}

TEST_F(ModulatorHostParameters, EnvelopeTimesSwitchToTwentyNineSyncSteps)
{
    auto p = make(7);
    // The later checks are meaningful only if the switch was accepted, so a refusal ends the test
    // here.
    ASSERT_TRUE(p.setTessalyMappingSkipModel(1));
    EXPECT_EQ(p.getNumSteps(), 29);
    EXPECT_EQ(p.getText(0.0f, 100), "0");
    EXPECT_EQ(p.getText(1.0f, 100), "8 Bar");
    // Text is read through the mapping now active, and the skew applies to steps as well: "1/4" is
    // step 16 at about 0.497, not at 16 / 28 = 0.571.
    EXPECT_FLOAT_EQ(p.getValueForText("1/4"), std::pow(16.0f / 28.0f, 1.25f));
}
