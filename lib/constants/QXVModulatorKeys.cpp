#include "QXVModulatorKeys.h"

#include "constants/QXVParameterNames.h"

namespace QXVMacroKeys
{
QXVChannelLayout inputLayout()
{
    return {{}, QXVParameterNames::modulatable(QXVParameterNames::macro)};
}

QXVChannelLayout outputLayout()
{
    return {{"MacroOut"}, {}};
}

namespace
{
QXVNodeKindConstants build()
{
    return makeNodeKindConstants(
        {}, [] { return QXVStateKeyTable{textStateKey("MacroName", "Untitled")}; },
        QXVParameterNames::modulatable(QXVParameterNames::macro), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVMacroKeys

namespace QXVMidiManipulatorKeys
{
QXVChannelLayout inputLayout()
{
    return {{}, QXVParameterNames::modulatable(QXVParameterNames::midiManipulator)};
}

QXVChannelLayout outputLayout()
{
    // MIDI only: no audio or modulation output.
    return {};
}

namespace
{
QXVNodeKindConstants build()
{
    return makeNodeKindConstants(
        {"ARP_Rate"},
        []
        {
            return QXVStateKeyTable{
                boolStateKey("RouteArpIntoChord", false),
                boolStateKey("ArpActive", false),
                intStateKey("ArpStepPattern", 0),
                makeStateKey("ArpSwingAmount", QXVValueType::Int, 0, QXVValueType::Real),
                intStateKey("ArpRhythmicStart", 0),
                realStateKey("ArpExponentialAmount", 1.0),
                intStateKey("ArpStepOffset", 0),
                boolStateKey("ArpAlternateShift", true),
                boolStateKey("ArpOneshotActive", false),
                intStateKey("ArpPatternMode", 0),
                boolStateKey("ChordActive", false),
                intStateKey("ScaleRoot", 0),
                intStateKey("ScaleType", 0),
            };
        },
        QXVParameterNames::modulatable(QXVParameterNames::midiManipulator), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVMidiManipulatorKeys

namespace
{
QXVChannelLayout midiModulatorOutputLayout()
{
    return {{"ModOut"}, {}};
}

// The MIDI modulators have no parameters: state keys, then {4096} in and
// {0 "ModOut", 4096} out. The curve points are written as ints and read as reals.
QXVNodeKindConstants buildMidiModulator(bool withPitchBendRange)
{
    return makeNodeKindConstants(
        {},
        [withPitchBendRange]
        {
            QXVStateKeyTable table{
                makeStateKey("CurveStart", QXVValueType::Int, 0, QXVValueType::Real),
                makeStateKey("CurveEnd", QXVValueType::Int, 1, QXVValueType::Real),
                withLegalRange(makeStateKey("CurvePower", QXVValueType::Int, 0, QXVValueType::Real), -1.0,
                               1.0),
                withLegalRange(intStateKey("CurveMidiMin", 0), 0.0, 127.0),
                withLegalRange(intStateKey("CurveMidiMax", 127), 0.0, 127.0),
            };
            // Read as stored: the synth's zones and the glide node hold it to their own ranges.
            if (withPitchBendRange)
                table.push_back(intStateKey("PitchBendRangeSemitone", 2));
            return table;
        },
        {}, {}, midiModulatorOutputLayout());
}

QXVNodeKindConstants buildPlainMidiModulator()
{
    return buildMidiModulator(false);
}
} // namespace

#define QXV_DEFINE_MIDI_MODULATOR_GROUP(GroupNamespace, buildFunction)                                       \
    namespace GroupNamespace                                                                                 \
    {                                                                                                        \
    QXVChannelLayout inputLayout()                                                                           \
    {                                                                                                        \
        return {};                                                                                           \
    }                                                                                                        \
    QXVChannelLayout outputLayout()                                                                          \
    {                                                                                                        \
        return midiModulatorOutputLayout();                                                                  \
    }                                                                                                        \
    QXV_DEFINE_NODE_KIND_ACCESSORS(buildFunction)                                                            \
    }

namespace
{
QXVNodeKindConstants buildGlidePitch()
{
    return buildMidiModulator(true);
}
} // namespace

QXV_DEFINE_MIDI_MODULATOR_GROUP(QXVMidiModGlidePitchKeys, buildGlidePitch)
QXV_DEFINE_MIDI_MODULATOR_GROUP(QXVMidiModKeyTrackKeys, buildPlainMidiModulator)
QXV_DEFINE_MIDI_MODULATOR_GROUP(QXVMidiModLiftNoteOffKeys, buildPlainMidiModulator)
QXV_DEFINE_MIDI_MODULATOR_GROUP(QXVMidiModPressureAfterTouchKeys, buildPlainMidiModulator)
QXV_DEFINE_MIDI_MODULATOR_GROUP(QXVMidiModSlideModWheelKeys, buildPlainMidiModulator)
QXV_DEFINE_MIDI_MODULATOR_GROUP(QXVMidiModStrikeVelocityKeys, buildPlainMidiModulator)
