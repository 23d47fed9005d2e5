#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

// The record of the loaded preset.
struct QXVPresetMeta
{
    juce::String path, name, uid, pack, version;
    bool loaded = false;

    // Empty path and pack, name "Default", uid "NA", version "2.2.1", not loaded.
    void resetToDefaults();
};

// Presets of one instance: the loaded preset's record and the favourite files.
class QXVPresetManager : public QXVProcessorAccess
{
public:
    explicit QXVPresetManager(QXVProcessorInterface* processorInterface);

    const juce::StringArray& getFavoritePresetFiles() const noexcept { return favoritePresetFiles; }
    QXVPresetMeta& getPresetMeta() noexcept { return presetMeta; }

    // The favourites file: preset paths separated by ";".
    static juce::File getFavoritesFile();

private:
    juce::StringArray favoritePresetFiles;
    QXVPresetMeta presetMeta;
};
