/*
 * Turns the plain numbers of a mapping into a usable parameter range. makeParameterRange records
 * the numbers, builds the normalisable range, then has bindConverter choose the converter type for
 * the kind and fill in the two text functions.
 */
#include "QXVParameterDefinition.h"

#include "parameters/QXVParameterCurves.h"
#include "parameters/QXVTextToValue.h"

namespace
{
// Each function gets its own converter, both built from the same range, so text is written and
// read under the same limits.
template <typename Converter>
void bindPair(const juce::NormalisableRange<double>& range, QXVParameterRange::ValueToText& valueToText,
              QXVParameterRange::TextToValue& textToValue)
{
    valueToText = QXVValueToTextFunction<Converter>{Converter(range)};
    textToValue = QXVTextToValueFunction<Converter>{Converter(range)};
}
} // namespace

void bindConverter(QXVConverterKind kind, const juce::NormalisableRange<double>& range,
                   QXVParameterRange::ValueToText& valueToText, QXVParameterRange::TextToValue& textToValue)
{
// The pasted name ties each enumerator to a converter type with the same suffix, so a new kind
// needs a matching type and a line in the switch.
#define QXV_BIND(Kind)                                                                                       \
    case QXVConverterKind::Kind:                                                                             \
        bindPair<QXVTextToValue_##Kind>(range, valueToText, textToValue);                                    \
        return;

    switch (kind)
    {
        QXV_BIND(Percent)
        QXV_BIND(PercentScaled)
        QXV_BIND(PercentScaledBipolar)
        QXV_BIND(Degrees)
        QXV_BIND(Hz)
        QXV_BIND(Decibel)
        QXV_BIND(DecibelNoSilence)
        QXV_BIND(Time)
        QXV_BIND(TimeInverted)
        QXV_BIND(Generic)
        QXV_BIND(GenericSigned)
        QXV_BIND(NoteNameToMidiNote)
        QXV_BIND(NoteNameToMidiNoteBipolar)
        QXV_BIND(ScaleDegrees)
        QXV_BIND(FreqRatio)
        QXV_BIND(LFOShapes)
        QXV_BIND(Pan)
        QXV_BIND(StereoPercentPlusOne)
        QXV_BIND(SyncRate)
        QXV_BIND(SyncRateWhole)
        QXV_BIND(SyncRateTriplet)
        QXV_BIND(SyncRateDotted)
        QXV_BIND(SyncRateInverted)
        QXV_BIND(SyncRateWholeInverted)
        QXV_BIND(SyncRateTripletInverted)
        QXV_BIND(SyncRateDottedInverted)
        QXV_BIND(SyncRateZeroStart)
        QXV_BIND(SyncRateZeroStartFree)
        QXV_BIND(SyncRateBipolar)
        QXV_BIND(SyncRateBipolarInverted)
        QXV_BIND(SyncSpeed)
        QXV_BIND(NoteNameToMidiNoteWrapped)
        QXV_BIND(VoiceCount)
        QXV_BIND(ValueOverOne)
    }
#undef QXV_BIND
    // Reached only by a kind without a case above, which then reads and writes as a percentage.
    bindPair<QXVTextToValue_Percent>(range, valueToText, textToValue);
}

QXVParameterRange makeParameterRange(QXVConverterKind kind, float start, float end, float interval,
                                     float skew, float defaultValue, bool symmetricSkew)
{
    QXVParameterRange mapping;
    mapping.converterName = QXVConverterNames::identifierOf(kind);
    mapping.start = start;
    mapping.end = end;
    mapping.interval = interval;
    mapping.skew = skew;
    mapping.defaultValue = defaultValue;
    // For the two curve kinds skew is the number of decades, and neither interval nor
    // symmetricSkew reaches the range. For the others it is JUCE's skew exponent: 0..32 with skew
    // 0.25 puts 0.5 at 32 x 0.5^4 = 2.
    if (kind == QXVConverterKind::Hz)
        mapping.range = makeCurveRange(start, end, QXVParameterCustomCurve_Hz{skew});
    else if (kind == QXVConverterKind::TimeInverted)
        mapping.range = makeCurveRange(start, end, QXVParameterCustomCurve_TimeInverted{skew});
    else
        mapping.range = juce::NormalisableRange<double>(start, end, interval, skew, symmetricSkew);
    // This has to follow the choice of range, because the converters are constructed from it;
    // binding earlier would give them the default range.
    bindConverter(kind, mapping.range, mapping.valueToText, mapping.textToValue);
    return mapping;
}
