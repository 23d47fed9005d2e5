/*
 * Pins the exact strings and numbers that the shared text helpers give, called directly and
 * without a parameter table. The first half covers number, decibel, frequency, time and sync-rate
 * texts; the second covers note names in both directions. Writing uses accidental glyphs while
 * parsing is tested on ASCII accidentals, so the round trip passes through
 * replaceAccidentalGlyphs.
 */
#include "ParameterTestSupport.h"

#include "parameters/QXVNoteNames.h"
#include "parameters/QXVTextFormatting.h"

#include <gtest/gtest.h>

using tessaly::test::utf8;

TEST(TextFormatting, Numbers)
{
    const struct
    {
        double value;
        // Zero places doesn't mean rounding to a whole number: 112.5 stays "112.5" and 1234567
        // falls back to six significant digits, "1.23457e+06".
        int places;
        const char* expected;
    } cases[] = {
        {5.0, 2, "5.00"}, {632.46, 1, "632.5"},          {100.0, 0, "100"},   {112.5, 0, "112.5"},
        {-0.0, 0, "-0"},  {1234567.0, 0, "1.23457e+06"}, {0.125, 0, "0.125"}, {-2.5, 1, "-2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.places), c.expected) << c.value << " with " << c.places;
}

TEST(TextFormatting, SharedFormatters)
{
    // The floor comes first and the value second: -70 lies under the floor of -60 and reads as
    // minus infinity, while -80 in the next line is above -96 and is written out.
    EXPECT_EQ(formatDecibelText(-60.0f, -70.0f, false), utf8(u8"-∞"));
    EXPECT_EQ(formatDecibelText(-96.0f, -80.0f, true), "-80.0 dB");
    // The magnitude picks unit and digits, and the sign is kept.
    EXPECT_EQ(formatFrequencyText(-12345.0f, true), "-12.3 kHz");
    EXPECT_EQ(formatFrequencyText(-5.0f, false), "-5.00");
    EXPECT_EQ(formatTimeText(-0.25f, true), "-250 ms");
    EXPECT_EQ(formatTimeText(150.0f, false), "150.00");
    EXPECT_EQ(formatInvertedTimeText(150.0f, true), "150.00 sec");
    EXPECT_EQ(formatSyncRateText(0.0f, true), "0");
    EXPECT_EQ(formatSyncRateText(-3.0f, true), "1/128");
    // Without its unit the text loses "bar" but keeps the space before it, just as cutBeforeBar
    // does below.
    EXPECT_EQ(formatSyncRateText(23.0f, false), "1 ");
    EXPECT_EQ(formatSyncRateText(29.4f, false), "12 ");
    EXPECT_EQ(formatBipolarSyncRateText(60.0f, true), "1/128");
    EXPECT_EQ(formatBipolarSyncRateText(0.0f, false), "-1/128");
    // The input sits one above the MIDI note, since 0 has a text of its own: 62 names note 61.
    EXPECT_EQ(formatBipolarNoteText(62.0f), utf8(u8"C♯3"));
    EXPECT_EQ(formatBipolarNoteText(-200.0f), "-");
    EXPECT_EQ(formatBipolarNoteText(0.4f), "0");
    EXPECT_EQ(cutBeforeBar("16 bar"), "16 ");
    EXPECT_EQ(cutBeforeBar("1/4 T"), "1/4 T");
}

TEST(NoteNames, ParseWithOctave)
{
    const struct
    {
        const char* text;
        // Octaves start at -2, so a note is (octave + 2) x 12 + pitch class: C3 is 5 x 12 = 60.
        // C-2 is a real note 0, so a result of 0 can't tell it from a failed parse.
        int note; // 0 when the text is no note name
        // Both bounds count: C4, note 72, is inside.
        bool inC3ToC4;
    } cases[] = {
        {"C3", 60, true},  {" c3 ", 60, true}, {"C+3", 60, true},  {"C#3", 61, true}, {"Db3", 61, true},
        {"B3", 71, true},  {"C4", 72, true},   {"Cb3", 59, false}, {"C-2", 0, false}, {"G8", 127, false},
        {"C10", 0, false}, {"H3", 0, false},   {"C#", 0, false},   {"", 0, false},    {"C3x", 0, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(noteNameToMidiNote(c.text), c.note) << c.text;
        EXPECT_EQ(noteNameToMidiNoteInRange(c.text, 60, 72), c.inC3ToC4) << c.text;
    }
}

TEST(NoteNames, PitchClassesAndAccidentals)
{
    // Here failure is -1, because 0 is C. A name with an octave is refused, and Cb wraps round to
    // 11.
    EXPECT_EQ(noteNameToPitchClass("C"), 0);
    EXPECT_EQ(noteNameToPitchClass("f#"), 6);
    EXPECT_EQ(noteNameToPitchClass("Cb"), 11);
    EXPECT_EQ(noteNameToPitchClass("C4"), -1);
    EXPECT_EQ(noteNameToPitchClass(""), -1);
    EXPECT_EQ(replaceAccidentalGlyphs(utf8(u8"C♯ D♭ E𝄪 G𝄫")), "C# Db E## Gbb");
    EXPECT_EQ(midiNoteNameWithGlyphs(61), utf8(u8"C♯3"));
    EXPECT_EQ(midiNoteNameWithGlyphs(61, false), utf8(u8"C♯"));
    EXPECT_EQ(midiNoteNameWithGlyphs(128), "");
    EXPECT_EQ(midiNoteNameWithGlyphs(-1), "");
}

TEST(NoteNames, MidiNoteToNoteNameCoversNotesBelowZero)
{
    // The octave is rounded down, not towards zero: -1 / 12 goes to -1, less 2 is octave -3, hence
    // "B-3".
    const struct
    {
        int note;
        const char* name;
    } cases[] = {{61, u8"C♯3"}, {0, "C-2"},   {13, u8"C♯-1"}, {127, "G8"}, {-1, "B-3"},
                 {-13, "B-4"},  {-12, "C-3"}, {-120, "C-12"}, {60, "C3"},  {11, "B-2"}};
    for (const auto& c : cases)
    {
        // Filled beforehand to show that the old content is replaced, not appended to.
        juce::String name = "stale";
        midiNoteToNoteName(name, c.note);
        EXPECT_EQ(name, utf8(c.name)) << c.note;
    }
    for (int note = 0; note <= 127; ++note)
    {
        juce::String name;
        midiNoteToNoteName(name, note);
        EXPECT_EQ(name, midiNoteNameWithGlyphs(note)) << note;
        // The parser must give back the very note that was named.
        EXPECT_EQ(noteNameToMidiNote(replaceAccidentalGlyphs(name)), note) << note;
    }
    // Flats need their own check: 61 is written as C♯3, so the loop never meets D♭3.
    EXPECT_EQ(noteNameToMidiNote(replaceAccidentalGlyphs(utf8(u8"D♭3"))), 61);
    // Below the lowest named note only the octave is written.
    juce::String name;
    // -121 / 12 rounds down to -11, less 2 is -13.
    midiNoteToNoteName(name, -121);
    EXPECT_EQ(name, "-13");
}
