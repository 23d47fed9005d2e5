#pragma once

#include "core/QXVFileAccess.h"
#include "managers/backend/QXVBackendContent.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/session/QXVMessageManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

// Content kinds: sample 0, wavetable 1, preset 2.
//
// The factory-folder operations run on any thread (the request manager asks
// from pool threads); they read the settings store and queue issues, both of
// which guard themselves.
class QXVBackendContentManager : public QXVBackendContentManagerInterface,
                                 public QXVProcessorAccess,
                                 public QXVMessageListener
{
public:
    explicit QXVBackendContentManager(QXVProcessorInterface* processorInterface);
    ~QXVBackendContentManager() override;
    void ensureDefaultUserPack() override {}
    bool moveUserFileToTrash(const juce::File& item) override;
    // Replaces the trash move (null: the desktop trash again). Tests set it
    // while no removal runs.
    void setTrashMoveForTesting(std::function<bool(const juce::File&)> move) { trashMove = std::move(move); }

    bool isFactoryFolderMissing() override;
    juce::File getFactoryFolder() override;
    bool setFactoryFolder(const juce::File& folder) override;
    bool recreateFactoryFolder(bool confirmed) override;
    void locateFactoryFolder(const juce::String& title = "Locate factory folder") override;
    QXVBackendContentInterface<QXVDBWavetable>* getWavetableContent() override
    {
        return wavetableContent.get();
    }
    QXVBackendContentInterface<QXVDBSample>* getSampleContent() override { return sampleContent.get(); }
    QXVBackendContentInterface<QXVDBPreset>* getPresetContent() override { return presetContent.get(); }

    void resetAllQueries() override;
    void setBrowserSortType(int sortType) override;
    bool isAnySearchBusy() override;
    void initReservedContentUuids() override;

    QXVBackendContentSearches<QXVDBSample>* getSearches(QXVDBSample*) override { return sampleContent.get(); }
    QXVBackendContentSearches<QXVDBWavetable>* getSearches(QXVDBWavetable*) override
    {
        return wavetableContent.get();
    }
    QXVBackendContentSearches<QXVDBPreset>* getSearches(QXVDBPreset*) override { return presetContent.get(); }

    // Cloud or local mode. The mode follows NETWORK_CONNECTION_GAINED and
    // NETWORK_CONNECTION_LOST (cloud while connected and wished for; the wish
    // is stored only while connected) once a connection outcome is known or
    // the mode was decided; the first decision gives the deferred searches
    // their run (with sort 0 instead of "recent" in local mode, unless a
    // host's state set the sort before it), a later change resets every
    // query. Message thread.
    bool isCloudMode() override { return cloudMode.load(); }
    bool isCloudModeResolved() override { return cloudModeResolved.load(); }
    // The reachability check: a ping whose success stores the wish for cloud
    // mode (on the message thread) and whose outcome always reaches the
    // connection messages.
    void enterCloudMode() override;
    void enterLocalMode() override { setCloudMode(false, true); }
    bool isFactoryLibraryIndexed() override { return factoryLibraryIndexed.load(); }
    void onFactoryLibraryIndexed() override;
    void postEnterLocalMode() override;
    // Applies a mode and stores it as the wish when asked; posts
    // BROWSER_ENTERED_CLOUD_MODE or BROWSER_ENTERED_LOCAL_MODE every time.
    void setCloudMode(bool cloud, bool persist);

    // The kinds' own objects, with their searches and reserved uuids.
    QXVBackendContent<QXVDBSample>& samples() { return *sampleContent; }
    QXVBackendContent<QXVDBWavetable>& wavetables() { return *wavetableContent; }
    QXVBackendContent<QXVDBPreset>& presets() { return *presetContent; }

    // The product support folder's child "Factory" (the product folder is
    // created when missing, "Factory" is not).
    static juce::File getDefaultFactoryFolder();

    // Replaces the folder chooser of "Locate" (null restores the framework's
    // chooser) and returns the previous replacement. The chooser calls back
    // with the chosen folder, or an empty file when the user cancelled.
    using FolderChooser = std::function<void(std::function<void(const juce::File&)> chosen)>;
    static FolderChooser setFolderChooserForTesting(FolderChooser chooser);

protected:
    void logWarning(const juce::String& text) override;

private:
    void _removeFactoryFolderIssues();
    void _refreshCloudMode(const QXVMessage* message);
    bool _cloudWish();

    // Visits the six searches in their fixed order.
    template <typename Visit> void _forEachSearch(Visit&& visit);

    // Made in this order: samples, wavetables, presets (destroyed in reverse).
    std::unique_ptr<QXVBackendContent<QXVDBSample>> sampleContent;
    std::unique_ptr<QXVBackendContent<QXVDBWavetable>> wavetableContent;
    std::unique_ptr<QXVBackendContent<QXVDBPreset>> presetContent;

    std::function<bool(const juce::File&)> trashMove;

    // The open "Locate" dialog; it goes (without calling back) with the manager.
    std::unique_ptr<juce::FileChooser> chooser;

    // Set by the first miss after the folder was last found: only that miss
    // asks for the issue popup.
    std::atomic<bool> missReported{false};

    std::atomic<bool> factoryLibraryIndexed{false};
    std::atomic<bool> cloudMode{false};
    std::atomic<bool> cloudModeResolved{false};
    // Lives as long as the manager: work posted to the message thread checks it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
