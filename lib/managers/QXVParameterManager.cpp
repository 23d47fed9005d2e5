/*
 * Finds host parameters by index in a fixed-size table or by ID in a map, and answers null for
 * whatever is absent.
 */
#include "QXVParameterManager.h"

// All numParameters slots exist from the start but hold null, so an index in range can still yield
// null.
QXVParameterManager::QXVParameterManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), table(static_cast<size_t>(numParameters), nullptr)
{
}

void QXVParameterManager::createParameters(juce::AudioProcessor& processor)
{
    // The parameter definition table is not part of this build yet; no rows, no parameters.
    juce::ignoreUnused(processor);
}

juce::AudioProcessorParameterWithID* QXVParameterManager::getParameter(int index) const
{
    if (index < 0 || index >= static_cast<int>(table.size()))
        return nullptr;
    return table[static_cast<size_t>(index)];
}

juce::AudioProcessorParameterWithID* QXVParameterManager::getParameter(const juce::String& parameterId) const
{
    auto it = byId.find(parameterId);
    return it != byId.end() ? it->second : nullptr;
}

// Counts the map's entries; the table's size is 1533 from construction and says nothing about
// creation.
int QXVParameterManager::getNumCreatedParameters() const
{
    return static_cast<int>(byId.size());
}
