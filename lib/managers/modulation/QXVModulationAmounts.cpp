/*
 * Walks each listed parameter over all modulation sources and writes the halved amount and depth
 * range back through the modulation manager. Without a processor or manager it does nothing.
 */
#include "QXVModulationAmounts.h"

#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <limits>

namespace
{
float halved(float value)
{
    // A NaN compares unequal to 0, so it would pass the caller's check and is replaced here.
    if (!std::isfinite(value))
        return 0.0f;
    // In single precision, step by step (ISO mode contracts nothing): -0.4
    // gives -0.19999999.
    const float sum = value + 1.0f;
    const float scaled = sum * 0.5f;
    return scaled - 0.5f;
}
} // namespace

void halveModulationAmounts(const juce::Array<unsigned int>& parameterIndexes,
                            QXVProcessorInterface* processorInterface)
{
    auto* modulation = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
    if (modulation == nullptr)
        return;
    for (const auto index : parameterIndexes)
    {
        // A larger index would not fit the manager's int and could turn negative in the cast.
        if (index > static_cast<unsigned int>(std::numeric_limits<int>::max()))
            continue;
        const auto parameter = static_cast<int>(index);
        for (int source = 0; source < QXVModulationManager::numModulationSources; ++source)
        {
            const float amount = modulation->getModAmount(parameter, source);
            // An absent setting also reads as 0; skipping it keeps unused sources from gaining
            // properties.
            if (amount != 0.0f)
                modulation->setModAmount(parameter, source, halved(amount));
            const float range = modulation->getDepthModRange(parameter, source);
            if (range != 0.0f)
                modulation->setDepthModRange(parameter, source, halved(range));
        }
    }
}
