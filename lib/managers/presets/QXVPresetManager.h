#pragma once

#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

// The record of the preset the plug-in holds. While a state is applied,
// `version` holds that state's version; at every other time the build's.
struct QXVPresetMeta
{
    juce::String path, name, uid, pack, version;
    bool loaded = false;

    // Empty path and pack, name "Default", uid "NA", version "2.2.1", not loaded.
    void resetToDefaults();
};

// Preset names, compared without regard to case, as preset saving looks them
// up (it fills the index from the content database).
class QXVPresetNameIndex : public QXVProcessorAccess
{
public:
    struct CaseInsensitiveLess
    {
        bool operator()(const juce::String& a, const juce::String& b) const
        {
            return a.compareIgnoreCase(b) < 0;
        }
    };

    explicit QXVPresetNameIndex(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
    }

    // Name to preset file path.
    std::map<juce::String, juce::String, CaseInsensitiveLess> names;
};

// The third action object beside the preset and sub-preset actions: the
// user preset folders' rescan.
using QXVAuxiliaryPresetActions = QXVPresetFolderActions;

// Presets of one instance: the loaded preset's record, the actions that load
// presets and sub-presets, the favourite files and the name index.
class QXVPresetManager : public QXVProcessorAccess
{
public:
    explicit QXVPresetManager(QXVProcessorInterface* processorInterface);
    ~QXVPresetManager() override;

    // Each lives as long as the manager.
    QXVPresetActions& getPresetActions() noexcept { return *presetActions; }
    QXVPresetNameIndex& getPresetNameIndex() noexcept { return *nameIndex; }
    QXVAuxiliaryPresetActions& getAuxiliaryActions() noexcept { return *auxiliaryActions; }
    QXVPresetFolderActions& getPresetFolderActions() noexcept { return *auxiliaryActions; }
    const juce::StringArray& getFavoritePresetFiles() const noexcept { return favoritePresetFiles; }
    QXVPresetMeta& getPresetMeta() noexcept { return presetMeta; }
    QXVSubPresetActions& getSubPresetActions() noexcept { return *subPresetActions; }
    QXVPresetTagCache& getPresetTagCache() noexcept { return tagCache; }
    // While a host's state of the graph that plays is applied in place: the
    // content its nodes name is the content they name already (message thread).
    bool isApplyingInPlace() const noexcept { return applyingInPlace; }
    void setApplyingInPlace(bool inPlace) noexcept { applyingInPlace = inPlace; }

    // The legacy favourites file: absolute preset paths separated by ";". It is
    // read once at construction (at most 1 MiB; relative and empty pieces are
    // skipped) and never written: the content database's favourites count.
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
    // The preset actions in force (tests put a double in place).
    void setPresetActions(std::unique_ptr<QXVPresetActions> actions) { presetActions = std::move(actions); }

private:
    void readFavorites();

    juce::StringArray favoritePresetFiles;
    std::unique_ptr<QXVPresetNameIndex> nameIndex;
    std::unique_ptr<QXVPresetActions> presetActions;
    std::unique_ptr<QXVSubPresetActions> subPresetActions;
    std::unique_ptr<QXVAuxiliaryPresetActions> auxiliaryActions;
    QXVPresetMeta presetMeta;
    QXVPresetTagCache tagCache;
    bool applyingInPlace = false;
};
