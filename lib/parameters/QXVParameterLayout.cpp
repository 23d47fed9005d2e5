/*
 * Lays out the whole parameter table from the node kinds' name lists. build() appends one module
 * after another, so the order of its add calls fixes each parameter's index, and Builder::add
 * derives the place, version, modulation channel and stems from the kind's list. The finished
 * layouts get their pooled keys, and buildTables() groups their indexes by module. The first call
 * to tables() does all this, and later lookups read the same unchanged tables.
 */
#include "QXVParameterLayout.h"

#include "constants/QXVChannelNameMaps.h"
#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVParameterNames.h"
#include "constants/QXVSynthKeys.h"

#include <vector>

namespace QXVParameterLayouts
{
namespace
{
QXVConstructionCounter builds;

using GroupAccessor = const QXVNodeKindConstants& (*)();

// A node kind: its parameter names in node order, its audio inputs and its constants.
struct Kind
{
    const QXVParameterName* names;
    int count;
    int audioInputs;
    GroupAccessor constants;
};

// Takes N from the array itself, so a kind's count follows its name list when names are added or
// removed.
template <size_t N> Kind kind(const QXVParameterName (&names)[N], int audioInputs, GroupAccessor constants)
{
    return {names, static_cast<int>(N), audioInputs, constants};
}

// `index` is the final table index. The tests run from the newest block down and the first match
// wins: 1400 gives 5, 1300 gives 4, and the name tests for module 52 see only indexes below 1209.
int versionHintOf(int moduleNumber, const juce::String& localName, int index)
{
    // Parameters added after the first release carry the version that added them.
    if (index >= 1380)
        return 5; // flangers
    if (index >= 1209)
        return 4; // shifters
    if (moduleNumber == 52 && localName == "EngineOutputGain")
        return 3;
    if (moduleNumber == 52 && localName.endsWith("ScaleTuningOffset"))
        return 2;
    return 1;
}

struct Builder
{
    // Grows in table order, so its size before a push is the index of the parameter being added;
    // versionHintOf relies on this.
    std::vector<QXVParameterLayout> layouts;

    // Appends the parameters `first` to `first + count - 1` of a module of a kind.
    void add(int moduleNumber, const Kind& k, int first, int count)
    {
        const auto& constants = k.constants();
        for (int local = first; local < first + count; ++local)
        {
            QXVParameterLayout layout;
            layout.moduleNumber = moduleNumber;
            layout.localIndex = local;
            layout.localName = k.names[local].name;
            layout.versionHint =
                versionHintOf(moduleNumber, layout.localName, static_cast<int>(layouts.size()));
            layout.isModulatable = k.names[local].modulatable;
            // Keeps only the address, so the accessor must return an object that lives as long as
            // the tables.
            layout.kindConstants = &constants;
            if (layout.isModulatable)
            {
                // Counts from the node's first parameter, not from `first`, so a module added in
                // two parts keeps its channel numbering. With 2 audio inputs and 94 channels per
                // modulated parameter, the third modulatable one starts at 2 + 94 * 2 = 190.
                int before = 0;
                for (int i = 0; i < local; ++i)
                    before += k.names[i].modulatable ? 1 : 0;
                layout.modInputChannel =
                    k.audioInputs + QXVChannelNames::channelsPerModulatedParameter * before;
                if (const auto* stems = constants.findStems(layout.localName))
                {
                    layout.stems = *stems;
                    layout.localName = stems->parameter; // one shared text
                }
                else
                    layout.stems = makeModulationStems(k.names[local].name);
            }
            layouts.push_back(std::move(layout));
        }
    }

