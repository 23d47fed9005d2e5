#include "QXVModulatorRows.h"

#include "parameters/QXVParameterRowBuilders.h"

namespace QXVModulatorRows
{
namespace
{
using K = QXVConverterKind;

using namespace QXVParameterRowBuilders;

constexpr QXVMappingRow percent(float start, float end, float defaultValue, bool symmetricSkew = false)
{
    return range(K::Percent, start, end, 0, 1, defaultValue, symmetricSkew);
}

// Envelope times: seconds on a quartic curve up to 32 s, or a tempo-synced
// length counted from "0" (no time) through "8 Bar".
constexpr QXVMappingRow envelopeTime(float seconds)
{
    return range(K::Time, 0, 32, 0, 0.25f, seconds);
}

constexpr QXVMappingRow envelopeSync(float rate)
{
    return range(K::SyncRateZeroStart, 0, 28, 1, 1.25f, rate);
}

constexpr QXVMappingRow envelopeCurve = percent(-1, 1, 0, true);

// The nine rows of an envelope; the amp envelope and the slot envelopes differ
// only in their names.
#define QXV_ENVELOPE_ROWS(words)                                                                             \
    choice("Attack", words " Attack", 0, envelopeTime(0.0005f), envelopeSync(1)),                            \
        row("Curve", words " Attack Curve", envelopeCurve),                                                  \
        choice("Hold", words " Hold", 0, envelopeTime(0), envelopeSync(0)),                                  \
        choice("Decay", words " Decay", 0, envelopeTime(1), envelopeSync(19)),                               \
        row("Curve", words " Decay Curve", envelopeCurve),                                                   \
        row("Sustain", words " Sustain", percent(0, 1, 1)),                                                  \
        choice("Release", words " Release", 0, envelopeTime(0.015f), envelopeSync(10)),                      \
        row("Curve", words " Release Curve", envelopeCurve), row("Level", words " Level", percent(-1, 1, 1))

constexpr QXVParameterRow macroRows[] = {
    row("Macro", "Macro {slot} Macro", percent(0, 1, 0.5f)),
};

constexpr QXVParameterRow ampEnvelopeRows[numEnvelopeRows] = {QXV_ENVELOPE_ROWS("Amp Env")};

constexpr QXVParameterRow slotEnvelopeRows[numEnvelopeRows] = {QXV_ENVELOPE_ROWS("Env {slot}")};

#undef QXV_ENVELOPE_ROWS

// A rate in Hz on the three-decade curve, or a tempo-synced length with the
// longest first (0 "32 Bar"); the LFO offers the whole, triplet and dotted
// lists on their own as well.
constexpr QXVMappingRow rateHz(float start)
{
    return range(K::Hz, start, 40, 0, 3, 0.25f);
}

constexpr QXVMappingRow rateSync = range(K::SyncRateInverted, 0, 27, 1, 1, 9);

constexpr QXVParameterRow slotModulatorRows[numSlotModulatorRows] = {
    // Morphing LFO.
    choice("Rate", "LFO {slot} Rate", 1, rateHz(0), rateSync, range(K::SyncRateWholeInverted, 8, 15, 1, 1, 0),
           range(K::SyncRateTripletInverted, 0, 7, 1, 1, 0), range(K::SyncRateDottedInverted, 0, 7, 1, 1, 0)),
    choice("Shape", "LFO {slot} Shape", 1, range(K::Generic, 0, 1, 0, 1, 0),
           range(K::LFOShapes, 0, 3, 1, 1, 0)),
    row("Randomize", "LFO {slot} Randomize", percent(0, 1, 0)),
    row("Level", "LFO {slot} Level", percent(-1, 1, 1)),
    // Drawn curve: its rate never reaches 0 Hz.
    choice("Rate", "Curve {slot} Rate", 1, rateHz(0.01f), rateSync),
    row("Level", "Curve {slot} Level", percent(-1, 1, 1)),
    // Envelope follower.
    choice("Attack", "Follow {slot} Attack", 0, envelopeTime(0.001f), envelopeSync(1)),
    choice("Release", "Follow {slot} Release", 0, envelopeTime(0.125f), envelopeSync(10)),
    row("Level", "Follow {slot} Level", percent(0, 2, 1)),
};

constexpr QXVParameterRow keyboardRows[numKeyboardRows] = {
    row("Pitch Bend", "Keyboard Pitch Bend", range(K::PercentScaledBipolar, 0, 1, 0, 1, 0.5f)),
    row("Mod Wheel", "Keyboard Mod Wheel", percent(0, 1, 0)),
    // The arpeggiator's step: 10 ms to 1 s on the inverted curve (raising the
    // control shortens the step), or a synced length from "2 Bar" to "1/128";
    // the skew ln 0.5 / ln(11/23) puts the default "1/8" at the middle.
    choice("Rate", "Arp Rate", 1, range(K::TimeInverted, 0.01f, 1, 0, 3, 0.25f),
           range(K::SyncRateInverted, 7, 30, 1, 0.9397345f, 18)),
    row("Length", "Arp Length", percent(0.01f, 2, 0.5f)),
    row("Steps", "Arp Steps", range(K::Generic, 1, 8, 1, 1, 1)),
    row("Shift", "Arp Shift", range(K::ScaleDegrees, -14, 14, 1, 1, 0)),
    row("Skip", "Arp Skip", range(K::PercentScaled, 0, 1, 0, 1, 0)),
    row("Strum", "Chord Strum", percent(-1, 1, 0, true)),
};
} // namespace

const QXVParameterRowBlock& macros()
{
    static constexpr QXVParameterRowBlock rowBlock{0, macroRows, 1, numMacros, 1};
    return rowBlock;
}

const QXVParameterRowBlock& ampEnvelope()
{
    static constexpr QXVParameterRowBlock rowBlock{ampEnvelopeFirstIndex, ampEnvelopeRows, numEnvelopeRows};
    return rowBlock;
}

const QXVParameterRowBlock& slotEnvelopes()
{
    static constexpr QXVParameterRowBlock rowBlock{slotFirstIndex, slotEnvelopeRows, numEnvelopeRows,
                                                   numSlots, slotStride};
    return rowBlock;
}

const QXVParameterRowBlock& slotModulators()
{
    static constexpr QXVParameterRowBlock rowBlock{slotModulatorsFirstIndex, slotModulatorRows,
                                                   numSlotModulatorRows, numSlots, slotStride};
    return rowBlock;
}

const QXVParameterRowBlock& keyboardAndManipulator()
{
    static constexpr QXVParameterRowBlock rowBlock{keyboardFirstIndex, keyboardRows, numKeyboardRows};
    return rowBlock;
}
} // namespace QXVModulatorRows
