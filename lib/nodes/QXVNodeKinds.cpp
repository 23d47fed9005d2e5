#include "QXVNodeKinds.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVSynthKeys.h"

#include <array>

namespace
{
struct KindSource
{
    const QXVNodeKindConstants& (*constants)();
    QXVChannelLayout (*inputs)();
    QXVChannelLayout (*outputs)();
    bool acceptsMidi;
    bool producesMidi;
};

#define QXV_KIND(Group, acceptsMidi, producesMidi)                                                           \
    KindSource                                                                                               \
    {                                                                                                        \
        &Group::get, &Group::inputLayout, &Group::outputLayout, acceptsMidi, producesMidi                    \
    }

// By node type number. The MIDI modulators take MIDI and the lift node passes
// it on; the keyboard state and the manipulator pass it on; the synth takes it,
// and so do the drawn curve and the LFO (a note-on restarts them while no
// voice plays).
const KindSource& sourceFor(int nodeType)
{
    static const std::array<KindSource, QXVNodeKinds::numNodeTypes> sources{{
        QXV_KIND(QXVSynthKeys, true, false),                     // 0
        QXV_KIND(QXVSynthOutputKeys, false, false),              // 1
        QXV_KIND(QXVStereoSendKeys, false, false),               // 2
        QXV_KIND(QXVReverbKeys, false, false),                   // 3
        QXV_KIND(QXVChorusKeys, false, false),                   // 4
        QXV_KIND(QXVFlangerKeys, false, false),                  // 5
        QXV_KIND(QXVDistortionKeys, false, false),               // 6
        QXV_KIND(QXVPhaserKeys, false, false),                   // 7
        QXV_KIND(QXVDelayKeys, false, false),                    // 8
        QXV_KIND(QXVShifterKeys, false, false),                  // 9
        QXV_KIND(QXVCompressorKeys, false, false),               // 10
        QXV_KIND(QXVEQKeys, false, false),                       // 11
        QXV_KIND(QXVFilterKeys, false, false),                   // 12
        QXV_KIND(QXVDrawnEnvelopeKeys, true, false),             // 13
        QXV_KIND(QXVFollowerKeys, false, false),                 // 14
        QXV_KIND(QXVEnvelopeKeys, false, false),                 // 15
        QXV_KIND(QXVMacroKeys, false, false),                    // 16
        QXV_KIND(QXVMorphingLfoKeys, true, false),               // 17
        QXV_KIND(QXVMidiModKeyTrackKeys, true, false),           // 18
        QXV_KIND(QXVMidiModStrikeVelocityKeys, true, false),     // 19
        QXV_KIND(QXVMidiModSlideModWheelKeys, true, false),      // 20
        QXV_KIND(QXVMidiModGlidePitchKeys, true, false),         // 21
        QXV_KIND(QXVMidiModPressureAfterTouchKeys, true, false), // 22
        QXV_KIND(QXVMidiModLiftNoteOffKeys, true, true),         // 23
        QXV_KIND(QXVKeyboardStateKeys, true, true),              // 24
        QXV_KIND(QXVMidiManipulatorKeys, true, true),            // 25
        QXV_KIND(QXVPreviewNodeKeys, false, false),              // 26
    }};
    return sources[static_cast<size_t>(nodeType)];
}
#undef QXV_KIND

std::array<QXVNodeKind, QXVNodeKinds::numNodeTypes> makeKinds()
{
    std::array<QXVNodeKind, QXVNodeKinds::numNodeTypes> kinds;
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const auto& source = sourceFor(type);
        const auto inputs = source.inputs();
        auto& kind = kinds[static_cast<size_t>(type)];
        kind.nodeType = type;
        kind.constants = source.constants;
        kind.audioInputs = static_cast<int>(inputs.fixedNames.size());
        kind.modulatedParameters = static_cast<int>(inputs.modulatedNames.size());
        kind.outputs = static_cast<int>(source.outputs().fixedNames.size());
        kind.acceptsMidi = source.acceptsMidi;
        kind.producesMidi = source.producesMidi;
    }
    return kinds;
}

const std::array<QXVNodeKind, QXVNodeKinds::numNodeTypes>& kinds()
{
    static const auto table = makeKinds();
    return table;
}
} // namespace

const QXVNodeKind* QXVNodeKinds::find(int nodeType) noexcept
{
    if (nodeType < 0 || nodeType >= numNodeTypes)
        return nullptr;
    return &kinds()[static_cast<size_t>(nodeType)];
}

const QXVNodeKind& QXVNodeKinds::get(int nodeType) noexcept
{
    const auto* kind = find(nodeType);
    jassert(kind != nullptr);
    return kind != nullptr ? *kind : kinds()[2];
}

int QXVNodeKinds::engineNodeType(int module) noexcept
{
    if (module >= 3 && module <= 6)
        return 16; // macros
    if (module == 7)
        return 15; // amp envelope
    if (module >= 8 && module <= 43)
    {
        // Modulation slot: envelope, morphing LFO, drawn curve, follower.
        static const int slotTypes[] = {15, 17, 13, 14};
        return slotTypes[(module - 8) % 4];
    }
    if (module >= 44 && module <= 49)
    {
        // Key track, strike, glide, slide, pressure, lift.
        static const int midiTypes[] = {18, 19, 21, 20, 22, 23};
        return midiTypes[module - 44];
    }
    if (module == 50)
        return 24;
    if (module == 51)
        return 25;
    if (module == 52)
        return 0;
    if (module == 53 || module == 171)
        return 2; // the rack's input and output sends
    if (module >= 54 && module <= 170)
    {
        // Slot: input send, empty send, chorus, delay, filter, EQ, distortion,
        // phaser, reverb, compressor, shifter, flanger, output send.
        static const int slotTypes[] = {2, 2, 4, 8, 12, 11, 6, 7, 3, 10, 9, 5, 2};
        return slotTypes[(module - 54) % 13];
    }
    if (module == 172)
        return 1;
    if (module == 173)
        return 26;
    return -1;
}
