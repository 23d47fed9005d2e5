/*
 * Pins the exact text each converter kind writes for a value and the exact value it reads from a
 * text. Two tables feed two parameterised tests, which build a mapping from a kind and its limits
 * and call valueToText or textToValue on it. The tables are separate because the directions are
 * not symmetric: reading accepts many spellings that are never written, and writing rounds. The
 * plain tests at the end cover what a table row can't show, such as non-finite numbers, values a
 * converter derives when it is built, and the lifetime of converters in copied mappings.
 */
#include "ParameterTestSupport.h"

#include "parameters/QXVTextToValue.h"

#include <gtest/gtest.h>

#include <cmath>

using tessaly::test::mappingOf;
using tessaly::test::utf8;
using K = QXVConverterKind;

namespace
{
// What a converter kind needs to set itself up. The limits matter as much as the kind, since
// several kinds change their wording with the range or the step.
struct Range
{
    K kind;
    float start, end, interval;
};

struct ValueToTextCase
{
    const char* label;
    Range range;
    float value;
    // False asks for the bare text, which can lose more than the unit: 12345 Hz becomes "12.3",
    // without any sign of the kilo.
    bool withUnit;
    // Rows with special signs use u8 literals, which convert to const char* only before C++20.
    const char* expected; // UTF-8
};

struct TextToValueCase
{
    const char* label;
    Range range;
    const char* text; // UTF-8
    float expected;
};

QXVParameterRange mappingFor(const Range& r)
{
    // The start doubles as the default value, since these tests look only at texts and readings.
    return mappingOf(r.kind, r.start, r.end, r.interval, r.start);
}

// Writing does not limit the value: -0.004 lies below the start and is still written, as "-0%".
// Reading divides by 100 and limits the result, so "150" gives 1, and a text without a number
// gives 0.
constexpr Range percent{K::Percent, 0, 1, 0};
// Decimals shrink as the number grows: two below 10, one below 100, then none, and kHz starts over
// at two. The decimals are chosen before rounding, so 9.999 is "10.00 Hz". The unit looks at the
// rounded number, so 999.6 is "1.00 kHz" while 999.4 stays "999 Hz".
constexpr Range hz{K::Hz, 0, 20000, 0};
// At the silence floor and below it, the text is "-∞". The floor follows the start of the range,
// so -36 is silent on -36 to 36, while -80 on a range from -96 is still a number. -0.04 loses its
// minus sign here but keeps it in DecibelNoSilence.
constexpr Range decibel{K::Decibel, -60, 12, 0};
constexpr Range timeRange{K::Time, 0, 200, 0};
constexpr Range onOff{K::Generic, 0, 1, 1};
// Octaves start at -2, so note 60 is 60 / 12 - 2 = 3, "C3", and 127 is "G8". Reading wants a note
// name with a single octave digit: "60" and "C10" both fall back to the start.
constexpr Range note{K::NoteNameToMidiNote, 0, 127, 1};
// The size of the value is the note plus one, which leaves 0 free to mean no note. 61 is note 60,
// "C3", and -61 is "-C3", while 1 is the lowest note, "C-2". An unreadable text gives the start,
// -109, and not 0.
constexpr Range bipolarNote{K::NoteNameToMidiNoteBipolar, -109, 109, 1};
// Counts scale steps from the root, so a third is 2 and an octave 7. Halves round upwards on both
// sides: 2.5 becomes 3, "+4th", and -2.5 becomes -2, "-3rd". A range that starts at 0 drops the
// plus sign. A bare number is read as a degree, so "5" gives 4.
constexpr Range degrees28{K::ScaleDegrees, -28, 28, 1};
// 0 is unison, n above it is the ratio n + 1, and below it 1 / (1 - n): 7 is "8" and -7 is "1/8".
// Reading reverses this, "1/12" giving 1 - 12 = -11. An empty text gives 0, but "abc" gives -1, as
// a ratio of 0 would.
constexpr Range ratio{K::FreqRatio, -15, 15, 1};
// Only a true zero, or a denormal as good as zero, is "Center"; -0.001 rounds to "0 L" and keeps
// its side. Without a step the words carry no number, so "Right" and "Left" read as 0, whereas the
// letters in "L 50" and "R 25" set the sign.
constexpr Range pan{K::Pan, -1, 1, 0};
// A step of 1 switches to the words "Left" and "Right", and a number is then read by its sign
// alone: "5" gives 1 and "-3" gives -1. A finer step such as 0.01 keeps the numeric texts.
constexpr Range panSwitch{K::Pan, -1, 1, 1};
// The text is 100% plus the distance from the centre, so -0.125 is "112.5% L". Reading uses the
// distance from 100 whichever way it lies: "75% L" gives -0.25, just as "125% L" does. L wins if
// both letters are present.
constexpr Range stereo{K::StereoPercentPlusOne, -1, 1, 0.125f};
// The value is a position in a list of labels, 15 being "1/4" and 21 "1 Bar". Writing limits
// positions to the list, so 40 is "32 Bar". Bare texts drop "Bar" and what follows but keep the
// blank, giving "1 ". Reading ignores case and blanks, and an unknown label gives 0.
constexpr Range syncRate{K::SyncRate, 0, 30, 1};
// An extra entry at 0 pushes the rates up by one, so "1/4" is 16 here and not 15. With a range
// ending at 28, "32 Bar" would be 31 and is limited to 28.
constexpr Range zeroStart{K::SyncRateZeroStart, 0, 31, 1};
// "Off" sits at 7 and has no unit to drop, so the bare text is the same. A number that names a
// speed gives its position, "3" being 10 and "X 2" being 9, while "5" comes back as 5 itself.
constexpr Range speed{K::SyncSpeed, 0, 11, 1};

// Where a row's value lies outside its range, the expected text shows whether that kind limits it
// or writes it as it is. GenericSigned takes its sign before rounding, so 0.3 is "+0" and only an
// exact zero is "0", while plain Generic writes -0.3 as "0". Inverted lists start at the longest
// rate, putting "1/128 D" at 7 instead of 0. ValueOverOne writes "∞ : 1" at the end of its range.
const ValueToTextCase valueToTextCases[] = {
    {"Percent half", percent, 0.5f, true, "50%"},
    {"Percent negative zero", percent, -0.004f, true, "-0%"},
    {"Percent bipolar quarter", {K::Percent, -1, 1, 0}, -0.25f, true, "-25%"},
    {"Percent bare", percent, 0.5f, false, "50"},
    {"PercentScaled half of 0.99", {K::PercentScaled, 0, 0.99f, 0}, 0.495f, true, "50%"},
    {"PercentScaledBipolar start", {K::PercentScaledBipolar, 0, 1, 0}, 0.0f, true, "-100%"},
    {"PercentScaledBipolar middle", {K::PercentScaledBipolar, 0, 1, 0}, 0.5f, true, "0%"},
    {"PercentScaledBipolar end", {K::PercentScaledBipolar, 0, 1, 0}, 1.0f, true, "100%"},
    {"Degrees quarter", {K::Degrees, -0.5f, 0.5f, 0}, 0.25f, true, u8"90°"},
    {"Degrees start", {K::Degrees, -0.5f, 0.5f, 0}, -0.5f, true, u8"-180°"},
    {"Degrees bare", {K::Degrees, -0.5f, 0.5f, 0}, 0.25f, false, "90"},
    {"Hz quarter", hz, 0.25f, true, "0.25 Hz"},
    {"Hz below ten", hz, 9.999f, true, "10.00 Hz"},
    {"Hz below ten 9 996", hz, 9.996f, true, "10.00 Hz"},
    {"Hz tens", hz, 43.21f, true, "43.2 Hz"},
    {"Hz hundreds", hz, 440.0f, true, "440 Hz"},
    {"Hz that rounds to a thousand is kilohertz", hz, 999.6f, true, "1.00 kHz"},
    {"Hz just under the rounding to a thousand", hz, 999.4f, true, "999 Hz"},
    {"Hz kilo two places", hz, 2500.0f, true, "2.50 kHz"},
    {"Hz kilo 1234", hz, 1234.0f, true, "1.23 kHz"},
    {"Hz kilo one place", hz, 12345.0f, true, "12.3 kHz"},
    {"Hz kilo bare", hz, 12345.0f, false, "12.3"},
    {"Hz kilo bare two places", hz, 2500.0f, false, "2.50"},
    {"Hz denormal is zero", hz, 1e-39f, true, "0.00 Hz"},
    {"Decibel silence", decibel, -60.0f, true, u8"-∞ dB"},
    {"Decibel no negative zero", decibel, -0.04f, true, "0.0 dB"},
    {"Decibel six", decibel, 6.0f, true, "6.0 dB"},
    {"Decibel bare silence", {K::Decibel, -60, 6, 0}, -70.0f, false, u8"-∞"},
    {"Decibel floor of minus 36", {K::Decibel, -36, 36, 0}, -36.0f, true, u8"-∞ dB"},
    {"Decibel floor of minus 96", {K::Decibel, -96, 0, 0}, -80.0f, true, "-80.0 dB"},
    {"DecibelNoSilence negative zero", {K::DecibelNoSilence, -24, 24, 0}, -0.04f, true, "-0.0 dB"},
    {"Time half millisecond", timeRange, 0.0005f, true, "0.50 ms"},
    {"Time 4 2 ms", timeRange, 0.0042f, true, "4.20 ms"},
    {"Time tens of ms", timeRange, 0.015f, true, "15.0 ms"},
    {"Time hundreds of ms", timeRange, 0.25f, true, "250 ms"},
    {"Time that rounds to a thousand ms is seconds", timeRange, 0.999998f, true, "1.00 sec"},
    {"Time just under the rounding to a thousand ms", timeRange, 0.9994f, true, "999 ms"},
    {"TimeInverted that rounds to a thousand ms", {K::TimeInverted, 0.01f, 20, 0}, 0.9996f, true, "1.00 sec"},
    {"Time seconds", timeRange, 2.5f, true, "2.50 sec"},
    {"Time tens of seconds", timeRange, 12.0f, true, "12.0 sec"},
    {"Time 42 s", timeRange, 42.0f, true, "42.0 sec"},
    {"Time bare tens of seconds", timeRange, 12.0f, false, "12.00"},
    {"Time hundreds of seconds", timeRange, 150.0f, true, "150 sec"},
    {"TimeInverted tens of seconds", {K::TimeInverted, 0.01f, 20, 0}, 12.0f, true, "12.00 sec"},
    {"TimeInverted ms", {K::TimeInverted, 0.01f, 20, 0}, 0.25f, true, "250 ms"},
    {"Generic off", onOff, 0.4f, true, "Off"},
    {"Generic on", onOff, 0.6f, true, "On"},
    {"Generic count", {K::Generic, 1, 8, 1}, 3.0f, true, "3"},
    {"Generic whole negative zero", {K::Generic, -5, 5, 1}, -0.3f, true, "0"},
    {"Generic continuous", {K::Generic, -1, 1, 0}, 0.5f, true, "0.50"},
    {"GenericSigned positive", {K::GenericSigned, -12, 12, 1}, 12.0f, true, "+12"},
    {"GenericSigned negative", {K::GenericSigned, -12, 12, 1}, -12.0f, true, "-12"},
    {"GenericSigned zero", {K::GenericSigned, -12, 12, 1}, 0.0f, true, "0"},
    {"GenericSigned plus zero", {K::GenericSigned, -12, 12, 1}, 0.3f, true, "+0"},
    {"GenericSigned minus zero", {K::GenericSigned, -12, 12, 1}, -0.3f, true, "-0"},
    {"GenericSigned continuous", {K::GenericSigned, -48, 48, 0}, 12.5f, true, "+12.50"},
    {"Note middle C", note, 60.0f, true, "C3"},
    {"Note sharp", note, 61.0f, true, u8"C♯3"},
    {"Note lowest", note, 0.0f, true, "C-2"},
    {"Note highest", note, 127.0f, true, "G8"},
    {"Note octave minus 2", {K::NoteNameToMidiNote, 0, 11, 1}, 11.0f, true, "B-2"},
    {"NoteBipolar up", bipolarNote, 61.0f, true, "C3"},
    {"NoteBipolar down", bipolarNote, -61.0f, true, "-C3"},
    {"NoteBipolar lowest note", bipolarNote, 1.0f, true, "C-2"},
    {"NoteBipolar none", bipolarNote, 0.0f, true, "0"},
    {"ScaleDegrees third", degrees28, 2.0f, true, "+3rd"},
    {"ScaleDegrees octave down", degrees28, -7.0f, true, "-Oct"},
    {"ScaleDegrees two octaves", degrees28, 14.0f, true, "+2 Oct"},
    {"ScaleDegrees root", degrees28, 0.0f, true, "Root"},
    {"ScaleDegrees half rounds up", degrees28, 2.5f, true, "+4th"},
    {"ScaleDegrees negative half rounds up", degrees28, -2.5f, true, "-3rd"},
    {"ScaleDegrees 21st", degrees28, 20.0f, true, "+21st"},
    {"ScaleDegrees beyond the table", {K::ScaleDegrees, -40, 40, 1}, 29.0f, true, "+29"},
    {"ScaleDegrees unsigned octave", {K::ScaleDegrees, 0, 7, 1}, 7.0f, true, "Oct"},
    {"ScaleDegrees unsigned third", {K::ScaleDegrees, 0, 7, 1}, 2.0f, true, "3rd"},
    {"FreqRatio unison", ratio, 0.0f, true, "1"},
    {"FreqRatio up", ratio, 7.0f, true, "8"},
    {"FreqRatio up 2", ratio, 2.0f, true, "3"},
    {"FreqRatio down", ratio, -7.0f, true, "1/8"},
    {"FreqRatio down 3", ratio, -3.0f, true, "1/4"},
    {"FreqRatio fractional up", {K::FreqRatio, -7, 7, 0.5f}, 0.5f, true, "1.5"},
    {"FreqRatio fractional down", {K::FreqRatio, -7, 7, 0.5f}, -0.5f, true, "1/1.5"},
    {"LFOShapes square", {K::LFOShapes, 0, 3, 1}, 3.0f, true, "Square"},
    {"LFOShapes triangle", {K::LFOShapes, 0, 3, 1}, 1.0f, true, "Triangle"},
    {"LFOShapes ramp", {K::LFOShapes, 0, 3, 1}, 2.0f, true, "Ramp"},
    {"LFOShapes out of range", {K::LFOShapes, 0, 3, 1}, 7.0f, true, "Sine"},
    {"Pan centre", pan, 0.0f, true, "Center"},
    {"Pan denormal centre", pan, 1e-39f, true, "Center"},
    {"Pan right", pan, 0.5f, true, "50 R"},
    {"Pan left", pan, -0.25f, true, "25 L"},
    {"Pan rounds to zero left", pan, -0.001f, true, "0 L"},
    {"Pan stepped right", {K::Pan, -1, 1, 0.01f}, 0.5f, true, "50 R"},
    {"Pan switch right", panSwitch, 1.0f, true, "Right"},
    {"Pan switch left", panSwitch, -1.0f, true, "Left"},
    {"StereoPercentPlusOne left", stereo, -0.125f, true, "112.5% L"},
    {"StereoPercentPlusOne right", stereo, 0.25f, true, "125% R"},
    {"StereoPercentPlusOne centre", stereo, 0.0f, true, "100%"},
    {"SyncRate quarter", syncRate, 15.0f, true, "1/4"},
    {"SyncRate bar", syncRate, 21.0f, true, "1 Bar"},
    {"SyncRate bar bare", syncRate, 21.0f, false, "1 "},
    {"SyncRate triplet bar", syncRate, 19.0f, true, "1 Bar T"},
    {"SyncRate triplet bar bare", syncRate, 19.0f, false, "1 "},
    {"SyncRate beyond the end", syncRate, 40.0f, true, "32 Bar"},
    {"SyncRate below the start", syncRate, -3.0f, true, "1/128"},
    {"SyncRateInverted bar and a half bare", {K::SyncRateInverted, 0, 30, 1}, 8.0f, false, "1.5 "},
    {"SyncRateWhole bar", {K::SyncRateWhole, 0, 15, 1}, 7.0f, true, "1 Bar"},
    {"SyncRateWholeInverted longest", {K::SyncRateWholeInverted, 0, 15, 1}, 0.0f, true, "32 Bar"},
    {"SyncRateTriplet longest", {K::SyncRateTriplet, 0, 7, 1}, 9.0f, true, "1 Bar T"},
    {"SyncRateTripletInverted longest", {K::SyncRateTripletInverted, 0, 7, 1}, 0.0f, true, "1 Bar T"},
    {"SyncRateDotted shortest", {K::SyncRateDotted, 0, 7, 1}, 0.0f, true, "1/128 D"},
    {"SyncRateDottedInverted shortest", {K::SyncRateDottedInverted, 0, 7, 1}, 7.0f, true, "1/128 D"},
    {"SyncRateZeroStart zero", zeroStart, 0.0f, true, "0"},
    {"SyncRateZeroStart first", zeroStart, 1.0f, true, "1/128"},
    {"SyncRateZeroStart last", zeroStart, 31.0f, true, "32 Bar"},
    {"SyncRateZeroStart beyond", zeroStart, 50.0f, true, "32 Bar"},
    {"SyncRateZeroStartFree zero", {K::SyncRateZeroStartFree, 0, 31, 1}, 0.0f, true, "Free"},
    {"SyncRateBipolar zero", {K::SyncRateBipolar, 0, 56, 1}, 28.0f, true, "0 Bar"},
    {"SyncRateBipolar zero bare", {K::SyncRateBipolar, 0, 56, 1}, 28.0f, false, "0 "},
    {"SyncRateBipolarInverted zero", {K::SyncRateBipolarInverted, 0, 62, 1}, 31.0f, true, "0"},
    {"SyncSpeed off", speed, 7.0f, true, "Off"},
    {"SyncSpeed off bare", speed, 7.0f, false, "Off"},
    {"Wrapped sharp", {K::NoteNameToMidiNoteWrapped, 0, 127, 1}, 61.0f, true, u8"C♯"},
    {"Wrapped C", {K::NoteNameToMidiNoteWrapped, 0, 11, 1}, 0.0f, true, "C"},
    {"VoiceCount mono", {K::VoiceCount, 1, 8, 1}, 1.0f, true, "Mono"},
    {"VoiceCount mono bare", {K::VoiceCount, 1, 8, 1}, 1.0f, false, "1"},
    {"VoiceCount four", {K::VoiceCount, 1, 8, 1}, 4.0f, true, "4"},
    {"ValueOverOne tens", {K::ValueOverOne, 1, 64, 0}, 12.0f, true, "12.0 : 1"},
    {"ValueOverOne units", {K::ValueOverOne, 1, 64, 0}, 2.5f, true, "2.50 : 1"},
    {"ValueOverOne top", {K::ValueOverOne, 1, 64, 0}, 64.0f, true, u8"∞ : 1"},
};

// Results outside the range are mostly limited to it, such as "16" voices giving 8.
// PercentScaledBipolar maps -100 to 100 onto the range, so "-50" is 50 / 200 = 0.25. Labels are
// searched in the kind's own list: "1 Bar D" is unknown to SyncRateInverted and gives 0, its word
// there being "1.5 Bar". In the bipolar list the zero sits at 28 and "-8 Bar" just before it.
// Wrapped notes stay within one octave, so "Cb" is 11 and the octave in "C4" is ignored.
const TextToValueCase textToValueCases[] = {
    {"Percent number", percent, "50", 0.5f},
    {"Percent with sign", percent, "50%", 0.5f},
    {"Percent clamped", percent, "150", 1.0f},
    {"Percent no number", percent, "abc", 0.0f},
    {"PercentScaled limited", {K::PercentScaled, 0, 0.99f, 0}, "120%", 0.99f},
    {"PercentScaledBipolar", {K::PercentScaledBipolar, 0, 1, 0}, "-50", 0.25f},
    {"Degrees", {K::Degrees, -0.5f, 0.5f, 0}, "90", 0.25f},
    {"Hz kilo upper case", hz, "2.5 KHZ", 2500.0f},
    {"Hz kilo short", hz, "2.5k", 2500.0f},
    {"Hz kilo unit", hz, "2.5 kHz", 2500.0f},
    {"Hz plain", hz, "440 Hz", 440.0f},
    {"Hz no number clamps", {K::Hz, 20, 20000, 0}, "abc", 20.0f},
    {"Decibel silence text", decibel, u8"-∞ dB", -60.0f},
    {"Decibel number", decibel, "6.0 dB", 6.0f},
    {"Decibel clamped", decibel, "-100", -60.0f},
    {"DecibelNoSilence", {K::DecibelNoSilence, -24, 24, 0}, "-0.0 dB", 0.0f},
    {"Time bare is ms", timeRange, "250", 0.25f},
    {"Time ms", timeRange, "250 ms", 0.25f},
    {"Time sec", timeRange, "2.50 sec", 2.5f},
    {"Time s", timeRange, "2 s", 2.0f},
    {"TimeInverted ms", {K::TimeInverted, 0.01f, 1, 0}, "250 ms", 0.25f},
    {"TimeInverted sec", {K::TimeInverted, 0.01f, 1, 0}, "1.00 sec", 1.0f},
    {"Generic on", onOff, "on", 1.0f},
    {"Generic off", onOff, "OFF", 0.0f},
    {"Generic none reads on", onOff, "None", 1.0f},
    {"Generic count", {K::Generic, 1, 8, 1}, "3", 3.0f},
    {"Generic count clamped", {K::Generic, 1, 8, 1}, "12", 8.0f},
    {"GenericSigned", {K::GenericSigned, -12, 12, 1}, "+12", 12.0f},
    {"Note lower case", note, "c3", 60.0f},
    {"Note trimmed", note, " C3 ", 60.0f},
    {"Note signed octave", note, "C+3", 60.0f},
    {"Note sharp", note, "C#3", 61.0f},
    {"Note flat", note, "Db3", 61.0f},
    {"Note sharp glyph", note, u8"C♯3", 61.0f},
    {"Note flat glyph", note, u8"D♭3", 61.0f},
    {"Note number is no name", note, "60", 0.0f},
    {"Note two octave digits", note, "C10", 0.0f},
    {"Note out of the range", {K::NoteNameToMidiNote, 24, 96, 1}, "C-2", 24.0f},
    {"Note lowest octave", {K::NoteNameToMidiNote, 0, 11, 1}, "B-2", 11.0f},
    {"NoteBipolar up", bipolarNote, "C3", 61.0f},
    {"NoteBipolar down", bipolarNote, "-C3", -61.0f},
    {"NoteBipolar dashes", bipolarNote, "--C3", -61.0f},
    {"NoteBipolar zero", bipolarNote, "0", 0.0f},
    {"NoteBipolar unreadable", bipolarNote, "x", -109.0f},
    {"ScaleDegrees third", degrees28, "+3rd", 2.0f},
    {"ScaleDegrees fifth down", degrees28, "-5th", -4.0f},
    {"ScaleDegrees octaves", degrees28, "+2 Oct", 14.0f},
    {"ScaleDegrees octave down", degrees28, "-Oct", -7.0f},
    {"ScaleDegrees root", degrees28, "Root", 0.0f},
    {"ScaleDegrees octave", {K::ScaleDegrees, 0, 7, 1}, "Oct", 7.0f},
    {"ScaleDegrees octaves clamped", {K::ScaleDegrees, 0, 7, 1}, "2 Oct", 7.0f},
    {"ScaleDegrees number", {K::ScaleDegrees, -14, 14, 1}, "5", 4.0f},
    {"FreqRatio fraction", ratio, "1/12", -11.0f},
    {"FreqRatio slash", ratio, "/4", -3.0f},
    {"FreqRatio empty", ratio, "", 0.0f},
    {"FreqRatio one", ratio, "1", 0.0f},
    {"FreqRatio one over one", ratio, "1/1", 0.0f},
    {"FreqRatio no number", ratio, "abc", -1.0f},
    {"FreqRatio up", ratio, "8", 7.0f},
    {"LFOShapes square", {K::LFOShapes, 0, 3, 1}, "square", 3.0f},
    {"LFOShapes pulse", {K::LFOShapes, 0, 3, 1}, "Pulse", 3.0f},
    {"LFOShapes saw", {K::LFOShapes, 0, 3, 1}, "saw", 2.0f},
    {"LFOShapes unknown", {K::LFOShapes, 0, 3, 1}, "noise", 0.0f},
    {"Pan centre word", pan, "center", 0.0f},
    {"Pan centre letter", pan, "c", 0.0f},
    {"Pan right", pan, "50 R", 0.5f},
    {"Pan left", pan, "25 L", -0.25f},
    {"Pan number", pan, "-50", -0.5f},
    {"Pan right word continuous", pan, "Right", 0.0f},
    {"Pan letter first continuous", pan, "L 50", -0.5f},
    {"Pan right letter first continuous", pan, "R 25", 0.25f},
    {"Pan left word continuous", pan, "Left", 0.0f},
    {"Pan right word switch", panSwitch, "Right", 1.0f},
    {"Pan left word switch", panSwitch, "Left", -1.0f},
    {"Pan positive number switch", panSwitch, "5", 1.0f},
    {"Pan negative number switch", panSwitch, "-3", -1.0f},
    {"StereoPercentPlusOne left", stereo, "125% L", -0.25f},
    {"StereoPercentPlusOne right", stereo, "150% R", 0.5f},
    {"StereoPercentPlusOne under a hundred", stereo, "75% L", -0.25f},
    {"StereoPercentPlusOne centre", stereo, "100%", 0.0f},
    {"StereoPercentPlusOne both letters", stereo, "150% LR", -0.5f},
    {"SyncRate bar", syncRate, "1 bar", 21.0f},
    {"SyncRate bar no blank", syncRate, "1bar", 21.0f},
    {"SyncRate triplet", syncRate, "1/4t", 13.0f},
    {"SyncRate unknown", syncRate, "sometimes", 0.0f},
    {"SyncRateInverted bar and a half", {K::SyncRateInverted, 0, 30, 1}, "1.5 bar", 8.0f},
    {"SyncRateInverted not its label", {K::SyncRateInverted, 0, 30, 1}, "1 Bar D", 0.0f},
    {"SyncRateWhole", {K::SyncRateWhole, 0, 15, 1}, "1 Bar", 7.0f},
    {"SyncRateWholeInverted", {K::SyncRateWholeInverted, 0, 15, 1}, "32 Bar", 0.0f},
    {"SyncRateTriplet", {K::SyncRateTriplet, 0, 7, 1}, "1/4 T", 5.0f},
    {"SyncRateTripletInverted", {K::SyncRateTripletInverted, 0, 7, 1}, "1/4 T", 2.0f},
    {"SyncRateDotted", {K::SyncRateDotted, 0, 7, 1}, "1/4 D", 5.0f},
    {"SyncRateDottedInverted", {K::SyncRateDottedInverted, 0, 7, 1}, "1 Bar D", 0.0f},
    {"SyncRateZeroStart quarter", {K::SyncRateZeroStart, 0, 28, 1}, "1/4", 16.0f},
    {"SyncRateZeroStart longest", zeroStart, "32 Bar", 31.0f},
    {"SyncRateZeroStart shortest", zeroStart, "1/128", 1.0f},
    {"SyncRateZeroStart zero", zeroStart, "0", 0.0f},
    {"SyncRateZeroStart limited to the range", {K::SyncRateZeroStart, 0, 28, 1}, "32 Bar", 28.0f},
    {"SyncRateZeroStartFree upper case", {K::SyncRateZeroStartFree, 0, 31, 1}, "FREE", 0.0f},
    {"SyncRateZeroStartFree rate", {K::SyncRateZeroStartFree, 0, 31, 1}, "1/4", 16.0f},
    {"SyncRateBipolar negative", {K::SyncRateBipolar, 0, 56, 1}, "-8 Bar", 27.0f},
    {"SyncRateBipolar zero", {K::SyncRateBipolar, 0, 56, 1}, "0 Bar", 28.0f},
    {"SyncRateBipolarInverted zero", {K::SyncRateBipolarInverted, 0, 62, 1}, "0", 31.0f},
    {"SyncRateBipolarInverted longest", {K::SyncRateBipolarInverted, 0, 62, 1}, "32 Bar", 62.0f},
    {"SyncSpeed half", speed, "x1/2", 4.0f},
    {"SyncSpeed three", speed, "3", 10.0f},
    {"SyncSpeed sixteenth", speed, "1/16", 12.0f},
    {"SyncSpeed five", speed, "5", 5.0f},
    {"SyncSpeed number limited", speed, "20", 12.0f},
    {"SyncSpeed upper case x", speed, "X 2", 9.0f},
    {"SyncSpeed freeze", speed, "Freeze", 0.0f},
    {"Wrapped sharp", {K::NoteNameToMidiNoteWrapped, 0, 11, 1}, "C#", 1.0f},
    {"Wrapped flat", {K::NoteNameToMidiNoteWrapped, 0, 11, 1}, "Db", 1.0f},
    {"Wrapped glyph", {K::NoteNameToMidiNoteWrapped, 0, 11, 1}, u8"C♯", 1.0f},
    {"Wrapped C flat", {K::NoteNameToMidiNoteWrapped, 0, 11, 1}, "Cb", 11.0f},
    {"Wrapped with octave", {K::NoteNameToMidiNoteWrapped, 0, 11, 1}, "C4", 0.0f},
    {"VoiceCount mono", {K::VoiceCount, 1, 8, 1}, "Mono", 1.0f},
    {"VoiceCount voices", {K::VoiceCount, 1, 8, 1}, "4 voices", 4.0f},
    {"VoiceCount snapped", {K::VoiceCount, 1, 8, 1}, "16", 8.0f},
    {"ValueOverOne", {K::ValueOverOne, 1, 64, 0}, "12.0 : 1", 12.0f},
    {"ValueOverOne infinity", {K::ValueOverOne, 1, 64, 0}, u8"∞ : 1", 64.0f},
};

class ValueToText : public ::testing::TestWithParam<ValueToTextCase>
{
};

class TextToValue : public ::testing::TestWithParam<TextToValueCase>
{
};
} // namespace

