#pragma once

#include "core/QXVFileAccess.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// What the back-end content offers the folders below it: each content kind hands a record's
// file to its target, and the manager keeps the factory folder and the browser's searches.
// Implemented in managers/backend/ (QXVBackendContent, QXVBackendContentManager), where the
// interface's file-path helpers are defined too; lower folders reach it through
// QXVProcessorInterface::getBackendContentManager.

class QXVRequestBase;
template <typename T> class QXVBrowserSearch;
template <typename T> class QXVBackendContentSearches;
template <typename T> struct QXVSearchKind;

// One content kind's side of the back-end content (T is QXVDBWavetable,
// QXVDBSample or QXVDBPreset): bringing an item of the library to where it is wanted.
template <typename T> class QXVBackendContentInterface
{
public:
    virtual ~QXVBackendContentInterface() = default;

    // Hands a record's file to its target: when the file (of that asset type
    // for a factory record, at its path for a user record) is on disk, posts
    // `dispatchMessage` with (uuid, kind number, void, void) and answers
    // empty. A missing factory file is downloaded: the queued request is
    // answered, and the message follows once the file has arrived. A missing
    // user file is looked for where the user may have it, else raises the
    // missing-content issue carrying `dispatchMessage` and posts
    // CONTENT_DOWNLOAD_FAILED. A uuid that is not 8-4-4-4-12 hexadecimal
    // builds no path: one WARN and CONTENT_DOWNLOAD_FAILED.
    // A uuid without a row is looked for on disk before anything is asked of
    // the back-end: a factory file under the uuid gets its record from the
    // installed library's record file and is handed on; when that record
    // cannot be had yet (the database is not open), the dispatch waits for
    // the end of the library's indexing and runs again then; a factory file
    // that the ended indexing left without a record gives one WARN and
    // CONTENT_DOWNLOAD_FAILED, never a download. Then the user's folders are
    // searched (as for unknown content); only content found in neither place
    // is downloaded.
    // Message thread.
    virtual std::shared_ptr<QXVRequestBase> dispatchContent(const juce::String& name,
                                                            const juce::String& uuid, int assetType,
                                                            const juce::String& dispatchMessage) = 0;

    // The bookkeeping after a record's content file was stored: its pack's
    // downloaded count and its missing-factory issue. Any thread.
    virtual void onContentDownloaded(const T& record) { juce::ignoreUnused(record); }
    // The same for many records: each pack's count is refreshed once.
    virtual void onContentDownloaded(const std::vector<T>& records)
    {
        for (const auto& record : records)
            onContentDownloaded(record);
    }
};

class QXVBackendContentManagerInterface
{
public:
    virtual ~QXVBackendContentManagerInterface() = default;
    virtual void ensureDefaultUserPack() = 0;

    // Moves a user's content file or folder to the desktop trash; false when
    // it could not be moved, and then it stays where it is. Any thread.
    virtual bool moveUserFileToTrash(const juce::File& item) { return moveToDesktopTrash(item); }

    // True when the factory content folder's path is empty or names nothing on
    // disk (looked up with getFactoryFolder, so a miss raises its issue).
    virtual bool isFactoryFolderMissing() = 0;
    // FACTORY_FOLDER_PATH, by default the product support folder's "Factory".
    // When that names nothing, queues a FactoryFolderNotFound issue and still
    // returns the path.
    virtual juce::File getFactoryFolder() = 0;
    // Accepts only an existing folder named exactly "Factory": stores it, lets
    // the requests parked for it go, posts FACTORY_CONTENT_FOLDER_LOCATED and
    // tells the user. Any other folder is refused with a notice.
    virtual bool setFactoryFolder(const juce::File& folder) = 0;

    // The factory-folder issue's buttons (message thread). "Recreate" makes the
    // default folder anew, empty; while it holds anything, an unconfirmed call
    // only asks for a confirmation and answers false. "Locate" lets the user
    // point at the folder; the issue goes once a valid one is chosen.
    virtual bool recreateFactoryFolder(bool confirmed) = 0;
    // The chooser is titled as given.
    virtual void locateFactoryFolder(const juce::String& title = "Locate factory folder") = 0;

