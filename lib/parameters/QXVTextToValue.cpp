/*
 * Converts parameter values to display text and typed text back to values, with one class of two
 * call operators per kind of quantity. Towards text, an operator scales or shifts the stored value
 * and leaves the writing to the shared formatting and note name functions. Towards a value, it
 * reads the leading number or looks up a name, undoes the scaling and, for most kinds, passes the
 * result to the base class's clamp. Unusable text has three outcomes: number kinds answer NaN when
 * the number is not finite, note kinds the range start, and rate lists index 0. The operators are
 * const and keep nothing between calls.
 */
#include "QXVTextToValue.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVOptionLists.h"
#include "parameters/QXVNoteNames.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVTextFormatting.h"

#include <cmath>
#include <limits>

namespace
{
// Tells the caller that no finite number was read. It is unequal even to itself, so it has to be
// tested with isnan or isfinite, not with ==.
constexpr float noNumber = std::numeric_limits<float>::quiet_NaN();

// The leading number of a text, narrowed to single precision.
float readNumber(const juce::String& text)
{
    // Text without a leading number gives 0, not noNumber, so "abc" typed for a percentage counts
    // as 0. Anything after the number is ignored, which lets units such as "%" or "dB" stay in the
    // text.
    return static_cast<float>(text.getDoubleValue());
}

bool isFinite(float value)
{
    return std::isfinite(value);
}

juce::String withSuffix(juce::String text, bool withUnit, const char* suffix)
{
    return withUnit ? text + suffix : text;
}

juce::String roundedNumber(float value)
{
    // The rounding has to come first: with 0 places formatNumber does not round to a whole number,
    // and 49.6 would show as "49.6".
    return formatNumber(std::round(value), 0);
}

// "Time" and "TimeInverted" read "ms" as milliseconds, other text with an "s"
// as seconds and a bare number as milliseconds (what they show reads back).
float readTime(const juce::String& text)
{
    const float number = readNumber(text);
    if (!isFinite(number))
        return noNumber;
    // Tested before the single "s", which "ms" contains too. "250 ms" and "250" both give 0.25, "2
    // sec" gives 2.
    if (text.containsIgnoreCase("ms"))
        return number / 1000.0f;
    return text.containsIgnoreCase("s") ? number : number / 1000.0f;
}

// Note kinds read the accidental glyphs as "#" and "b".
juce::String typedNoteName(const juce::String& text)
{
    return replaceAccidentalGlyphs(text);
}

int floorNote(float value)
{
    // The lower limit goes down and the upper one up, so fractional range ends never shut out a
    // note that lies at the edge; the callers clamp afterwards. The wide bounds only keep the
    // conversion to int defined.
    return wholeValueInRange(std::floor(value), -100000, 100000);
}

int ceilNote(float value)
{
    return wholeValueInRange(std::ceil(value), -100000, 100000);
}

// The index is the number of scale steps from the root, seven to the octave, so entries 7, 14, 21
// and 28 are octaves. An ordinal is one more than its index ("3rd" is entry 2), which the reading
// operator relies on when it subtracts 1.
const char* const scaleDegreeNames[] = {
    "Root", "2nd",   "3rd",  "4th",  "5th",   "6th",  "7th",  "Oct",  "9th",   "10th",
    "11th", "12th",  "13th", "14th", "2 Oct", "16th", "17th", "18th", "19th",  "20th",
    "21st", "3 Oct", "23rd", "24th", "25th",  "26th", "27th", "28th", "4 Oct",
};
} // namespace

//==============================================================================
juce::String QXVTextToValue_Percent::operator()(float value, bool withUnit) const
{
    return withSuffix(roundedNumber(value * 100.0f), withUnit, "%");
}

float QXVTextToValue_Percent::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number / 100.0f) : noNumber;
}

juce::String QXVTextToValue_PercentScaled::operator()(float value, bool withUnit) const
{
    // Shows the place within the range rather than the value: in 0.01..0.99 the value 0.5 gives
    // 0.49 x 100 / 0.98 = 50, and 0.01 gives 0. The range must not be empty, since its width is
    // the divisor.
    return withSuffix(roundedNumber((value - start()) * 100.0f / (end() - start())), withUnit, "%");
}

