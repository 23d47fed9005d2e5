/*
 * Holds one record per node type number and answers lookups by that number. The hand-written part
 * is compile-time data, which static assertions compare with the class names, the effect positions
 * and the parameter count, so a disagreement stops the build. The rest of each record is derived
 * at run time, once, when the table is first asked for. QXVNodeKinds::find and get read that
 * table, and a small catalogue object offers the same lookup through an abstract interface.
 */
#include "QXVNodeKinds.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVNodeClassNames.h"
#include "constants/QXVParameterNames.h"
#include "constants/QXVSynthKeys.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVMacroNode.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "nodes/QXVRootKeyboardStateNode.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "nodes/QXVStereoSendNode.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyOutputNode.h"
#include "nodes/QXVVelkorEQNode.h"

#include <array>
#include <iterator>
#include <string_view>

namespace
{
namespace names = QXVParameterNames;
using Position = QXVModuleIds::EffectPosition;
using Create = std::unique_ptr<QXVProcessorNodeBase> (*)(int, QXVProcessorInterface*);

// One instantiation per node class, all with the same signature, so that their addresses fit the
// Create pointer in the table.
template <typename Node> std::unique_ptr<QXVProcessorNodeBase> make(int module, QXVProcessorInterface* p)
{
    return std::make_unique<Node>(module, p);
}

// The synth node has one module, whose number it knows.
std::unique_ptr<QXVProcessorNodeBase> makeSynth(int, QXVProcessorInterface* p)
{
    return std::make_unique<QXVTessalyNode>(p);
}

// What is written of a kind; the rest of its record is derived.
struct KindSource
{
    // A string_view lets == compare the characters inside a constant expression, which the check
    // against the class-name table needs.
    std::string_view className;
    Create create;
    // These three are stored as functions and called only in makeKinds, so the groups need not be
    // constant expressions for the table to be one. QXV_GROUP supplies them in exactly this order.
    const QXVNodeKindConstants& (*constants)();
    QXVChannelLayout (*inputs)();
    QXVChannelLayout (*outputs)();
    // Rows of a single instance; 0 for a kind without parameters.
    std::size_t parameterRows;
    // The records are filled by position, so one that sets a later field has to spell out the
    // earlier flags. That is why the effects list three times false before their position.
    bool acceptsMidi = false;
    bool producesMidi = false;
    bool advancesOnlyWhileFeedingSynth = false;
    // -1 marks a kind that is not an effect. An effect sets this together with viewKey, and one
    // without the other fails the build.
    int effectPosition = -1;
    const char* viewKey = nullptr;
};

// The group's accessors: constants, input layout, output layout.
#define QXV_GROUP(Group) &Group::get, &Group::inputLayout, &Group::outputLayout

// By node type number. The MIDI modulators take MIDI and the lift node passes
// it on; the keyboard state and the manipulator pass it on; the synth takes it,
// and so do the drawn curve and the LFO (a note-on restarts them while no
// voice plays). The macros, LFOs and drawn curves advance with the voices only
// while they feed the synth node.
constexpr KindSource sources[] = {
    {"QXVTessalyNode", &makeSynth, QXV_GROUP(QXVSynthKeys), std::size(names::synth), true},
    {"QXVTessalyOutputNode", &make<QXVTessalyOutputNode>, QXV_GROUP(QXVSynthOutputKeys),
     std::size(names::synthOutput)},
    {"QXVStereoSendNode", &make<QXVStereoSendNode>, QXV_GROUP(QXVStereoSendKeys), 0},
    {"QXVPlenthReverbNode", &make<QXVPlenthReverbNode>, QXV_GROUP(QXVReverbKeys), std::size(names::reverb),
     false, false, false, Position::reverbPosition, "PlenthReverb"},
    {"QXVTarvoChorusNode", &make<QXVTarvoChorusNode>, QXV_GROUP(QXVChorusKeys), std::size(names::chorus),
     false, false, false, Position::chorusPosition, "TarvoChorus"},
    {"QXVSarnetFlangerNode", &make<QXVSarnetFlangerNode>, QXV_GROUP(QXVFlangerKeys),
     std::size(names::flanger), false, false, false, Position::flangerPosition, "SarnetFlanger"},
    {"QXVMultiJorvinDistortionNode", &make<QXVMultiJorvinDistortionNode>, QXV_GROUP(QXVDistortionKeys),
     std::size(names::distortion), false, false, false, Position::distortionPosition,
     "MultiJorvinDistortion"},
    {"QXVPardunePhaserNode", &make<QXVPardunePhaserNode>, QXV_GROUP(QXVPhaserKeys), std::size(names::phaser),
     false, false, false, Position::phaserPosition, "PardunePhaser"},
    {"QXVNimbrelDelayNode", &make<QXVNimbrelDelayNode>, QXV_GROUP(QXVDelayKeys), std::size(names::delay),
     false, false, false, Position::delayPosition, "NimbrelDelay"},
    {"QXVGraddoShifterNode", &make<QXVGraddoShifterNode>, QXV_GROUP(QXVShifterKeys),
     std::size(names::shifter), false, false, false, Position::shifterPosition, "GraddoShifter"},
    {"QXVQuillaneCompressorNode", &make<QXVQuillaneCompressorNode>, QXV_GROUP(QXVCompressorKeys),
     std::size(names::compressor), false, false, false, Position::compressorPosition, "QuillaneCompressor"},
    {"QXVVelkorEQNode", &make<QXVVelkorEQNode>, QXV_GROUP(QXVEQKeys), std::size(names::eq), false, false,
     false, Position::eqPosition, "VelkorEQ"},
    {"QXVDorrelFilterNode", &make<QXVDorrelFilterNode>, QXV_GROUP(QXVFilterKeys), std::size(names::filter),
     false, false, false, Position::filterPosition, "DorrelFilter"},
    {"QXVSynthClickableEnvelopeNode", &make<QXVSynthClickableEnvelopeNode>, QXV_GROUP(QXVDrawnEnvelopeKeys),
     std::size(names::drawnCurve), true, false, true},
    {"QXVSynthEnvelopeFollowerNode", &make<QXVSynthEnvelopeFollowerNode>, QXV_GROUP(QXVFollowerKeys),
     std::size(names::envelopeFollower)},
    {"QXVADSRNode", &make<QXVADSRNode>, QXV_GROUP(QXVEnvelopeKeys), std::size(names::envelope)},
    {"QXVMacroNode", &make<QXVMacroNode>, QXV_GROUP(QXVMacroKeys), std::size(names::macro), false, false,
     true},
    {"QXVSynthMorphingLFONode", &make<QXVSynthMorphingLFONode>, QXV_GROUP(QXVMorphingLfoKeys),
     std::size(names::morphingLfo), true, false, true},
    {"QXVMidiModKeyTrackNode", &make<QXVMidiModKeyTrackNode>, QXV_GROUP(QXVMidiModKeyTrackKeys), 0, true},
    {"QXVMidiModStrikeVelocityNode", &make<QXVMidiModStrikeVelocityNode>,
     QXV_GROUP(QXVMidiModStrikeVelocityKeys), 0, true},
    {"QXVMidiModSlideModWheelNode", &make<QXVMidiModSlideModWheelNode>,
     QXV_GROUP(QXVMidiModSlideModWheelKeys), 0, true},
    {"QXVMidiModGlidePitchNode", &make<QXVMidiModGlidePitchNode>, QXV_GROUP(QXVMidiModGlidePitchKeys), 0,
     true},
    {"QXVMidiModPressureAfterTouchNode", &make<QXVMidiModPressureAfterTouchNode>,
     QXV_GROUP(QXVMidiModPressureAfterTouchKeys), 0, true},
    {"QXVMidiModLiftNoteOffNode", &make<QXVMidiModLiftNoteOffNode>, QXV_GROUP(QXVMidiModLiftNoteOffKeys), 0,
     true, true},
    {"QXVRootKeyboardStateNode", &make<QXVRootKeyboardStateNode>, QXV_GROUP(QXVKeyboardStateKeys),
     std::size(names::keyboard), true, true},
    {"QXVMidiManipulatorNode", &make<QXVMidiManipulatorNode>, QXV_GROUP(QXVMidiManipulatorKeys),
     std::size(names::midiManipulator), true, true},
    {"QXVAudioPreviewNode", &make<QXVAudioPreviewNode>, QXV_GROUP(QXVPreviewNodeKeys), 0},
};
#undef QXV_GROUP

// Module numbers start at 1, hence the inclusive upper bound. A type that no module uses counts 0
// and so adds nothing to the parameter total.
constexpr int instancesOf(int nodeType)
{
    int count = 0;
    for (int module = 1; module <= QXVModuleIds::numModules; ++module)
        if (QXVNodeKinds::engineNodeType(module) == nodeType)
            ++count;
    return count;
}

// The tables of the lower layers agree with the records: class names by type
// number (module IDs, sub-presets), effect positions (module numbers), and the
// parameter table's rows.
constexpr bool recordsMatchTheLowerTables()
{
    // A record's place in sources is its type number. Swapping two records therefore makes their
    // class names disagree with byType and fails here.
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const auto& source = sources[type];
        if (source.className != QXVNodeClassNames::byType[type])
            return false;
        if (source.effectPosition >= 0 && QXVModuleIds::effectNodeTypes[source.effectPosition] != type)
            return false;
        // True when just one of the two is given. The delay has both a position and a view key,
        // the synth has neither.
        if ((source.effectPosition >= 0) != (source.viewKey != nullptr))
            return false;
    }
    // The opposite direction: an effect record that omitted both its position and its view key
    // would pass the loop above, but the position that points to it is caught here. Together the
    // loops make positions and effect records correspond one to one.
    for (int position = 0; position < QXVModuleIds::numEffectPositions; ++position)
        if (sources[QXVModuleIds::effectNodeTypes[position]].effectPosition != position)
            return false;
    return true;
}

