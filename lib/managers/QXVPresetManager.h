#pragma once

#include "managers/QXVSubPresetActions.h"
#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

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
    QXVSubPresetActions& getSubPresetActions() noexcept { return *subPresetActions; }

    // The favourites file: preset paths separated by ";".
    static juce::File getFavoritesFile();

    // The state writer's last step, once the preset state is in presetRoot:
    // with shouldBundle set and a bundled content manager in place, the
    // content the instance plays is embedded ("BinaryContent"). The host's
    // project state passes shouldBundleSessionContent, a preset save the
    // choice of its save request. The writer's thread; never the audio thread.
    void bundleWrittenState(juce::ValueTree presetRoot, bool shouldBundle);

protected:
    // The sub-preset actions in force (tests put a double in place).
    void setSubPresetActions(std::unique_ptr<QXVSubPresetActions> actions)
    {
        subPresetActions = std::move(actions);
    }

private:
    juce::StringArray favoritePresetFiles;
    QXVPresetMeta presetMeta;
    std::unique_ptr<QXVSubPresetActions> subPresetActions;
};
