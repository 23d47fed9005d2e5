#include "QXVNodeHandler_Parameters.h"

#include "graph/QXVProcessorNodeBase.h"
#include "parameters/QXVNodeParameterInterface.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace
{
template <typename Type>
void bindToNodeState(juce::CachedValue<Type>& value, juce::ValueTree& state, const juce::Identifier& id)
{
    if (value.getValueTree() != state || value.getPropertyID() != id || value.getUndoManager() != nullptr)
        value.referTo(state, id, nullptr, Type());
}
} // namespace

QXVNodeHandler_Parameters::QXVNodeHandler_Parameters(QXVProcessorNodeBase& owner, int numRows) : node(owner)
{
    const auto rows = static_cast<size_t>(juce::jmax(0, numRows));
    parameters.assign(rows, nullptr);
    modulatedValues.assign(rows, 0.0f);
    modulationSums.assign(rows, 0.0f);
    modulatedRows.assign(rows, false);
    effectiveAmounts.assign(rows * numModulationSources, 0.0f);
    routings.resize(rows);
    node.nodeState.addListener(this);
}

QXVNodeHandler_Parameters::~QXVNodeHandler_Parameters()
{
    node.nodeState.removeListener(this);
}

void QXVNodeHandler_Parameters::prepare()
{
    for (size_t row = 0; row < parameters.size(); ++row)
    {
        auto* parameter = parameters[row];
        if (parameter == nullptr || !parameter->isModulatable())
            continue;
        const int base = parameter->getModInputChannel();
        auto& records = routings[row];
        for (int k = 0; k < static_cast<int>(records.size()); ++k)
        {
            auto& r = *records[static_cast<size_t>(k)];
            r.modInChannel = base + k;
            r.depthInChannel = base + numModulationSources + k;
            bindToNodeState(r.amount, node.nodeState, r.propertyIds[0]);
            bindToNodeState(r.bypass, node.nodeState, r.propertyIds[1]);
            bindToNodeState(r.biPolar, node.nodeState, r.propertyIds[2]);
            bindToNodeState(r.remapSkew, node.nodeState, r.propertyIds[3]);
            bindToNodeState(r.depthModRange, node.nodeState, r.propertyIds[4]);
        }
    }

    // One processor block's worth of this node's samples, in single precision:
    // a node at the processor's rate gets exactly one block.
    int steps = 0;
    if (auto* processorInterface = node.getProcessorInterface())
    {
        if (auto* processor = processorInterface->getProcessor())
        {
            const auto hostRate = static_cast<float>(processor->getSampleRate());
            if (hostRate > 0.0f)
            {
                const float blockSeconds = static_cast<float>(processor->getBlockSize()) / hostRate;
                steps = static_cast<int>(std::floor(blockSeconds * static_cast<float>(node.getSampleRate())));
            }
        }
    }
    for (auto* parameter : parameters)
    {
        if (parameter == nullptr)
            continue;
        parameter->setRampLength(juce::jmax(0, steps));
        parameter->jumpSmootherToValue();
    }
}

void QXVNodeHandler_Parameters::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    for (auto* parameter : parameters)
    {
        if (parameter == nullptr || parameter->getMappingStateId() != property)
            continue;
        if (!node.nodeState.hasProperty(property))
            continue;
        // A range never changes in the middle of a block.
        const juce::ScopedLock sl(node.getCallbackLock());
        parameter->setTessalyMappingSkipModel(static_cast<int>(node.nodeState.getProperty(property)));
    }
}