float QXVTextToValue_PercentScaled::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    if (!isFinite(number))
        return noNumber;
    // Limiting the percentage keeps the result between start and end, so no clamp follows. In
    // 0.01..0.99 the text "25" gives 0.01 + 0.98 x 0.25 = 0.255.
    const float percent = number < 0.0f ? 0.0f : std::min(number, 100.0f);
    return start() + (end() - start()) * percent / 100.0f;
}

juce::String QXVTextToValue_PercentScaledBipolar::operator()(float value, bool withUnit) const
{
    // The middle of the range reads 0 and its ends -100 and 100: in 0..1 the value 0.75 gives 150
    // - 100 = 50.
    return withSuffix(roundedNumber((value - start()) * 200.0f / (end() - start()) - 100.0f), withUnit, "%");
}

float QXVTextToValue_PercentScaledBipolar::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    if (!isFinite(number))
        return noNumber;
    // Limited before the mapping, as in the one-sided form; "-50" in 0..1 gives 50 / 200 = 0.25.
    const float percent = number < -100.0f ? -100.0f : std::min(number, 100.0f);
    return start() + (end() - start()) * (percent + 100.0f) / 200.0f;
}

juce::String QXVTextToValue_Degrees::operator()(float value, bool withUnit) const
{
    // The stored value is a fraction of a turn: 0.5 shows as 180, and "90" reads back as 0.25.
    const auto text = roundedNumber(value * 360.0f);
    return withUnit ? text + QXVGlyphs::degree() : text;
}

float QXVTextToValue_Degrees::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number / 360.0f) : noNumber;
}

juce::String QXVTextToValue_Hz::operator()(float value, bool withUnit) const
{
    return formatFrequencyText(value, withUnit);
}

float QXVTextToValue_Hz::operator()(const juce::String& text) const
{
    // A "k" anywhere in the text, in either case, multiplies by 1000: "1.5 kHz" and "1.5k" both
    // give 1500.
    const bool kilo = text.containsIgnoreCase("K");
    const float number = readNumber(kilo ? text.removeCharacters("kK") : text);
    if (!isFinite(number))
        return noNumber;
    return clamp(kilo ? number * 1000.0f : number);
}

QXVTextToValue_Decibel::QXVTextToValue_Decibel(juce::NormalisableRange<double> rangeToUse)
    : QXVTextToValueBase(std::move(rangeToUse))
{
    // Truncating goes towards zero, so the floor is never below the range start and the start
    // itself reads as silence: -60 stays -60, and -48.5 would give -48. A range that starts above
    // -24 leaves the floor at its initial value.
    if (start() <= -24.0f)
        silenceFloor = std::trunc(start());
}

juce::String QXVTextToValue_Decibel::operator()(float value, bool withUnit) const
{
    return formatDecibelText(silenceFloor, value, withUnit);
}

// The infinity sign has to be looked for before the number is read: "-∞" holds no digits, so it
// would read as 0 dB instead of silence.
float QXVTextToValue_Decibel::operator()(const juce::String& text) const
{
    // The silence text "-∞ dB" reads as the range start.
    if (text.contains(QXVGlyphs::infinity()))
        return start();
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number) : noNumber;
}

juce::String QXVTextToValue_DecibelNoSilence::operator()(float value, bool withUnit) const
{
    // There is no silence floor here, so the range start is written as a number like any other
    // value.
    return withSuffix(formatNumber(value, 1), withUnit, " dB");
}

float QXVTextToValue_DecibelNoSilence::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number) : noNumber;
}

juce::String QXVTextToValue_Time::operator()(float value, bool withUnit) const
{
    return formatTimeText(value, withUnit);
}

float QXVTextToValue_Time::operator()(const juce::String& text) const
{
    const float seconds = readTime(text);
    return isFinite(seconds) ? clamp(seconds) : noNumber;
}

juce::String QXVTextToValue_TimeInverted::operator()(float value, bool withUnit) const
{
    return formatInvertedTimeText(value, withUnit);
}

float QXVTextToValue_TimeInverted::operator()(const juce::String& text) const
{
    const float seconds = readTime(text);
    return isFinite(seconds) ? clamp(seconds) : noNumber;
}

QXVTextToValue_Generic::QXVTextToValue_Generic(juce::NormalisableRange<double> rangeToUse)
    : QXVTextToValueBase(std::move(rangeToUse))
{
    // Only the range 0..1 in steps of 1 is a switch. The same range without steps is an ordinary
    // number shown with 2 places.
    isOnOff = interval() == 1.0f && start() == 0.0f && std::max(start(), end()) == 1.0f;
}

