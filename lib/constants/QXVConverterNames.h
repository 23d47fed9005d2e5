#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The kinds of value/text converter. A parameter mapping names its kind by a
// pooled identifier with the kind's text ("Percent", "Hz", ...), which is also
// the name of its converter class without the "QXVTextToValue_" prefix.
enum class QXVConverterKind
{
    Percent,
    PercentScaled,
    PercentScaledBipolar,
    Degrees,
    Hz,
    Decibel,
    DecibelNoSilence,
    Time,
    TimeInverted,
    Generic,
    GenericSigned,
    NoteNameToMidiNote,
    NoteNameToMidiNoteBipolar,
    ScaleDegrees,
    FreqRatio,
    LFOShapes,
    Pan,
    StereoPercentPlusOne,
    SyncRate,
    SyncRateWhole,
    SyncRateTriplet,
    SyncRateDotted,
    SyncRateInverted,
    SyncRateWholeInverted,
    SyncRateTripletInverted,
    SyncRateDottedInverted,
    SyncRateZeroStart,
    SyncRateZeroStartFree,
    SyncRateBipolar,
    SyncRateBipolarInverted,
    SyncSpeed,
    // Built by editor readouts only; no table row uses them.
    NoteNameToMidiNoteWrapped,
    VoiceCount,
    ValueOverOne,
};

namespace QXVConverterNames
{
inline constexpr int numKinds = static_cast<int>(QXVConverterKind::ValueOverOne) + 1;

// The kind's text ("SyncRateZeroStart" for QXVConverterKind::SyncRateZeroStart).
const char* kindText(QXVConverterKind kind) noexcept;

// The pooled identifier of a kind; identifiers of equal text compare equal by identity.
const juce::Identifier& identifierOf(QXVConverterKind kind);

// The kind an identifier names (compared by identity); false for any other identifier.
bool findKind(const juce::Identifier& name, QXVConverterKind& kind) noexcept;

// The 14 keys by which time conversions pick their rule, in this order:
// "NoteToMS", "Hz", "Time", "TimeInverted", "NoteNameToMidiNote", "SyncRate",
// "SyncRateZeroStart", "SyncRateWhole", "SyncRateTriplet", "SyncRateDotted",
// "SyncRateInverted", "SyncRateWholeInverted", "SyncRateTripletInverted",
// "SyncRateDottedInverted".
const std::vector<juce::Identifier>& converterNameKeys();

// "NoteToMS": a note number read as the period of its frequency (no converter class).
const juce::Identifier& noteToMs();

int constructionCount();
} // namespace QXVConverterNames
