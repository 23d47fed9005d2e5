#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>

// Embeds the content files a state refers to and writes them out again.
class QXVBundledContentManager : public QXVProcessorAccess
{
public:
    QXVBundledContentManager(QXVProcessorInterface* processorInterface, juce::String cacheFolderPath,
                             std::map<juce::String, juce::String> entries)
        : QXVProcessorAccess(processorInterface), cacheFolder(std::move(cacheFolderPath)),
          map(std::move(entries))
    {
    }

    virtual void unbundleContent(const juce::ValueTree& presetState) { juce::ignoreUnused(presetState); }

    juce::String cacheFolder;
    std::map<juce::String, juce::String> map;
};