juce::String QXVTextToValue_Generic::operator()(float value, bool) const
{
    if (isOnOff)
        return std::round(value) > 0.0f ? "On" : "Off";
    // Goes through an int so that large values keep all their digits; formatNumber with 0 places
    // would switch to exponent form from seven digits on. The limits stay one inside those of int.
    if (hasUnitInterval())
        return juce::String(wholeValueInRange(value, std::numeric_limits<int>::min() + 1,
                                              std::numeric_limits<int>::max() - 1));
    return formatNumber(value, 2);
}

float QXVTextToValue_Generic::operator()(const juce::String& text) const
{
    // A switch accepts the words in any case and as part of a longer text; "1" and "0" still work
    // through the number below.
    if (isOnOff && text.containsIgnoreCase("On"))
        return 1.0f;
    if (isOnOff && text.containsIgnoreCase("Off"))
        return 0.0f;
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number) : noNumber;
}

juce::String QXVTextToValue_GenericSigned::operator()(float value, bool) const
{
    const auto text = hasUnitInterval() ? roundedNumber(value) : formatNumber(value, 2);
    // Zero and negative values get no added sign. The "+" does no harm on the way back, as the
    // number reader accepts it.
    return value > 0.0f ? "+" + text : text;
}

float QXVTextToValue_GenericSigned::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number) : noNumber;
}

//==============================================================================
juce::String QXVTextToValue_NoteNameToMidiNote::operator()(float value, bool) const
{
    // One past each end of the MIDI range 0..127 is let through, so a value outside it is not
    // passed off as note 0 or 127.
    return midiNoteNameWithGlyphs(wholeValueInRange(value, -1, 128));
}

float QXVTextToValue_NoteNameToMidiNote::operator()(const juce::String& text) const
{
    const auto name = typedNoteName(text);
    // Text that names no note within the range gives the range start, not noNumber, so the caller
    // cannot tell a bad name from the lowest note.
    if (!noteNameToMidiNoteInRange(name, floorNote(start()), ceilNote(end())))
        return start();
    return clamp(static_cast<float>(noteNameToMidiNote(name)));
}

juce::String QXVTextToValue_NoteNameToMidiNoteBipolar::operator()(float value, bool) const
{
    return formatBipolarNoteText(value);
}

float QXVTextToValue_NoteNameToMidiNoteBipolar::operator()(const juce::String& text) const
{
    // Checked first because "0" is no note name and would end at the range start.
    if (text == "0")
        return clamp(0.0f);
    const auto name = typedNoteName(text);
    const bool downwards = name.startsWithChar('-');
    const auto note = downwards ? name.trimCharactersAtStart("-") : name;
    if (!noteNameToMidiNoteInRange(note, floorNote(start()), ceilNote(end())))
        return start();
    const auto number = static_cast<float>(noteNameToMidiNote(note));
    // Mirrors formatBipolarNoteText, which keeps 0 free: note 60 becomes 61 upwards and -1 - 60 =
    // -61 downwards. The range check above sees the plain note; the shifted number is clamped
    // here.
    return clamp(downwards ? -1.0f - number : number + 1.0f);
}

juce::String QXVTextToValue_NoteNameToMidiNoteWrapped::operator()(float value, bool) const
{
    return midiNoteNameWithGlyphs(wholeValueInRange(value, -1, 128), false);
}

float QXVTextToValue_NoteNameToMidiNoteWrapped::operator()(const juce::String& text) const
{
    const int pitchClass = noteNameToPitchClass(typedNoteName(text));
    // A negative pitch class marks a text that names no note.
    return pitchClass < 0 ? start() : clamp(static_cast<float>(pitchClass));
}

juce::String QXVTextToValue_ScaleDegrees::operator()(float value, bool) const
{
    // Infinities and no number become the root, and the limits keep the conversion to int defined
    // for huge values.
    const int degree =
        std::isfinite(value) ? juce::roundToIntAccurate(juce::jlimit(-1.0e6f, 1.0e6f, value)) : 0;
    if (degree == 0)
        return scaleDegreeNames[0];
    // A sign is shown only when the range reaches below the root. With a start of -7, two steps up
    // read "+3rd" and two down "-3rd"; with a start of 0 the text is plain "3rd".
    const char* sign = start() < 0.0f ? (degree > 0 ? "+" : "-") : "";
    const int steps = std::abs(degree);
    const auto name = steps < static_cast<int>(std::size(scaleDegreeNames))
                          ? juce::String(scaleDegreeNames[steps])
                          : juce::String(steps);
    return sign + name;
}

