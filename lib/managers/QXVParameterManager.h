#pragma once

#include "core/QXVStringHash.h"
#include "processor/QXVProcessorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>
#include <vector>

// Owner of the table of host parameters (the framework processor owns the objects).
class QXVParameterManager : public QXVProcessorAccess
{
public:
    static constexpr int numParameters = 1533;

    explicit QXVParameterManager(QXVProcessorInterface* processorInterface);

    // Creates every parameter that the definition table provides and hands it to the processor.
    void createParameters(juce::AudioProcessor& processor);

    juce::AudioProcessorParameterWithID* getParameter(int index) const;
    juce::AudioProcessorParameterWithID* getParameter(const juce::String& parameterId) const;
    int getNumCreatedParameters() const;

private:
    std::vector<juce::AudioProcessorParameterWithID*> table;
    std::unordered_map<juce::String, juce::AudioProcessorParameterWithID*> byId;
};
