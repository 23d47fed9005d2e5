/*
 * Builds the parameter table of the synth node's oscillators at compile time and hands it out as
 * one block. A row holds its short name, its display name and one or more value ranges, but no
 * index: its place in the array is what ties it to a parameter. The order of the rows is therefore
 * part of the contract with whatever addresses parameters by number. The row builders come from
 * QXVParameterRowBuilders, a local helper covers the random amounts, and block() joins the array
 * to its first index and row count. Nothing here changes at run time.
 */
#include "QXVSynthOscillatorRows.h"

#include "parameters/QXVParameterRowBuilders.h"

namespace QXVSynthOscillatorRows
{
namespace
{
using K = QXVConverterKind;

using namespace QXVParameterRowBuilders;

// A random amount: its short name is the whole display name.
constexpr QXVParameterRow random(const char* displayName)
{
    // Runs from 0 to 1 without steps or skew and starts at 0, so a fresh patch has no randomness.
    // Passing the same text twice gives a short name such as "Granular Pan Random", which stays
    // distinct from the "Pan" of the row before it. In the table each random row directly follows
    // the row it is named after, and the pair has to move together. The function must stay
    // constexpr, because the initialiser of the constexpr row array calls it.
    return row(displayName, displayName, range(K::Percent, 0, 1, 0, 1, 0));
}

// The float constants below are single-precision values, widened where a
// range is double (0.025f is 0.02500000037252903).
constexpr QXVParameterRow rows[numRows] = {
    // Granular oscillator, 183..216.
    row("Octave", "Granular Octave", range(K::GenericSigned, -4, 4, 1, 1, 0)),
    row("Semitone", "Granular Semitone", range(K::GenericSigned, -12, 12, 1, 1, 0)),
    row("Free Note", "Granular Free Note", range(K::NoteNameToMidiNote, 24, 96, 1, 1, 60)),
    row("Ratio Tuning", "Granular Ratio Tuning", range(K::FreqRatio, -15, 15, 1, 0.5f, 0)),
    row("Scale Offset", "Granular Scale Offset", range(K::ScaleDegrees, 0, 7, 1, 1, 0)),
    row("Start", "Granular Start", range(K::Percent, 0, 1, 0, 1, 0)),
    row("End", "Granular End", range(K::Percent, 0, 1, 0, 1, 1)),
    row("Loop Start", "Granular Loop Start", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Layers", "Granular Layers", range(K::Generic, 1, 8, 1, 1, 1)),
    row("Level", "Granular Level", range(K::Decibel, -48, 12, 0, 1, 0)),
    random("Granular Level Random"),
    choice("Rate", "Granular Rate", 1, range(K::TimeInverted, 0.025f, 1, 0, 2.16f, 0.125f),
           range(K::SyncRateInverted, 7, 27, 1, 1.159425f, 21), range(K::GenericSigned, -48, 48, 0, 1, 0)),
    random("Granular Rate Random"),
    row("Size", "Granular Size", range(K::Percent, 0.05f, 8, 0, 0.5f, 2)),
    random("Granular Size Random"),
    row("Pitch", "Granular Pitch", range(K::GenericSigned, -48, 48, 0, 1, 0)),
    random("Granular Pitch Random"),
    row("Fine", "Granular Fine", range(K::GenericSigned, -100, 100, 1, 1, 0)),
    random("Granular Fine Random"),
    row("Pan", "Granular Pan", range(K::Pan, -1, 1, 0, 1, 0)),
    random("Granular Pan Random"),
    choice("Offset", "Granular Offset", 0, range(K::Time, -1, 1, 0, 0.333333f, 0, true),
           range(K::SyncRateBipolarInverted, 9, 53, 1, 1, 31, true)),
    random("Granular Offset Random"),
    choice("Speed", "Granular Speed", 0, range(K::Percent, 0, 2, 0, 1, 1),
           range(K::SyncSpeed, 0, 11, 1, 1, 7)),
    row("Position", "Granular Position", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Layer Span", "Granular Layer Span", range(K::Percent, -1, 1, 0, 1, 0)),
    random("Granular Layer Span Random"),
    row("Spray", "Granular Spray", range(K::Percent, 0, 1, 0, 0.5f, 0)),
    row("Shape", "Granular Shape", range(K::Percent, -1, 1, 0, 1, 0)),
    random("Granular Shape Random"),
    row("Skew", "Granular Skew", range(K::PercentScaled, 0.01f, 0.99f, 0, 1, 0.5f)),
    random("Granular Skew Random"),
    row("FM/AM Amount", "Granular FM/AM Amount", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Cutoff", "Granular Cutoff", range(K::Hz, 20, 20000, 0, 3, 20)),

    // Wavetable oscillator A, 217..235.
    row("Voices", "Osc A Unison Voices", range(K::Generic, 1, 16, 1, 1, 1)),
    row("Octave", "Osc A Octave", range(K::GenericSigned, -4, 4, 1, 1, 0)),
    row("Semitone", "Osc A Semitone", range(K::GenericSigned, -12, 12, 1, 1, 0)),
    row("Free Note", "Osc A Free Note", range(K::NoteNameToMidiNote, 24, 96, 1, 1, 60)),
    row("Ratio Tuning", "Osc A Ratio Tuning", range(K::FreqRatio, -15, 15, 1, 0.5f, 0)),
    row("Scale Offset", "Osc A Scale Offset", range(K::ScaleDegrees, 0, 7, 1, 1, 0)),
    row("Start Phase", "Osc A Start Phase", range(K::Degrees, 0, 1, 0, 1, 0.5f)),
    row("Random Phase", "Osc A Random Phase", range(K::Percent, 0, 1, 0, 1, 1)),
    row("Fade", "Osc A Fade", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Level", "Osc A Level", range(K::Decibel, -48, 12, 0, 1, 0)),
    row("Pan", "Osc A Pan", range(K::Pan, -1, 1, 0, 1, 0)),
    row("Pitch", "Osc A Pitch", range(K::GenericSigned, -48, 48, 0, 1, 0)),
    row("Fine", "Osc A Fine", range(K::GenericSigned, -100, 100, 1, 1, 0)),
    row("Position", "Osc A Position", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Wave", "Osc A Wave", range(K::Percent, -1, 1, 0, 1, 0)),
    row("Warp", "Osc A Warp", range(K::Percent, -1, 1, 0, 1, 0)),
    row("FM/AM Amount", "Osc A FM/AM Amount", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Detune", "Osc A Unison Detune", range(K::Percent, 0, 1, 0, 0.5f, 0.25f)),
    row("Width", "Osc A Unison Width", range(K::Percent, 0, 1, 0, 1, 1)),

    // Wavetable oscillator B, 236..254.
    row("Voices", "Osc B Unison Voices", range(K::Generic, 1, 16, 1, 1, 1)),
    row("Octave", "Osc B Octave", range(K::GenericSigned, -4, 4, 1, 1, 0)),
    row("Semitone", "Osc B Semitone", range(K::GenericSigned, -12, 12, 1, 1, 0)),
    row("Free Note", "Osc B Free Note", range(K::NoteNameToMidiNote, 24, 96, 1, 1, 60)),
    row("Ratio Tuning", "Osc B Ratio Tuning", range(K::FreqRatio, -15, 15, 1, 0.5f, 0)),
    row("Scale Offset", "Osc B Scale Offset", range(K::ScaleDegrees, 0, 7, 1, 1, 0)),
    row("Start Phase", "Osc B Start Phase", range(K::Degrees, 0, 1, 0, 1, 0.5f)),
    row("Random Phase", "Osc B Random Phase", range(K::Percent, 0, 1, 0, 1, 1)),
    row("Fade", "Osc B Fade", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Level", "Osc B Level", range(K::Decibel, -48, 12, 0, 1, 0)),
    row("Pan", "Osc B Pan", range(K::Pan, -1, 1, 0, 1, 0)),
    row("Pitch", "Osc B Pitch", range(K::GenericSigned, -48, 48, 0, 1, 0)),
    row("Fine", "Osc B Fine", range(K::GenericSigned, -100, 100, 1, 1, 0)),
    row("Position", "Osc B Position", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Wave", "Osc B Wave", range(K::Percent, -1, 1, 0, 1, 0)),
    row("Warp", "Osc B Warp", range(K::Percent, -1, 1, 0, 1, 0)),
    row("FM/AM Amount", "Osc B FM/AM Amount", range(K::Percent, 0, 1, 0, 1, 0)),
    row("Detune", "Osc B Unison Detune", range(K::Percent, 0, 1, 0, 0.5f, 0.25f)),
    row("Width", "Osc B Unison Width", range(K::Percent, 0, 1, 0, 1, 1)),

    // Smart oscillator, 255..256 (its further rows follow from 257).
    row("Partials", "Sub Partials", range(K::Generic, 1, 8, 1, 1, 4)),
    row("Octave", "Sub Octave", range(K::GenericSigned, -4, 4, 1, 1, 0)),
};
} // namespace

// Inserting, removing or swapping a row above shifts the meaning of the indexes after it, with no
// error to show for it if the count still fits. A row too many does not compile; a row too few can
// leave an empty one at the end. Oscillators A and B list the same 19 rows in the same order, so a
// B index is the A index plus 19: Level is 217 + 9 = 226 for A and 236 + 9 = 245 for B. A change
// to one oscillator's rows belongs in the other's too.
const QXVParameterRowBlock& block()
{
    // Static, so the returned reference outlives the call, and constexpr, so the block exists
    // before any code runs: other static initialisers may ask for it without an order problem.
    // numRows sizes the array and is also the count stored here, which keeps the two equal.
    static constexpr QXVParameterRowBlock rowBlock{firstIndex, rows, numRows};
    // Parameter p is found at local place p - firstIndex: 255 - 183 = 72 is Sub Partials and 256 -
    // 183 = 73 is Sub Octave, the last row. The next index, 183 + 74 = 257, is firstIndex of
    // QXVSynthVoiceRows, so growing this table means moving that one as well.
    return rowBlock;
}
} // namespace QXVSynthOscillatorRows
