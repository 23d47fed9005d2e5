// The node base's operations on the node state as a whole: reset, load with
// locked properties kept, and copy from another node of the same type.

#include "QXVProcessorNodeBase.h"

#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
constexpr int numSources = QXVNodeHandler_Parameters::numModulationSources;

// The active-mapping properties that a reset writes, by node type.
const QXVStateKeyTable* mappingResetsForNodeType(int nodeType)
{
    switch (nodeType)
    {
    case 2:
        return &QXVStereoSendKeys::mappingResets();
    case 3:
        return &QXVReverbKeys::mappingResets();
    case 9:
        return &QXVShifterKeys::mappingResets();
    case 13:
        return &QXVDrawnEnvelopeKeys::mappingResets();
    case 14:
        return &QXVFollowerKeys::mappingResets();
    case 17:
        return &QXVMorphingLfoKeys::mappingResets();
    case 24:
        return &QXVKeyboardStateKeys::mappingResets();
    default:
        return nullptr;
    }
}

// Room for a node class's own settings beside the routings and range selections.
constexpr int spareStateProperties = 4096;

} // namespace

int QXVProcessorNodeBase::getResetRangeIndex(const QXVParameter& parameter) const
{
    const auto& key = parameter.getMappingStateId();
    if (key.isNull())
        return -1;
    // A node kind's own reset row wins; any other parameter with a choice of
    // mappings returns to its definition's default mapping.
    if (const auto* table = mappingResetsForNodeType(nodeType))
        if (const auto* row = findStateKey(*table, key))
            return static_cast<int>(row->initial);
    const auto& definition = parameter.getDefinition();
    return definition.hasMappingChoice ? definition.defaultMappingIndex : -1;
}

void QXVProcessorNodeBase::resetState()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // The node's bypass belongs to the graph, which keeps it across the reset:
    // the tree keeps saying so, or a save would not hold what plays.
    const auto bypassed = nodeState.getProperty(QXVNodeStateIds::bypassed());
    for (int i = nodeState.getNumChildren(); --i >= 0;)
        nodeState.removeChild(i, nullptr);
    for (int i = nodeState.getNumProperties(); --i >= 0;)
        nodeState.removeProperty(nodeState.getPropertyName(i), nullptr);
    nodeState.setProperty(QXVNodeStateIds::subPresetName(), "DEFAULT", nullptr);
    if (!bypassed.isVoid())
        nodeState.setProperty(QXVNodeStateIds::bypassed(), bypassed, nullptr);

    bindCachedState();
    const auto parameters = parameterHandler->parameters;
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            resetParameter(parameter, true);
    applyStateTree(false);
}

