#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <functional>

// Start-up records, the one-time repairs and the rebuild of the storage.
class QXVDatabaseAdmin : public QXVDatabaseService
{
public:
    QXVDatabaseAdmin(QXVProcessorInterface* processorInterface, QXVDatabaseAccess* access,
                     const juce::String* integrityCheckText, const juce::String* databasePath,
                     std::function<void()> reinitialize);

    // Removes taggings that attach a preset to a tag meant for preset packs;
    // runs once per installation (the global setting PRESET_TAGGINGS_SANITIZED).
    void sanitizePresetTaggings();

    // Closes the storage and builds it anew over the same path (the rebuild job).
    void reinitializeDatabase();

    bool isDatabaseHealthy() const noexcept { return access->isHealthy(); }
    juce::String getIntegrityCheckText() const;
    const juce::String& getDatabasePath() const noexcept { return *databasePath; }

private:
    const juce::String* integrityCheckText = nullptr;
    const juce::String* databasePath = nullptr;
    std::function<void()> reinitialize;
};
