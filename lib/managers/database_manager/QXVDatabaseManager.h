#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

// The content database of the product's support folder.
class QXVDatabaseManager : public QXVProcessorAccess
{
public:
    QXVDatabaseManager(QXVProcessorInterface* processorInterface, const juce::String& databasePath);

    // Integrity result of the start-up check.
    bool isHealthy() const noexcept { return healthy; }
    const juce::String& getIntegrityCheckText() const noexcept { return integrityCheckText; }

    juce::File getDatabaseFile() const { return databaseFile; }

private:
    juce::File databaseFile;
    bool healthy = true;
    juce::String integrityCheckText;
};