    void add(int moduleNumber, const Kind& k) { add(moduleNumber, k, 0, k.count); }
};

std::vector<QXVParameterLayout> build()
{
    namespace names = QXVParameterNames;
    using namespace QXVModuleIds;
    builds.count();

    const auto macro = kind(names::macro, 0, &QXVMacroKeys::get);
    const auto envelope = kind(names::envelope, 2, &QXVEnvelopeKeys::get);
    const auto lfo = kind(names::morphingLfo, 0, &QXVMorphingLfoKeys::get);
    const auto drawnCurve = kind(names::drawnCurve, 0, &QXVDrawnEnvelopeKeys::get);
    const auto follower = kind(names::envelopeFollower, 2, &QXVFollowerKeys::get);
    const auto keyboard = kind(names::keyboard, 0, &QXVKeyboardStateKeys::get);
    const auto manipulator = kind(names::midiManipulator, 0, &QXVMidiManipulatorKeys::get);
    const auto synth = kind(names::synth, 0, &QXVSynthKeys::get);
    const auto output = kind(names::synthOutput, 4, &QXVSynthOutputKeys::get);
    // Subscripted by effect position, so the entries must stand in the order of the position
    // constants.
    const Kind effects[numEffectPositions] = {
        kind(names::chorus, 2, &QXVChorusKeys::get),
        kind(names::delay, 2, &QXVDelayKeys::get),
        kind(names::filter, 2, &QXVFilterKeys::get),
        kind(names::eq, 2, &QXVEQKeys::get),
        kind(names::distortion, 2, &QXVDistortionKeys::get),
        kind(names::phaser, 2, &QXVPhaserKeys::get),
        kind(names::reverb, 2, &QXVReverbKeys::get),
        kind(names::compressor, 2, &QXVCompressorKeys::get),
        kind(names::shifter, 4, &QXVShifterKeys::get),
        kind(names::flanger, 2, &QXVFlangerKeys::get),
    };
    const int synthMain = static_cast<int>(names::synthMainBlockSize);

    Builder b;
    b.layouts.reserve(numParameters);
    for (int n = 1; n <= 4; ++n)
        b.add(2 + n, macro);
    b.add(7, envelope);
    for (int n = 1; n <= 9; ++n)
    {
        b.add(modulationSlotModuleNumber(n, 0), envelope);
        b.add(modulationSlotModuleNumber(n, 1), lfo);
        b.add(modulationSlotModuleNumber(n, 2), drawnCurve);
        b.add(modulationSlotModuleNumber(n, 3), follower);
    }
    b.add(50, keyboard);
    b.add(51, manipulator);
    b.add(52, synth, 0, synthMain);
    // The slot is the outer loop: the chorus to compressor parameters of one slot lie together
    // before the next slot begins. Swapping the loops would renumber them.
    for (int slot = 0; slot < numEffectSlots; ++slot)
        for (int position = chorusPosition; position <= compressorPosition; ++position)
            b.add(effectModuleNumber(position, slot), effects[position]);
    b.add(172, output);
    // The synth node's remaining names come after the output's, so their table indexes jump while
    // their local indexes run on from synthMain.
    b.add(52, synth, synthMain, synth.count - synthMain);
    for (int slot = 0; slot < numEffectSlots; ++slot)
        b.add(effectModuleNumber(shifterPosition, slot), effects[shifterPosition]);
    for (int slot = 0; slot < numEffectSlots; ++slot)
        b.add(effectModuleNumber(flangerPosition, slot), effects[flangerPosition]);

    jassert(static_cast<int>(b.layouts.size()) == numParameters);
    const auto& ids = parameterIds();
    for (size_t i = 0; i < b.layouts.size(); ++i)
    {
        // Pairs IDs with layouts by position alone, so parameterIds() must follow the same order
        // as the add calls above.
        b.layouts[i].idKey = juce::Identifier(ids[static_cast<int>(i)]);
        b.layouts[i].localNameKey = juce::Identifier(b.layouts[i].localName);
    }
    // A member of a local object is not moved implicitly; without std::move the whole vector would
    // be copied.
    return std::move(b.layouts);
}

struct Tables
{
    std::vector<QXVParameterLayout> layouts;
    // The indexes of each module number, in index order.
    std::vector<std::vector<int>> indexesByModule;
};

Tables buildTables()
{
    // One list more than there are modules, so that a module number can be the subscript directly;
    // list 0 stays empty.
    Tables tables{build(), std::vector<std::vector<int>>(static_cast<size_t>(QXVModuleIds::numModules + 1))};
    for (size_t i = 0; i < tables.layouts.size(); ++i)
        tables.indexesByModule[static_cast<size_t>(tables.layouts[i].moduleNumber)].push_back(
            static_cast<int>(i));
    return tables;
}

const Tables& tables()
{
    // A function-local static is initialised once even when several threads arrive together.
    static const Tables built = buildTables();
    return built;
}

const std::vector<QXVParameterLayout>& layouts()
{
    return tables().layouts;
}
} // namespace

// The pointer stays good until the statics are destroyed, since the table is not changed after it
// is built.
const QXVParameterLayout* find(int index)
{
    const auto& table = layouts();
    return index >= 0 && index < static_cast<int>(table.size()) ? &table[static_cast<size_t>(index)]
                                                                : nullptr;
}

// Reads the counter without calling tables(), so asking does not start a build.
int constructionCount()
{
    return builds.get();
}
} // namespace QXVParameterLayouts

juce::Array<int> parameterIndexesForModule(int moduleNumber)
{
    juce::Array<int> indexes;
    // Must come before the subscript below, which has no bounds check of its own.
    if (moduleNumber < 1 || moduleNumber > QXVModuleIds::numModules)
        return indexes;
    const auto& own = QXVParameterLayouts::tables().indexesByModule[static_cast<size_t>(moduleNumber)];
    indexes.addArray(own.data(), static_cast<int>(own.size()));
    return indexes;
}