    // Every one of the six searches (sample, wavetable, preset content
    // searches, then their pack searches) gets the default query, and posts
    // its query-changed message.
    virtual void resetAllQueries() {}
    // Stores BROWSER_SORT_TYPE in the session tree and gives each of the six
    // searches, in that order, its query with only the sort changed (each
    // posts its query-changed message). Message thread.
    virtual void setBrowserSortType(int sortType) { juce::ignoreUnused(sortType); }
    // True while any of the six searches is busy.
    virtual bool isAnySearchBusy() { return false; }
    // The browser's mode; local (false, unresolved) until the mode is decided.
    virtual bool isCloudMode() { return false; }
    virtual bool isCloudModeResolved() { return false; }
    // Asks the back-end whether it can be reached; the connection messages
    // that follow decide the mode. Returns at once.
    virtual void enterCloudMode() {}
    // Local mode, remembered as the user's wish.
    virtual void enterLocalMode() {}
    // enterLocalMode on the message thread, later (nothing once the manager
    // is gone): for callers on other threads or holding search locks, since
    // the switch writes the session tree and takes every search lock.
    virtual void postEnterLocalMode() {}

    // The search state of kind T (any of the six); null where none is kept.
    template <typename T> QXVBrowserSearch<T>* getBrowserSearch()
    {
        using Content = typename QXVPackContent<T>::type;
        auto* searches = getSearches(static_cast<Content*>(nullptr));
        if (searches == nullptr)
            return nullptr;
        if constexpr (QXVSearchKind<T>::isPack)
            return searches->packSearch.get();
        else
            return searches->contentSearch.get();
    }
    virtual QXVBackendContentSearches<QXVDBSample>* getSearches(QXVDBSample*) { return nullptr; }
    virtual QXVBackendContentSearches<QXVDBWavetable>* getSearches(QXVDBWavetable*) { return nullptr; }
    virtual QXVBackendContentSearches<QXVDBPreset>* getSearches(QXVDBPreset*) { return nullptr; }
    // Whether this session's indexing of the installed factory library has
    // ended (true where no indexing runs). Until then, content that is on disk
    // but has no record waits for it (see dispatchContent).
    virtual bool isFactoryLibraryIndexed() { return true; }
    // The indexing has ended: the dispatches that waited for it run again, on
    // the message thread. Any thread.
    virtual void onFactoryLibraryIndexed() {}

    // Registers the uuids removal from the library leaves alone: presets
    // "USER" and the one "Default" preset of pack "USER" (none when there are
    // several), wavetables the default wavetable, samples "USER". Once, after
    // the database manager is built.
    virtual void initReservedContentUuids() {}

    // True the first time in this session a stale file of (kind number, uuid,
    // asset type) is asked for again, false after that. Any thread.
    bool claimStaleRedownload(int kind, const std::string& uuid, int assetType)
    {
        const std::lock_guard<std::mutex> guard(staleRedownloadsLock);
        return staleRedownloads.insert(staleKey(kind, uuid, assetType)).second;
    }
    // A stale file's redownload failed: for the rest of the session its
    // stored tag is kept empty, so that a later session asks again. Any thread.
    void recordFailedStaleRedownload(int kind, const std::string& uuid, int assetType)
    {
        const std::lock_guard<std::mutex> guard(staleRedownloadsLock);
        failedStaleRedownloads.insert(staleKey(kind, uuid, assetType));
    }
    bool hasFailedStaleRedownload(int kind, const std::string& uuid, int assetType)
    {
        const std::lock_guard<std::mutex> guard(staleRedownloadsLock);
        return failedStaleRedownloads.count(staleKey(kind, uuid, assetType)) != 0;
    }

    // The per-kind back-end contents; null where none is kept.
    virtual QXVBackendContentInterface<QXVDBWavetable>* getWavetableContent() { return nullptr; }
    virtual QXVBackendContentInterface<QXVDBSample>* getSampleContent() { return nullptr; }
    virtual QXVBackendContentInterface<QXVDBPreset>* getPresetContent() { return nullptr; }
    template <typename T> QXVBackendContentInterface<T>* getBackendContent();