// Each kind adds its rows once per instance: 10 rows in 3 modules add 30.
constexpr int parameterRowsOfTheEngine()
{
    int rows = 0;
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
        rows += static_cast<int>(sources[type].parameterRows) * instancesOf(type);
    return rows;
}

// The array takes its size from its initialiser, and the loops stop at numNodeTypes. A surplus
// record at the end would escape them and is caught by this comparison.
static_assert(std::size(sources) == QXVNodeKinds::numNodeTypes, "one record per node type number");
// byType is indexed with the node count of QXVNodeKinds, so both constants have to agree.
static_assert(QXVNodeClassNames::numNodeTypes == QXVNodeKinds::numNodeTypes, "one class name per node type");
static_assert(recordsMatchTheLowerTables(),
              "a kind record disagrees with the class names or effect positions");
// Adding a name to a parameter group, or a module of a kind with parameters, stops the build until
// numParameters follows.
static_assert(parameterRowsOfTheEngine() == QXVModuleIds::numParameters,
              "the kinds' rows times their instances are the parameter table");

// Has no state and forwards to QXVNodeKinds, so both ways of asking give the same record, and the
// same null for an unknown type.
class Catalogue final : public QXVNodeKindCatalogue
{
public:
    int getNumKinds() const noexcept override { return QXVNodeKinds::numNodeTypes; }
    const QXVGraphNodeKind* findKind(int nodeType) const noexcept override
    {
        return QXVNodeKinds::find(nodeType);
    }
};