float QXVTextToValue_ScaleDegrees::operator()(const juce::String& text) const
{
    const float number = readNumber(text);
    if (!isFinite(number))
        return noNumber;
    // Octave texts ("Oct", "+2 Oct", "-Oct") read as 7 scale steps per octave.
    if (text.containsIgnoreCase("Oct"))
    {
        // "Oct" alone has no digits and would read as 0, so it stands for one octave. "2 Oct"
        // gives 7 x 2 = 14 and "-Oct" gives -7; the direction comes from the leading minus, hence
        // the absolute value.
        const float octaves = text.containsAnyOf("0123456789") ? std::abs(number) : 1.0f;
        const bool downwards = text.trimStart().startsWithChar('-');
        return clamp((downwards ? -7.0f : 7.0f) * octaves);
    }
    // Ordinals count from 1 and steps from 0, so "3rd" gives 2 and "-3rd" gives -2. "Root" holds
    // no number and passes through below as 0.
    if (number >= 1.0f)
        return clamp(number - 1.0f);
    if (number <= -1.0f)
        return clamp(number + 1.0f);
    return clamp(number);
}

juce::String QXVTextToValue_FreqRatio::operator()(float value, bool) const
{
    // The stored value is the distance from the ratio 1: 2 shows as "3", -2 as "1/3" and 0 as "1".
    // Without whole steps one place is kept, so 0.5 shows as "1.5".
    const bool whole = hasUnitInterval();
    const float v = whole ? std::round(value) : value;
    const int places = whole ? 0 : 1;
    if (v > 0.0f)
        return formatNumber(v + 1.0f, places);
    if (v < 0.0f)
        return "1/" + formatNumber(1.0f - v, places);
    return "1";
}

float QXVTextToValue_FreqRatio::operator()(const juce::String& text) const
{
    if (text.isEmpty() || text == "1")
        return clamp(0.0f);
    float value;
    // Undoes the shift: "1/3" gives 1 - 3 = -2, "/3" the same, and "3" gives 3 - 1 = 2. The full
    // form is tried first, because the bare slash test would match it too.
    const int fraction = text.indexOf("1/");
    if (fraction >= 0)
        value = 1.0f - readNumber(text.substring(fraction + 2));
    else if (text.containsChar('/'))
        value = 1.0f - readNumber(text.removeCharacters("/"));
    else
        value = readNumber(text) - 1.0f;
    if (!isFinite(value))
        return noNumber;
    return clamp(hasUnitInterval() ? std::round(value) : value);
}

juce::String QXVTextToValue_LFOShapes::operator()(float value, bool) const
{
    // The limits reach one past the shapes 0..3, so a value beyond either end falls to the default
    // instead of taking the nearest shape's name.
    switch (wholeValueInRange(value, -1, 4))
    {
    case 1:
        return "Triangle";
    case 2:
        return "Ramp";
    case 3:
        return "Square";
    default:
        return "Sine";
    }
}

float QXVTextToValue_LFOShapes::operator()(const juce::String& text) const
{
    const struct
    {
        const char* word;
        float shape;
    } words[] = {{"SIN", 0.0f}, {"TRI", 1.0f}, {"RAMP", 2.0f}, {"SAW", 2.0f}, {"SQU", 3.0f}, {"PULSE", 3.0f}};
    // The first word found anywhere in the text decides, in any case. Saw shares the number of the
    // ramp and pulse that of the square; text with none of the words gives 0, the sine.
    for (const auto& entry : words)
        if (text.containsIgnoreCase(entry.word))
            return entry.shape;
    return 0.0f;
}

juce::String QXVTextToValue_Pan::operator()(float value, bool) const
{
    if (std::abs(value) <= std::numeric_limits<float>::min())
        return "Center";
    // With whole steps there are just three positions, and the centre has already been dealt with.
    if (hasUnitInterval())
        return value > 0.0f ? "Right" : "Left";
    // Maps the range to -100..100: in -1..1 the value 0.5 gives 1.5 x 200 / 2 - 100 = 50, shown as
    // "50 R".
    const float position = (value - start()) * 200.0f / (end() - start()) - 100.0f;
    if (position > 0.0f)
        return roundedNumber(position) + " R";
    return roundedNumber(-position) + " L";
}