void QXVProcessorNodeBase::resetParameter(QXVParameter* parameter, bool restoreRange)
{
    if (parameter == nullptr)
        return;
    if (parameter->isModulatable() && processorInterface != nullptr)
    {
        auto* modulation = processorInterface->getModulationManager();
        auto* graph = processorInterface->getAudioGraphManager();
        auto* parameterManager = processorInterface->getParameterManager();
        const int index = parameter->getGlobalIndex();
        if (modulation != nullptr && graph != nullptr)
        {
            for (int k = 0; k < numSources; ++k)
            {
                const auto* current =
                    parameterManager != nullptr ? parameterManager->getParameter(index) : parameter;
                if (current != nullptr && current->isModulatable() &&
                    graph->isConnected(k + 3, 0, current->getModuleNumber(),
                                       current->getModInputChannel() + k))
                    modulation->removeModulation(index, k);
            }
        }
    }

    if (restoreRange)
    {
        const int range = getResetRangeIndex(*parameter);
        if (range >= 0)
        {
            nodeState.setProperty(parameter->getMappingStateId(), range, nullptr);
            parameter->setTessalyMappingSkipModel(range);
        }
    }
    parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

void QXVProcessorNodeBase::loadState(juce::ValueTree state, bool ignoreLocks)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    if (!ignoreLocks && session != nullptr && session->tree.isValid())
    {
        const auto locks = getLockedPropertiesTree(*session, moduleNumber);
        std::vector<juce::Identifier> locked;
        for (int i = 0; i < locks.getNumProperties(); ++i)
        {
            const auto name = locks.getPropertyName(i);
            if (QXVSettingRules::boolValue(locks.getProperty(name), false))
                locked.push_back(name);
        }
        if (state.isValid())
            for (const auto& name : locked)
                if (nodeState.hasProperty(name))
                    state.setProperty(name, nodeState.getProperty(name), nullptr);
    }

    // A stored state is outside input. One with far more properties than this
    // node has settings is cut down to the ones the node knows and the first
    // others, so that a damaged preset cannot stall the load.
    const int limit = parameterHandler->getNumKnownProperties() + spareStateProperties;
    if (state.isValid() && state.getNumProperties() > limit)
    {
        juce::ValueTree kept(state.getType());
        int dropped = 0;
        for (int i = 0; i < state.getNumProperties(); ++i)
        {
            const auto name = state.getPropertyName(i);
            if (i < limit || parameterHandler->knowsProperty(name) || name == QXVNodeStateIds::bypassed() ||
                name == QXVNodeStateIds::subPresetName())
                kept.setProperty(name, state.getProperty(name), nullptr);
            else
                ++dropped;
        }
        for (const auto& child : state)
            kept.appendChild(child.createCopy(), nullptr);
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::WARN << "Node state of " << nodeState.getType().toString() << ": " << dropped
                << " of " << state.getNumProperties()
                << " properties skipped; a node state holds no more than " << limit;
        state = kept;
    }

    parameterHandler->takeDamagedSettingCount();
    nodeState.copyPropertiesAndChildrenFrom(state, nullptr);
    if (const int damaged = parameterHandler->takeDamagedSettingCount();
        damaged > 0 && processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Node state of " << nodeState.getType().toString()
                                  << ": " << damaged
                                  << " modulation or range settings hold no finite number; they count as 0";
}

bool QXVProcessorNodeBase::copyStateFrom(QXVProcessorNodeBase* source)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (source == nullptr || source->nodeType != nodeType)
        return false;
    // A node copied onto itself already holds what it would take.
    if (source == this || processorInterface == nullptr)
        return true;

    auto* graph = processorInterface->getAudioGraphManager();
    if (graph != nullptr)
        graph->setRebuildEnabled(false);

    if (auto* presets = processorInterface->getPresetManager())
    {
        auto& actions = presets->getSubPresetActions();
        const auto load = actions.getStandardSubPresetLoadFunction(moduleNumber);
        const auto name = source->nodeState.getProperty(QXVNodeStateIds::subPresetName()).toString();
        load(actions.createSubPresetTree(source->moduleNumber, name));
    }

    auto* modulation = processorInterface->getModulationManager();
    auto* parameterManager = processorInterface->getParameterManager();
    if (modulation != nullptr && graph != nullptr && parameterManager != nullptr)
    {
        const auto targetIndexes = parameterIndexesForModule(moduleNumber);
        const auto sourceIndexes = parameterIndexesForModule(source->moduleNumber);
        const auto sourceParameters = source->parameterHandler->parameters;
        for (const auto* q : sourceParameters)
        {
            if (q == nullptr)
                continue;
            const int row = q->getLocalIndex();
            if (row < 0 || row >= targetIndexes.size() || row >= sourceIndexes.size())
                continue;
            const int t = targetIndexes[row];
            const int s = sourceIndexes[row];

            for (const int m : modulation->getConnectedModulators(t))
                modulation->removeModulation(t, m);

            const auto* sourceParameter = parameterManager->getParameter(s);
            const auto* targetParameter = parameterManager->getParameter(t);
            for (const int u : modulation->getConnectedModulators(s))
            {
                if (sourceParameter == nullptr || !sourceParameter->isModulatable() ||
                    !graph->isConnected(u + 3, 0, source->moduleNumber,
                                        sourceParameter->getModInputChannel() + u) ||
                    !modulation->canAddModulation(t, u))
                    continue;
                const auto record = modulation->getModulation(s, u);
                modulation->addModulation(t, u, true);
                modulation->setModAmount(t, u, record.amount);
                modulation->setModBypass(t, u, record.bypass);
                modulation->setModBiPolar(t, u, record.biPolar);
                modulation->setModRemapSkew(t, u, record.remapSkew);

                const int d = record.depth.depthModulatorIndex;
                if (record.depth.hasDepth && d >= 0 && d < numSources && targetParameter != nullptr)
                {
                    modulation->addDepthModulation(t, d, u, false, false);
                    modulation->setDepthModRange(t, u, record.depth.depthRange);
                }
            }
        }
    }

    if (graph != nullptr)
        graph->setRebuildEnabled(true);
    return true;
}