    // The file of a factory item's asset (QXVContentAssetType 0 to 3) below
    // getFactoryFolder: "Wavetables" / uuid / "wavetable.rz_table", its
    // "preview.rz_mp3", "Wavetable Packs" / uuid / "primary_image.png",
    // "Wavetable Pack Authors" / uuid / "primary_image.png", and the same
    // with "Samples", "sample.rz_wav", "Sample Packs" and "Sample Pack
    // Authors". The empty file for any other asset type (without asking for
    // the folder) or for a uuid that is no plain folder name. Neither tested
    // nor created.
    juce::File getWavetableContentFile(const juce::String& uuid, int assetType);
    juce::File getSampleContentFile(const juce::String& uuid, int assetType);

    // The file of a factory preset's asset below getFactoryFolder: "Presets" /
    // uuid / "preset.xml" (0) or "preview.rz_mp3" (1), "Preset Packs" / uuid /
    // "primary_image.png" (2) and "Preset Pack Authors" / uuid /
    // "primary_image.png" (3). The empty file for another asset type (without
    // asking for the folder), and with one WARN for a uuid that is no plain
    // folder name. Neither tested nor created. Any thread.
    juce::File getPresetAssetFile(const juce::String& uuid, int assetType);
    // A preset pack's picture: getPresetAssetFile(packUuid, 2).
    juce::File getPresetPackImageFile(const juce::String& packUuid);
    // The other pictures, "primary_image.png" in "Preset Pack Authors",
    // "Sample Packs", "Sample Pack Authors", "Wavetable Packs" or "Wavetable
    // Pack Authors" / uuid. The empty file, with one WARN, for a uuid that is
    // no plain folder name. Neither tested nor created. Any thread.
    juce::File getPresetPackAuthorImageFile(const juce::String& authorUuid);
    juce::File getSamplePackImageFile(const juce::String& packUuid);
    juce::File getSamplePackAuthorImageFile(const juce::String& authorUuid);
    juce::File getWavetablePackImageFile(const juce::String& packUuid);
    juce::File getWavetablePackAuthorImageFile(const juce::String& authorUuid);
    // The picture of a pack or author record type T: one of the six above.
    template <typename T> juce::File getImageFile(const juce::String& uuid);

protected:
    // Where the interface's own refusals are logged.
    virtual void logWarning(const juce::String& text) { juce::ignoreUnused(text); }

private:
    static std::string staleKey(int kind, const std::string& uuid, int assetType)
    {
        return std::to_string(kind) + "/" + uuid + "/" + std::to_string(assetType);
    }

    // A sample (wavetable false) or wavetable pack or author picture.
    juce::File _pictureFile(bool wavetable, const juce::String& uuid, int assetType);

    std::mutex staleRedownloadsLock;
    std::set<std::string> staleRedownloads;
    std::set<std::string> failedStaleRedownloads;
};

template <typename T> juce::File QXVBackendContentManagerInterface::getImageFile(const juce::String& uuid)
{
    if constexpr (std::is_same_v<T, QXVDBPresetPack>)
        return getPresetPackImageFile(uuid);
    else if constexpr (std::is_same_v<T, QXVDBPresetPackAuthor>)
        return getPresetPackAuthorImageFile(uuid);
    else if constexpr (std::is_same_v<T, QXVDBSamplePack>)
        return getSamplePackImageFile(uuid);
    else if constexpr (std::is_same_v<T, QXVDBSamplePackAuthor>)
        return getSamplePackAuthorImageFile(uuid);
    else if constexpr (std::is_same_v<T, QXVDBWavetablePack>)
        return getWavetablePackImageFile(uuid);
    else
    {
        static_assert(std::is_same_v<T, QXVDBWavetablePackAuthor>, "a pack or pack author record type");
        return getWavetablePackAuthorImageFile(uuid);
    }
}

template <>
inline QXVBackendContentInterface<QXVDBWavetable>* QXVBackendContentManagerInterface::getBackendContent()
{
    return getWavetableContent();
}
template <>
inline QXVBackendContentInterface<QXVDBSample>* QXVBackendContentManagerInterface::getBackendContent()
{
    return getSampleContent();
}
template <>
inline QXVBackendContentInterface<QXVDBPreset>* QXVBackendContentManagerInterface::getBackendContent()
{
    return getPresetContent();
}