float QXVTextToValue_Pan::operator()(const juce::String& text) const
{
    // Must come before the side letters, since "Center" contains an "r" and would count as right.
    if (text.startsWithIgnoreCase("C"))
        return 0.0f;
    // The side letter may come before or after the number ("L 50", "50 L").
    const bool named = text.containsIgnoreCase("R") || text.containsIgnoreCase("L");
    const float number = readNumber(named ? text.removeCharacters("LlRr").trimStart() : text);
    const bool unit = hasUnitInterval();
    // Takes a position from -100 to 100, positive to the right: in -1..1, 50 gives -1 + 2 x 150 /
    // 200 = 0.5. The left side mirrors it with 100 - number, so "50 L" gives -0.5.
    const auto fromRight = [this](float n)
    { return clamp(start() + (end() - start()) * (n + 100.0f) / 200.0f); };
    if (text.containsIgnoreCase("R"))
    {
        if (unit)
            return 1.0f;
        return isFinite(number) ? fromRight(number) : noNumber;
    }
    if (text.containsIgnoreCase("L"))
    {
        if (unit)
            return -1.0f;
        return isFinite(number) ? clamp(start() + (end() - start()) * (100.0f - number) / 200.0f) : noNumber;
    }
    if (!isFinite(number))
        return noNumber;
    // A bare number keeps only its sign when there are three positions: "-30" is fully left.
    if (unit)
        return std::abs(number) <= std::numeric_limits<float>::min() ? 0.0f : (number > 0.0f ? 1.0f : -1.0f);
    return fromRight(number);
}

juce::String QXVTextToValue_StereoPercentPlusOne::operator()(float value, bool) const
{
    // Zero is 100%, and the distance from zero is added for the side it lies on: 0.5 shows as
    // "150% R" and -0.5 as "150% L".
    if (value < 0.0f)
        return formatNumber(100.0f - 100.0f * value, 0) + "% L";
    if (value > 0.0f)
        return formatNumber(100.0f * value + 100.0f, 0) + "% R";
    return "100%";
}

float QXVTextToValue_StereoPercentPlusOne::operator()(const juce::String& text) const
{
    float value = 0.0f;
    // The letter sets the sign and the number the distance from 100, so "150% L" gives -0.5. Text
    // without a side letter, such as "100%", stays 0.
    if (text.containsIgnoreCase("L"))
        value = -std::abs(readNumber(text.removeCharacters("L %")) - 100.0f) / 100.0f;
    else if (text.containsIgnoreCase("R"))
        value = std::abs(readNumber(text.removeCharacters("R %")) - 100.0f) / 100.0f;
    return isFinite(value) ? clamp(value) : noNumber;
}

juce::String QXVTextToValue_VoiceCount::operator()(float value, bool withUnit) const
{
    if (!hasUnitInterval())
        return formatNumber(value, 2);
    const int voices = wholeValueInRange(value, -1000000, 1000000);
    return withUnit && voices == 1 ? juce::String("Mono") : juce::String(voices);
}

float QXVTextToValue_VoiceCount::operator()(const juce::String& text) const
{
    if (text.startsWithIgnoreCase("M"))
        return 1.0f;
    // Removes the letters of "voice" and blanks, so a word in front of the number does not hide
    // it: "voice 4" gives 4.
    const float number = readNumber(text.removeCharacters("voiceVOICE "));
    if (!isFinite(number))
        return noNumber;
    // Clamped first, then moved to the nearest step of the range.
    return static_cast<float>(range.snapToLegalValue(static_cast<double>(clamp(number))));
}

juce::String QXVTextToValue_ValueOverOne::operator()(float value, bool) const
{
    if (value < 10.0f)
        return formatNumber(value, 2) + " : 1";
    if (value < 64.0f)
        return formatNumber(value, 1) + " : 1";
    // From 64 up the ratio counts as infinite. The way back does not return 64 but the range end.
    return QXVGlyphs::infinity() + " : 1";
}

float QXVTextToValue_ValueOverOne::operator()(const juce::String& text) const
{
    if (text.contains(QXVGlyphs::infinity()))
        return end();
    const float number = readNumber(text);
    return isFinite(number) ? clamp(number) : noNumber;
}

