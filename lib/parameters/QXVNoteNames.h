#pragma once

#include <juce_core/juce_core.h>

// Note names with an octave: a letter A to G, an optional "#" or "B" (flat;
// a typed "b" is upper-cased), one octave digit with an optional sign; middle
// C (note 60) is "C3". Message thread only (the match uses std::regex).

// Trims and upper-cases the text; when it is a note name, stores its note
// (pitch class + 1 for "#", - 1 for "B", + 12 x octave + 24) and returns
// whether it lies in lowest..highest. False for any other text.
bool noteNameToMidiNoteInRange(juce::String text, int lowest, int highest);

// The note a name reads as, 0 for a text that is no note name.
int noteNameToMidiNote(juce::String text);

// The pitch class (0 = C .. 11) of a note name without octave ("C", "F#",
// "EB" after upper-casing), -1 for any other text.
int noteNameToPitchClass(juce::String text);

// The musical accidental glyphs as plain text: "♯" "#", "♭" "b", the double
// sharp "##" and the double flat "bb". Hosts and typed text use the plain forms.
juce::String replaceAccidentalGlyphs(const juce::String& text);

// The framework's name of a MIDI note with sharps and octave (middle C "C3"),
// every "#" shown as the sharp glyph; empty outside 0..127.
juce::String midiNoteNameWithGlyphs(int note, bool withOctave = true);

// The sharp name of a note with its octave, floor(note / 12) - 2 (60 "C3",
// -1 "B-3"), for notes from -120 upwards; below that the name part is empty.
// Agrees with midiNoteNameWithGlyphs on 0..127.
void midiNoteToNoteName(juce::String& out, int note);
