/*
 * Checks that the text a host sees for a parameter value can be typed back in and gives the value
 * shown. Each check sends a value through its normalised form, the parameter's text and the
 * reading of that text, then compares the result with a tolerance taken from the last digit
 * printed. The same routine runs over a table with rows for every converter kind and over every
 * mapping of the real parameter table. A last test looks at values just below the point where a
 * text changes from ms to sec or from Hz to kHz.
 */
#include "ParameterTestSupport.h"

#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tessaly::test::definitionWith;
using tessaly::test::mappingOf;
using K = QXVConverterKind;

namespace
{
// One mapping to try. Rows that leave the skew out pass 0 to mappingOf, so only skewed rows spell
// it out.
struct ReadBackCase
{
    const char* label;
    K kind;
    float start, end, interval, defaultValue;
    float skew = 0.0f;
};

// Decimal places of the last number in a text (0 when it has none after a point).
int decimalsOfLastNumber(const juce::String& text)
{
    // Skips the unit from the right, then counts digits back to the first character that isn't
    // one. "12.3 kHz" stops at the point after one digit and gives 1; "1/4" stops at the slash and
    // gives 0. A text without digits, such as "-∞ dB", runs off the front, which the position
    // check in the return covers.
    int position = text.length() - 1;
    while (position >= 0 && !juce::CharacterFunctions::isDigit(text[position]))
        --position;
    int digits = 0;
    while (position >= 0 && juce::CharacterFunctions::isDigit(text[position]))
    {
        --position;
        ++digits;
    }
    return position >= 0 && text[position] == '.' ? digits : 0;
}

// What one unit of the text's last digit is worth in the mapping's units.
double unitOfLastDigit(const QXVParameterRange& mapping, const juce::String& text)
{
    K kind = K::Percent;
    QXVConverterNames::findKind(mapping.converterName, kind);
    const double span = static_cast<double>(mapping.end) - mapping.start;
    double scale = 1.0;
    // Gives the size of one printed unit in the mapping's own units. 1% is 0.01. The bipolar
    // percent and pan texts spread 200 units (-100 to 100) over the span, so a pan of -1 to 1 has
    // 2 / 200 = 0.01 per unit. Kinds left to the default print the value itself, or are stepped
    // and compared exactly without this scale.
    switch (kind)
    {
    case K::Percent:
        scale = 0.01;
        break;
    case K::PercentScaled:
        scale = span / 100.0;
        break;
    case K::PercentScaledBipolar:
    case K::Pan:
        scale = span / 200.0;
        break;
    case K::Degrees:
        scale = 1.0 / 360.0;
        break;
    case K::Hz:
        // The unit in the text decides, not the value, because rounding can move a value just
        // below 1000 Hz into kHz.
        scale = text.contains("kHz") ? 1000.0 : 1.0;
        break;
    case K::Time:
    case K::TimeInverted:
        scale = text.contains("ms") ? 0.001 : 1.0;
        break;
    default:
        break;
    }
    // "12.3 kHz" has one decimal, so its last digit is worth 1000 * 0.1 = 100 Hz and the reading
    // may be off by 50 Hz.
    return scale * std::pow(10.0, -decimalsOfLastNumber(text));
}

// Start, end, default and nine legal values between.
std::vector<float> valuesToShow(const QXVParameterRange& m)
{
    std::vector<float> values{m.start, m.end, m.defaultValue};
    for (int k = 1; k <= 9; ++k)
    {
        const double proportion = k / 10.0;
        // Stepped mappings take tenths of the plain span and snap them: on 1 to 8 in steps of 1,
        // the first tenth is 1.7 and becomes 2. Continuous ones take tenths of the normalised
        // travel, so a skewed range is sampled where its control actually moves. Values may
        // repeat, which does no harm.
        if (m.interval > 0.0f)
            values.push_back(
                static_cast<float>(m.range.snapToLegalValue(m.start + (m.end - m.start) * proportion)));
        else
            values.push_back(static_cast<float>(m.range.convertFrom0to1(proportion)));
    }
    return values;
}

// The host text of each value reads back to the value shown, within half a
// unit of the text's last digit; stepped mappings read back their step.
void expectHostTextsReadBack(const QXVParameterDefinition& definition, int mappingIndex)
{
    // The texts depend only on the definition, so no processor is passed. The mapping must be
    // selected before getActiveRange is called, since the texts and readings below use the active
    // mapping and m has to be the same one.
    QXVParameter parameter(nullptr, 0, definition);
    parameter.setTessalyMappingSkipModel(mappingIndex);
    const auto& m = parameter.getActiveRange();
    for (const float value : valuesToShow(m))
    {
        // The value is first squeezed into a normalised float, as a host would hold it. The
        // reading is compared with what that float stands for, not with the original value, so the
        // loss from this step is not blamed on the text.
        const float normalised = QXVParameter::toNormalised(m, value);
        const float shown = QXVParameter::toPlain(m, normalised);
        const auto text = parameter.getText(normalised, 100);
        const float read = QXVParameter::toPlain(m, parameter.getValueForText(text));
        // A step has to come back exactly, because a near miss would select a neighbour. For a
        // continuous value, rounding to the printed digits costs up to half a unit: "50%" may
        // stand for anything within 0.005 of 0.5. The small factor and the 1e-7 leave room for
        // float rounding at the exact halfway point and near zero.
        if (m.interval > 0.0f)
        {
            EXPECT_EQ(read, shown) << "\"" << text << "\" for " << value;
        }
        else
            EXPECT_LE(std::abs(static_cast<double>(read) - shown),
                      0.5 * unitOfLastDigit(m, text) * (1.0 + 1e-5) + 1e-7)
                << "\"" << text << "\" for " << value << " read " << read;
    }
}

// A new converter kind needs a row here, or EveryKindIsCovered fails. Kinds that behave
// differently when stepped, continuous, skewed or signed have several rows. Inverted lists count
// from the other end, so the default 5 of the triplet row becomes 7 - 5 = 2 in its inverted row.
const ReadBackCase cases[] = {
    {"Percent", K::Percent, 0, 1, 0, 0.5f},
    {"Percent bipolar skewed", K::Percent, -1, 1, 0, 0, 0.5f},
    {"PercentScaled", K::PercentScaled, 0, 0.99f, 0, 0},
    {"PercentScaledBipolar", K::PercentScaledBipolar, 0, 1, 0, 0.5f},
    {"Degrees", K::Degrees, -0.5f, 0.5f, 0, 0},
    {"Hz", K::Hz, 20, 20000, 0, 1000},
    {"Hz LFO", K::Hz, 0.01f, 40, 0, 1},
    {"Decibel", K::Decibel, -60, 12, 0, 0},
    {"DecibelNoSilence", K::DecibelNoSilence, -24, 24, 0, 0},
    {"Time", K::Time, 0, 32, 0, 0.0005f, 0.25f},
    {"TimeInverted", K::TimeInverted, 0.01f, 1, 0, 0.25f},
    {"Generic switch", K::Generic, 0, 1, 1, 0},
    {"Generic count", K::Generic, 1, 8, 1, 1},
    {"Generic continuous", K::Generic, -1, 1, 0, 0},
    {"GenericSigned", K::GenericSigned, -48, 48, 1, 0},
    {"GenericSigned continuous", K::GenericSigned, -12, 12, 0, 0},
    {"NoteNameToMidiNote", K::NoteNameToMidiNote, 0, 127, 1, 60},
    {"NoteNameToMidiNoteBipolar", K::NoteNameToMidiNoteBipolar, -109, 109, 1, 0},
    {"ScaleDegrees", K::ScaleDegrees, -28, 28, 1, 0},
    {"ScaleDegrees unsigned", K::ScaleDegrees, 0, 7, 1, 0},
    {"FreqRatio", K::FreqRatio, -15, 15, 1, 0},
    {"LFOShapes", K::LFOShapes, 0, 3, 1, 0},
    {"Pan", K::Pan, -1, 1, 0, 0},
    {"Pan switch", K::Pan, -1, 1, 1, -1},
    {"StereoPercentPlusOne", K::StereoPercentPlusOne, -1, 1, 0.125f, 0},
    {"SyncRate", K::SyncRate, 0, 30, 1, 15},
    {"SyncRateWhole", K::SyncRateWhole, 0, 15, 1, 5},
    {"SyncRateTriplet", K::SyncRateTriplet, 0, 7, 1, 5},
    {"SyncRateDotted", K::SyncRateDotted, 0, 7, 1, 5},
    {"SyncRateInverted", K::SyncRateInverted, 0, 30, 1, 15},
    {"SyncRateWholeInverted", K::SyncRateWholeInverted, 0, 15, 1, 5},
    {"SyncRateTripletInverted", K::SyncRateTripletInverted, 0, 7, 1, 2},
    {"SyncRateDottedInverted", K::SyncRateDottedInverted, 0, 7, 1, 2},
    {"SyncRateZeroStart", K::SyncRateZeroStart, 0, 31, 1, 1},
    {"SyncRateZeroStartFree", K::SyncRateZeroStartFree, 0, 31, 1, 0},
    {"SyncRateBipolar", K::SyncRateBipolar, 0, 56, 1, 28},
    {"SyncRateBipolarInverted", K::SyncRateBipolarInverted, 0, 62, 1, 31},
    {"SyncSpeed", K::SyncSpeed, 0, 11, 1, 7},
    {"NoteNameToMidiNoteWrapped", K::NoteNameToMidiNoteWrapped, 0, 11, 1, 0},
    {"VoiceCount", K::VoiceCount, 1, 8, 1, 1},
    {"ValueOverOne", K::ValueOverOne, 1, 64, 0, 4},
};

// Instantiated tests run under the suite name EveryKind/HostTextReadBack, so the plain tests below
// can use the bare name without clashing. A filter on the bare name alone does not select the
// table rows.
class HostTextReadBack : public ::testing::TestWithParam<ReadBackCase>
{
};
} // namespace

