#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The value/text converters. Each converter holds a copy of the normalisable
// range of the mapping it serves and offers two constant operations: value
// (in the mapping's real units) to text, where withUnit adds the kind's unit,
// and typed text to value. Converters never change after construction and
// run on the message thread (they allocate their texts).
//
// Typed numbers are read as the leading number of the text; a number that is
// not finite ("nan", "inf", "1e999") makes text-to-value return NaN, so the
// caller keeps its present value. "Clamped" means limited to start..end.

class QXVTextToValueBase
{
public:
    explicit QXVTextToValueBase(juce::NormalisableRange<double> rangeToUse) : range(std::move(rangeToUse)) {}
    virtual ~QXVTextToValueBase() = default;

    QXVTextToValueBase(const QXVTextToValueBase&) = default;
    QXVTextToValueBase& operator=(const QXVTextToValueBase&) = default;

    // The converter's own copy of the mapping's range. Converters read only its
    // start, end and interval, narrowed to single precision.
    juce::NormalisableRange<double> range;

protected:
    float start() const noexcept { return static_cast<float>(range.start); }
    float end() const noexcept { return static_cast<float>(range.end); }
    float interval() const noexcept { return static_cast<float>(range.interval); }
    bool hasUnitInterval() const noexcept { return interval() == 1.0f; }
    // Below start gives start, else the smaller of the value and end.
    float clamp(float value) const noexcept { return value < start() ? start() : std::min(value, end()); }
};

#define QXV_DECLARE_TEXT_TO_VALUE(Kind)                                                                      \
    class QXVTextToValue_##Kind : public QXVTextToValueBase                                                  \
    {                                                                                                        \
    public:                                                                                                  \
        using QXVTextToValueBase::QXVTextToValueBase;                                                        \
        juce::String operator()(float value, bool withUnit) const;                                           \
        float operator()(const juce::String& text) const;                                                    \
    };

// Units: percent, degrees, frequency, decibels, time, plain and signed numbers.
QXV_DECLARE_TEXT_TO_VALUE(Percent)
QXV_DECLARE_TEXT_TO_VALUE(PercentScaled)
QXV_DECLARE_TEXT_TO_VALUE(PercentScaledBipolar)
QXV_DECLARE_TEXT_TO_VALUE(Degrees)
QXV_DECLARE_TEXT_TO_VALUE(Hz)
QXV_DECLARE_TEXT_TO_VALUE(DecibelNoSilence)
QXV_DECLARE_TEXT_TO_VALUE(Time)
QXV_DECLARE_TEXT_TO_VALUE(TimeInverted)
QXV_DECLARE_TEXT_TO_VALUE(GenericSigned)

// Silence below a floor: -60 dB, or for ranges starting at -24 dB or lower
// the start truncated toward zero (-36.5 gives -36).
class QXVTextToValue_Decibel : public QXVTextToValueBase
{
public:
    explicit QXVTextToValue_Decibel(juce::NormalisableRange<double> rangeToUse);
    juce::String operator()(float value, bool withUnit) const;
    float operator()(const juce::String& text) const;

    float silenceFloor = -60.0f;
};

// Plain numbers; a 0..1 range with step 1 is an on/off switch.
class QXVTextToValue_Generic : public QXVTextToValueBase
{
public:
    explicit QXVTextToValue_Generic(juce::NormalisableRange<double> rangeToUse);
    juce::String operator()(float value, bool withUnit) const;
    float operator()(const juce::String& text) const;

    bool isOnOff = false;
};

// Notes, intervals, ratios, shapes and stereo positions (no unit).
QXV_DECLARE_TEXT_TO_VALUE(NoteNameToMidiNote)
QXV_DECLARE_TEXT_TO_VALUE(NoteNameToMidiNoteBipolar)
QXV_DECLARE_TEXT_TO_VALUE(NoteNameToMidiNoteWrapped)
QXV_DECLARE_TEXT_TO_VALUE(ScaleDegrees)
QXV_DECLARE_TEXT_TO_VALUE(FreqRatio)
QXV_DECLARE_TEXT_TO_VALUE(LFOShapes)
QXV_DECLARE_TEXT_TO_VALUE(Pan)
QXV_DECLARE_TEXT_TO_VALUE(StereoPercentPlusOne)
QXV_DECLARE_TEXT_TO_VALUE(VoiceCount)
QXV_DECLARE_TEXT_TO_VALUE(ValueOverOne)

// Tempo-sync rates: a value is an index into a rate list (the unit is "Bar").
QXV_DECLARE_TEXT_TO_VALUE(SyncRate)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateWhole)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateTriplet)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateDotted)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateInverted)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateWholeInverted)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateTripletInverted)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateDottedInverted)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateZeroStart)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateZeroStartFree)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateBipolar)
QXV_DECLARE_TEXT_TO_VALUE(SyncRateBipolarInverted)
QXV_DECLARE_TEXT_TO_VALUE(SyncSpeed)

#undef QXV_DECLARE_TEXT_TO_VALUE