// Defined ahead of catalogueInstalled, because objects in one file are initialised in order and
// the installed pointer should refer to a constructed object. Its static storage keeps that
// pointer valid while the program runs.
const Catalogue catalogueInstance{};
// Installed at load, and again on the records' first use: a node base is
// made from it whichever comes first.
const bool catalogueInstalled = (QXVNodeKindCatalogue::install(&catalogueInstance), true);
// Copies the written fields and derives the others by calling each group's layout functions and
// counting its modules. kinds() calls it a single time.
std::array<QXVNodeKind, QXVNodeKinds::numNodeTypes> makeKinds()
{
    std::array<QXVNodeKind, QXVNodeKinds::numNodeTypes> kinds;
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const auto& source = sources[type];
        const auto inputs = source.inputs();
        auto& kind = kinds[static_cast<size_t>(type)];
        kind.nodeType = type;
        kind.parameterRows = static_cast<int>(source.parameterRows);
        kind.instances = instancesOf(type);
        kind.advancesOnlyWhileFeedingSynth = source.advancesOnlyWhileFeedingSynth;
        // data() is passed on as a C string. That works because the names are string literals,
        // which end in a zero; a view into part of a longer string would not.
        kind.className = source.className.data();
        kind.create = source.create;
        kind.constants = source.constants;
        kind.effectPosition = source.effectPosition;
        kind.viewKey = source.viewKey;
        // Fixed input names count as audio inputs and modulated names as modulated parameters, so
        // a layout with 2 and 12 names gives 2 and 12.
        kind.audioInputs = static_cast<int>(inputs.fixedNames.size());
        kind.modulatedParameters = static_cast<int>(inputs.modulatedNames.size());
        kind.outputs = static_cast<int>(source.outputs().fixedNames.size());
        kind.acceptsMidi = source.acceptsMidi;
        kind.producesMidi = source.producesMidi;
    }
    return kinds;
}

// The local static is built on the first call, and the language makes concurrent first callers
// wait for it. Since sources is constant data, a call during another file's static initialisation
// also finds the records filled.
const std::array<QXVNodeKind, QXVNodeKinds::numNodeTypes>& kinds()
{
    // The comma operator runs install before makeKinds, so the catalogue is already in place while
    // the records are built.
    static const auto table = (QXVNodeKindCatalogue::install(&catalogueInstance), makeKinds());
    return table;
}

} // namespace

// Returns null for a number outside 0..numNodeTypes - 1. Otherwise the pointer leads into the
// static table, so callers may keep it but do not own it. The first valid lookup also pays for
// building the table.
const QXVNodeKind* QXVNodeKinds::find(int nodeType) noexcept
{
    if (nodeType < 0 || nodeType >= numNodeTypes)
        return nullptr;
    return &kinds()[static_cast<size_t>(nodeType)];
}

// For callers that need a reference. An unknown number asserts in debug builds; otherwise it
// yields record 2, the stereo send, so a caller unsure of its number should use find and test for
// null.
const QXVNodeKind& QXVNodeKinds::get(int nodeType) noexcept
{
    const auto* kind = find(nodeType);
    jassert(kind != nullptr);
    return kind != nullptr ? *kind : kinds()[2];
}

const QXVNodeKindCatalogue& QXVNodeKinds::catalogue() noexcept
{
    // catalogueInstalled exists for the side effect of its initialiser. Naming it here counts as a
    // use and keeps the compiler from warning about it.
    juce::ignoreUnused(catalogueInstalled);
    return catalogueInstance;
}