//==============================================================================
namespace
{
float matchedIndex(QXVSyncRateList list, const juce::String& text)
{
    // The search covers the whole list, not just the part a parameter's range allows. No match
    // gives 0, the same answer as the first entry.
    const int index = findSyncRateLabel(list, text, 0, syncRateListSize(list) - 1);
    return index < 0 ? 0.0f : static_cast<float>(index);
}

// The zero-start kinds: main entry k reads as k + 1 (all 31 entries, so that
// "32 Bar" reads back); anything else as 0.
float zeroStartIndex(const juce::String& text, float start, float end)
{
    const int index = findSyncRateLabel(QXVSyncRateList::main, text, 0, 30);
    if (index < 0)
        return 0.0f;
    // Shifted by one because value 0 is the zero entry: main entry 0 becomes 1 and entry 30
    // becomes 31. Only a matched label is then limited to the range.
    const auto value = static_cast<float>(index + 1);
    return value < start ? start : std::min(value, end);
}
} // namespace

// Both directions are written from one list argument, so the index found for a label is the index
// that shows it. Kinds whose text comes from a formatting function of their own are written out
// below.
#define QXV_DEFINE_RATE_LIST_CONVERTER(Kind, list)                                                           \
    juce::String QXVTextToValue_##Kind::operator()(float value, bool withUnit) const                         \
    {                                                                                                        \
        return rateLabelText(syncRateListLabels(list), value, withUnit);                                     \
    }                                                                                                        \
    float QXVTextToValue_##Kind::operator()(const juce::String& text) const                                  \
    {                                                                                                        \
        return matchedIndex(list, text);                                                                     \
    }

QXV_DEFINE_RATE_LIST_CONVERTER(SyncRate, QXVSyncRateList::main)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateWhole, QXVSyncRateList::whole)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateTriplet, QXVSyncRateList::triplet)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateDotted, QXVSyncRateList::dotted)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateInverted, QXVSyncRateList::inverted)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateWholeInverted, QXVSyncRateList::wholeInverted)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateTripletInverted, QXVSyncRateList::tripletInverted)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateDottedInverted, QXVSyncRateList::dottedInverted)
QXV_DEFINE_RATE_LIST_CONVERTER(SyncRateBipolarInverted, QXVSyncRateList::bipolarInverted)

#undef QXV_DEFINE_RATE_LIST_CONVERTER

juce::String QXVTextToValue_SyncRateBipolar::operator()(float value, bool withUnit) const
{
    return formatBipolarSyncRateText(value, withUnit);
}

float QXVTextToValue_SyncRateBipolar::operator()(const juce::String& text) const
{
    return matchedIndex(QXVSyncRateList::bipolar, text);
}

juce::String QXVTextToValue_SyncRateZeroStart::operator()(float value, bool withUnit) const
{
    return formatSyncRateText(value, withUnit);
}

float QXVTextToValue_SyncRateZeroStart::operator()(const juce::String& text) const
{
    return zeroStartIndex(text, start(), end());
}

juce::String QXVTextToValue_SyncRateZeroStartFree::operator()(float value, bool withUnit) const
{
    // Only the text for zero differs from the plain zero-start kind; values from 1 up name the
    // same rates.
    if (wholeValueInRange(value, -1, 1) == 0)
        return "Free";
    return formatSyncRateText(value, withUnit);
}

float QXVTextToValue_SyncRateZeroStartFree::operator()(const juce::String& text) const
{
    if (text.toLowerCase() == "free")
        return 0.0f;
    return zeroStartIndex(text, start(), end());
}

juce::String QXVTextToValue_SyncSpeed::operator()(float value, bool) const
{
    return QXVOptionLists::syncSpeedLabels()[wholeValueInRange(value, 0, 12)];
}

float QXVTextToValue_SyncSpeed::operator()(const juce::String& text) const
{
    // Labels go before numbers, because the number reader would take "1/2" as 1. A number that
    // matches no label counts as the index itself, limited to 0..12.
    const int index = findSyncSpeedLabel(text);
    if (index >= 0)
        return static_cast<float>(index);
    const float number = readNumber(text);
    if (!isFinite(number))
        return noNumber;
    return number < 0.0f ? 0.0f : std::min(number, 12.0f);
}
