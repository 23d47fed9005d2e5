/*
 * Builds two compile-time parameter tables: the synth voice's rows that follow the oscillator
 * table, and a short one for the two output gains. Two local helpers, percent() and cutoff(), fix
 * the arguments that repeat, and a macro writes the rows of a voice filter once for both filters.
 * As rows carry no index, order alone decides which parameter a row describes. The gains need
 * their own array and block because their indexes do not continue those of the voice rows.
 */
#include "QXVSynthVoiceRows.h"

#include "parameters/QXVParameterRowBuilders.h"

namespace QXVSynthVoiceRows
{
namespace
{
using K = QXVConverterKind;

using namespace QXVParameterRowBuilders;

// Takes the default before the skew, whereas range() takes the skew before the default. All are
// plain numbers, so arguments swapped by mistake still compile: percent(0, 1, 0.25f, 0.5f) means
// default 0.25 and skew 0.5. Left out, the skew is 1, a straight line.
constexpr QXVMappingRow percent(float start, float end, float defaultValue, float skew = 1)
{
    // The 0 means no steps. The control position is the proportion of the range raised to the
    // skew, so the sampler's detune default 0.25 with skew 0.5 sits at the middle (0.25 ^ 0.5 =
    // 0.5), as does its speed default 1 in 0..4 (proportion 1/4).
    return range(K::Percent, start, end, 0, skew, defaultValue);
}

// A cutoff on the three-decade frequency curve (20 Hz at 0, 20 kHz at 1).
constexpr QXVMappingRow cutoff(float defaultValue)
{
    // The limits and the 3 belong together, as 20 x 10^3 = 20000; change them as a set. The
    // default is given in hertz, not as a position.
    return range(K::Hz, 20, 20000, 0, 3, defaultValue);
}

// The five rows of one voice filter; they differ only in their names.
#define QXV_VOICE_FILTER_ROWS(number)                                                                        \
    row("Mix", "Filter " number " Mix", percent(0, 1, 1)),                                                   \
        choice("Cutoff", "Filter " number " Cutoff", 0, cutoff(2500),                                        \
               range(K::GenericSigned, -96, 96, 0, 1, 0)),                                                   \
        choice("Resonance", "Filter " number " Resonance", 0, percent(0, 1, 0.25f), percent(-1, 1, 0.25f)),  \
        row("Spread", "Filter " number " Spread", percent(-1, 1, 0)),                                        \
        choice("Morph", "Filter " number " Morph", 0, percent(0, 1, 0), percent(-1, 1, 0))

// Float constants are single-precision values, widened where a range is
// double (the glide's skew 0.2f is 0.20000000298023224).
constexpr QXVParameterRow rows[numRows] = {
    // Smart sub-oscillator, 257..272.
    row("Semitone", "Sub Semitone", range(K::GenericSigned, -12, 12, 1, 1, 0)),
    row("Free Note", "Sub Free Note", range(K::NoteNameToMidiNote, 24, 96, 1, 1, 60)),
    row("Ratio Tuning", "Sub Ratio Tuning", range(K::FreqRatio, -15, 15, 1, 0.5f, 0)),
    row("Scale Offset", "Sub Scale Offset", range(K::ScaleDegrees, 0, 7, 1, 1, 0)),
    row("Start Phase", "Sub Start Phase", range(K::Degrees, 0, 1, 0, 1, 0.5f)),
    row("Level", "Sub Level", range(K::Decibel, -48, 12, 0, 1, 0)),
    row("Pitch", "Sub Pitch", range(K::GenericSigned, -48, 48, 0, 1, 0)),
    row("Fine", "Sub Fine", range(K::GenericSigned, -100, 100, 1, 1, 0)),
    row("Width", "Sub Width", percent(-1, 1, 0)),
    row("Spectra", "Sub Spectra", percent(-1, 1, 0)),
    row("Detune", "Sub Detune", percent(0, 1, 0)),
    row("Mod", "Sub Mod", percent(0, 1, 0)),
    row("Knock", "Sub Knock", percent(0, 1, 0)),
    row("Decay", "Sub Decay", percent(0, 1, 0.5f)),
    row("Drive", "Sub Drive", percent(0, 1, 0)),
    row("FM/AM Amount", "Sub FM/AM Amount", percent(0, 1, 0)),

    // Sampler tuning and region, 273..283.
    row("Octave", "Sampler Octave", range(K::GenericSigned, -4, 4, 1, 1, 0)),
    row("Semitone", "Sampler Semitone", range(K::GenericSigned, -12, 12, 1, 1, 0)),
    row("Free Note", "Sampler Free Note", range(K::NoteNameToMidiNote, 24, 96, 1, 1, 60)),
    row("Ratio Tuning", "Sampler Ratio Tuning", range(K::FreqRatio, -15, 15, 1, 0.5f, 0)),
    row("Scale Offset", "Sampler Scale Offset", range(K::ScaleDegrees, 0, 7, 1, 1, 0)),
    row("Start", "Sampler Start", percent(0, 1, 0)),
    row("End", "Sampler End", percent(0, 1, 1)),
    row("Loop Start", "Sampler Loop Start", percent(0, 1, 0)),
    row("Random Start", "Sampler Random Start", percent(0, 1, 0)),
    row("Fade In", "Sampler Fade In", percent(0, 1, 0)),
    row("Fade Out", "Sampler Fade Out", percent(0, 1, 0)),

    // Sampler voice, 284..294.
    row("Crossfade", "Sampler Crossfade", percent(0, 1, 0)),
    row("Voices", "Sampler Unison Voices", range(K::Generic, 1, 16, 1, 1, 1)),
    row("Level", "Sampler Level", range(K::Decibel, -48, 12, 0, 1, 0)),
    row("Pan", "Sampler Pan", range(K::Pan, -1, 1, 0, 1, 0)),
    row("Pitch", "Sampler Pitch", range(K::GenericSigned, -48, 48, 0, 1, 0)),
    row("Fine", "Sampler Fine", range(K::GenericSigned, -100, 100, 1, 1, 0)),
    row("FM/AM Amount", "Sampler FM/AM Amount", percent(0, 1, 0)),
    row("Detune", "Sampler Unison Detune", percent(0, 1, 0.25f, 0.5f)),
    row("Width", "Sampler Unison Width", percent(0, 1, 1)),
    row("Cutoff", "Sampler Cutoff", cutoff(20)),
    // The skew ln 0.5 / ln(7/11) puts step 7 ("Off") at the middle.
    choice("Speed", "Sampler Speed", 0, percent(0, 4, 1, 0.5f), range(K::SyncSpeed, 0, 11, 1, 1.533562f, 7)),

    // Global pitch and glide, 295 and 296.
    row("Pitch", "Global Pitch", range(K::GenericSigned, -48, 48, 0, 1, 0)),
    row("Glide", "Global Glide", range(K::Time, 0, 5, 0, 0.2f, 0)),

    // Voice filters 1 (297..301) and 2 (302..306).
    QXV_VOICE_FILTER_ROWS("1"),
    QXV_VOICE_FILTER_ROWS("2"),
};

#undef QXV_VOICE_FILTER_ROWS

// Both rows have the short name "Output Gain", so only the display name or the index tells them
// apart.
constexpr QXVParameterRow gainRows[numGainRows] = {
    // The output stage's gain after the rack (silence at -60 dB), and the
    // voices' gain before it (silence at -48 dB).
    row("Output Gain", "Global Output Gain", range(K::Decibel, -60, 24, 0, 1, 0)),
    row("Output Gain", "Engine Output Gain", range(K::Decibel, -48, 12, 0, 1, 0)),
};
} // namespace

// The filter macro joins its argument to the neighbouring string literals, so it needs "1", not 1.
// It yields five rows per use, which puts a filter 2 row five above its filter 1 twin: the cutoffs
// are 298 and 303.
const QXVParameterRowBlock& block()
{
    static constexpr QXVParameterRowBlock rowBlock{firstIndex, rows, numRows};
    return rowBlock;
}

const QXVParameterRowBlock& gainBlock()
{
    // Starts at 1207, so local row 0 is the global gain and row 1, index 1208, the engine gain. It
    // lives as long as the program, like the voice block.
    static constexpr QXVParameterRowBlock rowBlock{firstGainIndex, gainRows, numGainRows};
    return rowBlock;
}
} // namespace QXVSynthVoiceRows
