/*
 * Joins each parameter's layout with its row record to make its definition. An index is looked up
 * in the row blocks, then buildParameterDefinition copies place and wiring from the layout and
 * names and mappings from the row. getParameterDefinition does this anew for each call, while
 * getSharedParameterDefinition keeps one result per index behind a lock.
 */
#include "QXVParameterTable.h"

#include "constants/QXVModuleIds.h"
#include "parameters/QXVEffectRows.h"
#include "parameters/QXVModulatorRows.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVSynthOscillatorRows.h"
#include "parameters/QXVSynthVoiceRows.h"

#include <mutex>
#include <vector>

namespace
{
// The slot of a module, as its ID ends: the letter of an effect slot
// ("..._SlotC") or the number of a modulation slot ("..._Mod_Slot_3").
juce::String slotLabelOf(int moduleNumber)
{
    // One character is enough while slots are single letters or the numbers 1 to 9; a two-digit
    // slot would lose its first digit.
    const auto id = QXVModuleIds::moduleIdForNumber(moduleNumber);
    return id.getLastCharacters(1);
}

// Looks up the module ID only for texts that hold the placeholder. For a module ID ending in
// "_SlotC", "X {slot}" becomes "X C".
juce::String rowText(const char* text, int moduleNumber)
{
    const auto value = juce::String::fromUTF8(text);
    return value.contains("{slot}") ? value.replace("{slot}", slotLabelOf(moduleNumber)) : value;
}
} // namespace

const std::vector<QXVParameterRowBlock>& parameterRowBlocks()
{
    // Row blocks are added here as the node rows are written.
    static const std::vector<QXVParameterRowBlock> blocks{
        // The modulators, the keyboard and the MIDI manipulator.
        QXVModulatorRows::macros(),
        QXVModulatorRows::ampEnvelope(),
        QXVModulatorRows::slotEnvelopes(),
        QXVModulatorRows::slotModulators(),
        QXVModulatorRows::keyboardAndManipulator(),
        QXVSynthOscillatorRows::block(),
        QXVSynthVoiceRows::block(),
        QXVSynthVoiceRows::gainBlock(),
        // The effects, each block repeating in the nine slots.
        QXVEffectRows::chorus(),
        QXVEffectRows::delay(),
        QXVEffectRows::filter(),
        QXVEffectRows::eq(),
        QXVEffectRows::distortion(),
        QXVEffectRows::phaser(),
        QXVEffectRows::reverb(),
        QXVEffectRows::compressor(),
        QXVEffectRows::shifter(),
        QXVEffectRows::flanger(),
    };
    return blocks;
}

const QXVParameterRow* findParameterRow(int index)
{
    for (const auto& block : parameterRowBlocks())
    {
        for (int repeat = 0; repeat < block.repeats; ++repeat)
        {
            // With firstIndex 100, count 5 and stride 20, index 122 has offset 22 in the first
            // repeat, a miss, and 2 in the second, which gives rows[2]. Indexes between two
            // repeats match neither and are left to other blocks.
            const int offset = index - (block.firstIndex + repeat * block.stride);
            if (offset >= 0 && offset < block.count)
                return &block.rows[offset];
        }
    }
    return nullptr;
}

// Needs a fresh record: mappings are appended, and the choice fields are written only when there
// is a choice.
void buildParameterDefinition(int index, const QXVParameterRow* row, QXVParameterDefinition& d)
{
    const auto* layout = QXVParameterLayouts::find(index);
    // Also guards the parameterIds() subscript below, since a layout exists only for an index
    // inside the table.
    if (layout == nullptr || row == nullptr)
        return;

    d.shortName = rowText(row->shortName, layout->moduleNumber);
    d.displayName = rowText(row->displayName, layout->moduleNumber);
    d.parameterID = QXVModuleIds::parameterIds()[index];
    d.moduleNumber = layout->moduleNumber;
    d.localIndex = layout->localIndex;
    d.localName = layout->localName;
    d.versionHint = layout->versionHint;
    d.isModulatable = layout->isModulatable;
    d.modInputChannel = layout->modInputChannel;
    d.modAmountID = layout->stems.amount;
    d.modBypassID = layout->stems.bypass;
    d.modBiPolarID = layout->stems.biPolar;
    d.modRemapSkewID = layout->stems.remapSkew;
    d.depthModRangeID = layout->stems.depthRange;

    // Keeps the loop below inside the row's fixed array of five, whatever count the row states.
    const int numMappings = juce::jlimit(1, QXVParameterRow::maxMappings, row->numMappings);
    if (numMappings > 1)
    {
        d.hasMappingChoice = true;
        d.defaultMappingIndex = juce::jlimit(0, numMappings - 1, row->defaultMappingIndex);
        // Prefers the node kind's ready-made key and builds one from the name only when the kind
        // has none.
        const auto* key =
            layout->kindConstants != nullptr ? layout->kindConstants->findMappingKey(d.localName) : nullptr;
        d.mappingStateID = key != nullptr ? *key : makeConstantKey(d.localName + "TessalyMapping");
    }
    d.mappings.ensureStorageAllocated(numMappings);
    for (int i = 0; i < numMappings; ++i)
    {
        const auto& m = row->mappings[i];
        d.mappings.add(
            makeParameterRange(m.kind, m.start, m.end, m.interval, m.skew, m.defaultValue, m.symmetricSkew));
    }
}

QXVParameterDefinition getParameterDefinition(int index)
{
    QXVParameterDefinition definition;
    buildParameterDefinition(index, findParameterRow(index), definition);
    return definition;
}

std::shared_ptr<const QXVParameterDefinition> getSharedParameterDefinition(int index)
{
    // An index outside the table gets a new default record on each call and never reaches the
    // store, whose vector has no place for it.
    if (index < 0 || index >= QXVModuleIds::numParameters)
        return std::make_shared<const QXVParameterDefinition>(getParameterDefinition(index));
    // The parameters hold their own references, which outlive the store.
    struct Store
    {
        std::mutex lock;
        std::vector<std::shared_ptr<const QXVParameterDefinition>> made;
    };
    static Store store;
    // Held while the definition is made, so two threads asking for the same index get the same
    // object. The making does not call back into this function, which would deadlock on this
    // mutex.
    const std::lock_guard<std::mutex> guard(store.lock);
    if (store.made.empty())
        store.made.resize(static_cast<size_t>(QXVModuleIds::numParameters));
    // The reference holds because the vector is sized only once, before any entry is taken.
    auto& entry = store.made[static_cast<size_t>(index)];
    if (entry == nullptr)
        entry = std::make_shared<const QXVParameterDefinition>(getParameterDefinition(index));
    return entry;
}