TEST_P(ValueToText, WritesTheText)
{
    const auto& c = GetParam();
    const auto mapping = mappingFor(c.range);
    // Both sides are compared as juce::String. The expected bytes must go through utf8(), because
    // the String constructor for plain char text is meant for ASCII and would not decode "°" or
    // "♯".
    EXPECT_EQ(mapping.valueToText(c.value, c.withUnit), utf8(c.expected));
}

TEST_P(TextToValue, ReadsTheValue)
{
    const auto& c = GetParam();
    const auto mapping = mappingFor(c.range);
    // Compares within a few float steps, since readings such as 120% of a scaled range or 2.5 kHz
    // pass through divisions and multiplications.
    EXPECT_FLOAT_EQ(mapping.textToValue(utf8(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Converters, ValueToText, ::testing::ValuesIn(valueToTextCases),
                         tessaly::test::NameFromLabel());
INSTANTIATE_TEST_SUITE_P(Converters, TextToValue, ::testing::ValuesIn(textToValueCases),
                         tessaly::test::NameFromLabel());

// Such input must come back as NaN so that a caller can tell it from a real value. Limiting an
// infinity to the range would turn "inf" into a valid maximum. This differs from a text with no
// number at all, like "abc", which gives an ordinary value.
TEST(Converters, NumbersThatAreNotFiniteReadAsNoNumber)
{
    // Kinds that read a number from the text. Kinds that only look up a label or a note name are
    // left out, as "nan" is just an unknown word to them.
    const Range numericKinds[] = {
        percent,
        {K::PercentScaled, 0, 1, 0},
        {K::PercentScaledBipolar, 0, 1, 0},
        {K::Degrees, -0.5f, 0.5f, 0},
        hz,
        decibel,
        {K::DecibelNoSilence, -24, 24, 0},
        timeRange,
        {K::TimeInverted, 0.01f, 1, 0},
        {K::Generic, 1, 8, 1},
        onOff,
        {K::GenericSigned, -12, 12, 1},
        degrees28,
        ratio,
        pan,
        speed,
        {K::ValueOverOne, 1, 64, 0},
    };
    for (const auto& range : numericKinds)
        for (const char* text : {"nan", "inf", "-inf", "1e999"})
            EXPECT_TRUE(std::isnan(mappingFor(range).textToValue(text)))
                << QXVConverterNames::kindText(range.kind) << " \"" << text << "\"";

    // Texts with their letter read the number after it.
    EXPECT_TRUE(std::isnan(mappingFor(stereo).textToValue("inf% R")));
}

TEST(Converters, DecibelSilenceFloorFollowsLowStarts)
{
    // The floor is a whole number: a start of -36.5 gives -36 and -96.5 gives -96, so a value
    // slightly above the start already counts as silent. A start as high as -20 is not used, and
    // the floor falls back to -60, which lies below the range.
    const struct
    {
        float start;
        float floor;
    } cases[] = {{-60.0f, -60.0f}, {-48.0f, -48.0f}, {-36.5f, -36.0f}, {-96.5f, -96.0f}, {-20.0f, -60.0f}};
    for (const auto& c : cases)
    {
        // The converter is built directly because its floor is computed from the range at
        // construction and the mapping offers only the resulting texts.
        const QXVTextToValue_Decibel converter(juce::NormalisableRange<double>(c.start, 12.0, 0.0, 1.0));
        EXPECT_EQ(converter.silenceFloor, c.floor) << c.start;
    }
}

TEST(Converters, GenericIsOnOffOnlyForZeroToOneInSteps)
{
    // Each false row breaks a single condition of the on/off case: no step, an end other than 1,
    // or a start other than 0. The 1 to 8 row is an ordinary count.
    const struct
    {
        double start, end, interval;
        bool isOnOff;
    } cases[] = {{0, 1, 1, true}, {0, 1, 0, false}, {0, 2, 1, false}, {1, 8, 1, false}, {-1, 1, 1, false}};
    for (const auto& c : cases)
    {
        const QXVTextToValue_Generic converter(juce::NormalisableRange<double>(c.start, c.end, c.interval));
        EXPECT_EQ(converter.isOnOff, c.isOnOff) << c.start << ".." << c.end << " step " << c.interval;
    }
}

TEST(Converters, CopiesOwnTheirConverters)
{
    // Declared outside the block so that it outlives its source. It starts out empty, so the test
    // exercises copy assignment and not the copy constructor.
    QXVParameterRange copy;
    {
        const auto source = mappingOf(K::Decibel, -48.0f, 12.0f);
        // The source is destroyed at the end of this block. A copy that merely pointed at the
        // source's converter would use freed memory in the calls below.
        copy = source;
    }
    // The copy's converter kept the floor its source computed.
    EXPECT_EQ(copy.valueToText(-48.0f, true), utf8(u8"-∞ dB"));
    // Reading is checked as well as writing, as both directions depend on the converter having
    // survived.
    EXPECT_FLOAT_EQ(copy.textToValue("3"), 3.0f);
}