TEST_P(HostTextReadBack, ReadsBackWhatItShows)
{
    const auto& c = GetParam();
    // The definition is built with a single mapping, hence index 0.
    expectHostTextsReadBack(
        definitionWith({mappingOf(c.kind, c.start, c.end, c.interval, c.defaultValue, c.skew)}), 0);
}

// GoogleTest needs unique names made of letters, digits and underscores, so two labels must still
// differ once NameFromLabel has converted them.
INSTANTIATE_TEST_SUITE_P(EveryKind, HostTextReadBack, ::testing::ValuesIn(cases),
                         tessaly::test::NameFromLabel());

TEST(HostTextReadBack, EveryKindIsCovered)
{
    // The kinds serve as indexes here, which requires their values to run from 0 to numKinds - 1
    // without gaps.
    std::vector<bool> covered(static_cast<size_t>(QXVConverterNames::numKinds), false);
    for (const auto& c : cases)
        covered[static_cast<size_t>(c.kind)] = true;
    for (int i = 0; i < QXVConverterNames::numKinds; ++i)
        EXPECT_TRUE(covered[static_cast<size_t>(i)])
            << QXVConverterNames::kindText(static_cast<QXVConverterKind>(i));
}

TEST(HostTextReadBack, EveryWrittenRowOfTheTable)
{
    // The row count is written out here and again in the test below. Both have to follow the table
    // when rows are added, or the new rows go unchecked.
    for (int index = 0; index < 1533; ++index)
    {
        const auto definition = getParameterDefinition(index);
        for (int m = 0; m < definition.mappings.size(); ++m)
        {
            // Names the parameter and mapping in each failure, as the shared routine reports only
            // the text and the value.
            SCOPED_TRACE(definition.parameterID + " mapping " + juce::String(m));
            expectHostTextsReadBack(definition, m);
        }
    }
}

