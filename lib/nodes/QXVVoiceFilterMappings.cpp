/*
 * Switches one voice filter's stored mapping properties to the ranges its new mode needs and
 * raises the synth node's matching pending flags. Each property is compared before it is written,
 * so going from mode 40 to 45 with the indexes 1 and 0 already stored touches neither state nor
 * flags.
 */
#include "QXVVoiceFilterMappings.h"

#include "constants/QXVEngineNodeKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"

namespace
{
// Writes an active-mapping property when it is absent or holds another index.
bool writeMapping(juce::ValueTree& state, const juce::Identifier& key, int index)
{
    if (state.hasProperty(key) && readActiveMappingIndex(state, key) == index)
        return false;
    state.setProperty(key, index, nullptr);
    return true;
}
} // namespace

bool QXVVoiceFilterMappings::applyFilterMode(QXVTessalyNode& synth, int filter, int mode)
{
    if (filter != 1 && filter != 2)
        return false;
    const juce::String prefix = "Filter" + juce::String(filter);
    auto& state = synth.nodeState;

    if (writeMapping(state, juce::Identifier(prefix + "MorphTessalyMapping"), morphMappingForMode(mode)))
        synth.raisePendingMorph(filter);

    const juce::Identifier resonanceKey(prefix + "NormResonanceTessalyMapping");
    const int resonanceMapping = resonanceMappingForMode(mode);
    if (!state.hasProperty(resonanceKey) || readActiveMappingIndex(state, resonanceKey) != resonanceMapping)
    {
        const int row =
            filter == 1 ? QXVTessalyNode::filter1ResonanceRow : QXVTessalyNode::filter2ResonanceRow;
        const auto& rows = synth.parameterHandler->parameters;
        const auto* resonance =
            row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : nullptr;
        // Read before writeMapping below changes the range, so the value handed to the pending
        // flag still belongs to the old one; a missing row gives 0.
        const float kept = resonance != nullptr ? resonance->getPlainValue() : 0.0f;
        writeMapping(state, resonanceKey, resonanceMapping);
        synth.raisePendingResonance(filter, kept);
    }
    return true;
}
