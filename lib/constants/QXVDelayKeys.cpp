#include "QXVDelayKeys.h"

#include "constants/QXVParameterNames.h"

namespace QXVDelayKeys
{
const juce::StringArray& effectTypeNames()
{
    static const juce::StringArray names{"Wobble", "Diffusion", "Chorus",
                                         "Phaser", "Flanger",   "Frequency Shift"};
    return names;
}

QXVChannelLayout inputLayout()
{
    return {{"AudioIn0", "AudioIn1"}, QXVParameterNames::modulatable(QXVParameterNames::delay)};
}

QXVChannelLayout outputLayout()
{
    return {{"AudioOut0", "AudioOut1"}, {}};
}

namespace
{
QXVNodeKindConstants build()
{
    // The effect type names come first in the delay's block.
    effectTypeNames();
    return makeNodeKindConstants(
        {"DelayTime", "Spread", "EffectRate"},
        []
        {
            return QXVStateKeyTable{
                // Taps minus one: one to eight taps.
                withLegalRange(intStateKey("NumberOfTaps", 1), 0, 7),
                withLegalRange(intStateKey("EffectType", 0), 0, 5),
                withLegalRange(realStateKey("EffectWidth", 1.0), 0.0, 1.0),
                // The node writes its routing default as the real 2.0 and reads an int.
                withLegalRange(makeStateKey("EffectsRouting", QXVValueType::Real, 2.0, QXVValueType::Int), 0,
                               2),
                boolStateKey("EffectsBypassed", true),
                boolStateKey("AnalogFeedbackActive", false),
                boolStateKey("TapSpacingSnapActive", false),
                // Positions in the ducker's amount and time ranges.
                withLegalRange(realStateKey("DuckAmount", 0.0), 0.0, 1.0),
                withLegalRange(realStateKey("DuckTime", 0.5), 0.0, 1.0),
                boolStateKey("MidSideMode", false),
                boolStateKey("InputSendMode", false),
                intStateKey("OutputLimiterMode", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::delay), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVDelayKeys
