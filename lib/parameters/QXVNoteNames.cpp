/*
 * Converts between typed note names and note numbers. Names are trimmed, upper-cased and matched
 * whole against a pattern, then summed from letter, accidental and octave. Numbers are named
 * through JUCE or through the list of sharp names.
 */
#include "QXVNoteNames.h"

#include "constants/QXVGlyphs.h"
#include "constants/QXVNotePatterns.h"
#include "constants/QXVOptionLists.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <regex>
#include <string>

namespace
{
int letterPitchClass(char letter) noexcept
{
    switch (letter)
    {
    case 'C':
        return 0;
    case 'D':
        return 2;
    case 'E':
        return 4;
    case 'F':
        return 5;
    case 'G':
        return 7;
    case 'A':
        return 9;
    case 'B':
        return 11;
    default:
        return 0;
    }
}

int accidentalOffset(const std::ssub_match& accidental) noexcept
{
    if (!accidental.matched)
        return 0;
    return accidental.str() == "#" ? 1 : -1;
}

// The note of a name with octave, or false when the text is none.
bool parseWithOctave(const juce::String& text, int& note)
{
    const auto subject = text.trim().toUpperCase().toStdString();
    std::smatch match;
    if (!std::regex_match(subject, match, QXVNotePatterns::noteNameWithOctavePattern()))
        return false;
    const int octave = std::stoi(match[3].str());
    // "F#3" gives 5 + 1 + 36 + 24 = 66. The sum is not limited to 0..127: "CB-2" gives -1 and "B9"
    // gives 143.
    note = letterPitchClass(match[1].str()[0]) + accidentalOffset(match[2]) + 12 * octave + 24;
    return true;
}
} // namespace

bool noteNameToMidiNoteInRange(juce::String text, int lowest, int highest)
{
    int note = 0;
    return parseWithOctave(text, note) && lowest <= note && note <= highest;
}

int noteNameToMidiNote(juce::String text)
{
    int note = 0;
    // "C-2" also reads as 0, so a caller that must tell it from a failed text needs
    // noteNameToMidiNoteInRange.
    return parseWithOctave(text, note) ? note : 0;
}

int noteNameToPitchClass(juce::String text)
{
    const auto subject = text.trim().toUpperCase().toStdString();
    std::smatch match;
    if (!std::regex_match(subject, match, QXVNotePatterns::noteNamePattern()))
        return -1;
    // The added 12 keeps the sum from going negative before the remainder: "CB" gives 0 - 1 + 12 =
    // 11, while "B#" reaches 24 and wraps to 0.
    return (letterPitchClass(match[1].str()[0]) + accidentalOffset(match[2]) + 12) % 12;
}

juce::String replaceAccidentalGlyphs(const juce::String& text)
{
    using namespace QXVGlyphs;
    return text.replace(doubleSharp(), "##")
        .replace(doubleFlat(), "bb")
        .replace(sharp(), "#")
        .replace(flat(), "b");
}

juce::String midiNoteNameWithGlyphs(int note, bool withOctave)
{
    if (note < 0 || note > 127)
        return {};
    return juce::MidiMessage::getMidiNoteName(note, true, withOctave, 3).replace("#", QXVGlyphs::sharp());
}

void midiNoteToNoteName(juce::String& out, int note)
{
    // Ten octaves up keep the pitch class and avoid a negative remainder: -1 becomes 119, and 119
    // % 12 is 11, a B.
    const int nameIndex = note < 0 ? note + 120 : note;
    const auto& names = QXVOptionLists::noteNamesSharp();
    out = nameIndex >= 0 ? names[nameIndex % 12] : juce::String();
    // Floor division, so -1 lies in octave -3 with the B below C-2.
    const int octave = (note >= 0 ? note / 12 : -((-note + 11) / 12)) - 2;
    out << octave;
}