// A value a host stores with six digits comes back a hair under the boundary of
// the text's units (0.999998 s for 1 s, 999.998 Hz for 1 kHz): its text is the
// boundary's own, in the larger unit ("1.00 sec", not "1000 ms"), for the
// definition's texts and the host parameter's, on every time- and
// frequency-valued row.
TEST(HostTextReadBack, AHairUnderAUnitBoundaryReadsAsTheBoundary)
{
    const std::vector<double> timeBoundaries{1.0};
    const std::vector<double> frequencyBoundaries{1000.0};
    tessaly::test::FakeProcessorInterface processor;
    for (int index = 0; index < 1533; ++index)
    {
        const auto definition = getParameterDefinition(index);
        for (int m = 0; m < definition.mappings.size(); ++m)
        {
            const auto& mapping = definition.mappings.getReference(m);
            K kind = K::Percent;
            QXVConverterNames::findKind(mapping.converterName, kind);
            const bool time = kind == K::Time || kind == K::TimeInverted;
            // Only kinds whose unit changes with size have such a boundary.
            if (!time && kind != K::Hz)
                continue;
            const QXVParameter parameter(&processor, index, getParameterDefinition(index));
            // A new parameter works with its default mapping, so its host text can be compared for
            // that mapping only. The others are checked through the mapping's own text.
            const bool inForce = m == definition.defaultMappingIndex;
            for (const double boundary : time ? timeBoundaries : frequencyBoundaries)
            {
                const double under = boundary * 0.999998;
                // Skips mappings that can't hold both values. One that ends exactly at the
                // boundary, such as 0.01 to 1 s, is still tested.
                if (under <= mapping.start || boundary > mapping.end)
                    continue;
                SCOPED_TRACE(definition.parameterID + " mapping " + juce::String(m) + " at " +
                             juce::String(under, 7));
                const auto expected = mapping.valueToText(static_cast<float>(boundary), true);
                EXPECT_EQ(mapping.valueToText(static_cast<float>(under), true), expected);
                // Pins the literal text as well. Without it, two equally wrong texts would pass
                // the comparison above.
                EXPECT_EQ(expected, time ? "1.00 sec" : "1.00 kHz");
                // Stepped mappings are left out because snapping could move the value away from
                // the boundary.
                if (inForce && mapping.interval == 0.0f)
                {
                    // The trip through a normalised float shifts the value slightly. The first
                    // check therefore compares the host text with the mapping's text for the
                    // shifted value, and the second confirms that this is still the boundary's
                    // text.
                    const auto normalised = static_cast<float>(mapping.range.convertTo0to1(under));
                    EXPECT_EQ(parameter.getText(normalised, 64),
                              mapping.valueToText(
                                  static_cast<float>(mapping.range.convertFrom0to1(normalised)), true));
                    EXPECT_EQ(parameter.getText(normalised, 64), expected);
                }
            }
        }
    }
}
