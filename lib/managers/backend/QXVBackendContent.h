#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/records/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QXVRequestBase;

// What every content kind (T is QXVDBSample, QXVDBWavetable or QXVDBPreset)
// keeps: its content search and pack search (made in that order), with
// queries at their defaults,
// and the uuids that removal from the library leaves alone.
template <typename T> class QXVBackendContentSearches : public QXVProcessorAccess
{
public:
    using Pack = typename QXVContentKind<T>::Pack;

    explicit QXVBackendContentSearches(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface),
          contentSearch(std::make_unique<QXVBrowserSearch<T>>(processorInterface)),
          packSearch(std::make_unique<QXVBrowserSearch<Pack>>(processorInterface))
    {
    }
    ~QXVBackendContentSearches() override
    {
        reservedUuids.clear();
        packSearch.reset();
        contentSearch.reset();
    }

    void addReservedUuid(std::string uuid) { reservedUuids.push_back(std::move(uuid)); }

    // Re-reads the downloaded counts of the packs into the cached rows of both
    // searches and posts PACK_DOWNLOADED_COUNT_UPDATED (pack, kind number,
    // void, void) once per pack whose rows changed, in ascending uuid order.
    // Any thread but the audio thread; no lock is held while posting.
    void refreshPackDownloadedCounts(const std::vector<std::string>& packUuids)
    {
        auto changed = contentSearch->_refreshDownloadedCounts(packUuids);
        changed.merge(packSearch->_refreshDownloadedCounts(packUuids));
        auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr;
        if (bus == nullptr)
            return;
        for (const auto& uuid : changed)
            bus->postMessage(QXVMessageNames::PACK_DOWNLOADED_COUNT_UPDATED,
                             juce::String::fromUTF8(uuid.c_str()), QXVContentKind<T>::family, {}, {});
    }

    std::unique_ptr<QXVBrowserSearch<T>> contentSearch;
    std::unique_ptr<QXVBrowserSearch<Pack>> packSearch;
    std::vector<std::string> reservedUuids;
};

// The sample, wavetable or preset side of the back-end content. A preset to
// load (asset 0) is fetched by the preset-state download, which unpacks the
// content its file embeds before it is announced.
template <typename T>
class QXVBackendContent : public QXVBackendContentInterface<T>, public QXVBackendContentSearches<T>
{
public:
    explicit QXVBackendContent(QXVProcessorInterface* processorInterface)
        : QXVBackendContentSearches<T>(processorInterface)
    {
    }

    using Pack = typename QXVContentKind<T>::Pack;

    std::shared_ptr<QXVRequestBase> dispatchContent(const juce::String& name, const juce::String& uuid,
                                                    int assetType,
                                                    const juce::String& dispatchMessage) override;
    void onContentDownloaded(const T& record) override;
    void onContentDownloaded(const std::vector<T>& records) override;

    // Runs again each dispatch that waited for the factory library's
    // indexing, in the order they came. Message thread.
    void runWaitingDispatches();
    size_t getNumWaitingDispatches() const;

    // Whether a record or pack uuid must stay in the library: a reserved
    // uuid, or a pack that exists, has downloaded records and all of them
    // reserved. Compared byte for byte; a failed read answers false. Two
    // short reads, on the caller's thread.
    bool isProtectedFromRemoval(const std::string& uuid);

    // Remove one record, or a pack with all of its records, from the library.
    // The protection test runs here; everything else (a user's files to the
    // trash, database, factory files, cached results, counts and messages, in
    // that order) runs afterwards in one job on pool type 5. Factory records
    // stay known with `downloaded` 0; user records, their taggings and an
    // emptied user pack's row go. Files are removed only inside the content
    // folders; a user's file that cannot go to the trash stays, with its
    // record, and the user is told by a notice. Message thread.
    void removeFromLibrary(T record);
    void removePackFromLibrary(const std::string& packUuid);

    // How a deletion treats its target file F.
    enum class FileDeletionType
    {
        MoveToTrash = 0,      // F to the desktop trash; it stays when that fails
        ContainingFolder = 1, // the folder holding F, with everything in it
        Recursive = 2         // F, a folder, with everything in it
    };

    // One file deletion: the target, how, and the folder whose strict child
    // (links resolved) the target must be.
    struct FileDeletion
    {
        juce::File file;
        FileDeletionType type = FileDeletionType::MoveToTrash;
        juce::File insideFolder;
    };

    // Runs one deletion on the calling thread; a target outside its folder is
    // left with one WARN, a missing one counts as deleted. Never follows links.
    // False only when a file to go to the trash could not (it stays, with a WARN).
    static bool performFileDeletion(QXVProcessorInterface* processor, const FileDeletion& deletion);

private:
    // The removal job's body; `weakSelf` reaches this object from the message thread.
    void _removeRecordsFromLibrary(std::vector<T>& records, bool isPackRemoval, Pack pack,
                                   juce::WeakReference<QXVBackendContent> weakSelf);
    void _runPackRemoval(const std::string& packUuid, juce::WeakReference<QXVBackendContent> weakSelf);
    void _queueRemovalJob(std::function<void()> work);
    // Queues one "FileRemovalJob" on pool type 5 for the deletions and returns at once.
    void _deleteFileAsync(std::vector<FileDeletion> deletions);
    // The downloaded files of factory records (after the database writes).
    void _collectFactoryFileDeletions(const std::vector<T>& records, std::vector<FileDeletion>& deletions);
    // Where a user record's file goes: the trash when it lies in one of the
    // content folders by its kind's rule; nothing for a file of the user's own.
    static std::optional<FileDeletion> _userFileDeletion(const T& record);

    std::shared_ptr<QXVRequestBase> _queueDownload(const juce::String& name, const juce::String& uuid,
                                                   int assetType, const juce::String& dispatchMessage);

    // What a uuid without a row came to: a record now stored, handled here
    // (waiting, recovered or refused), or nothing on disk.
    enum class Unindexed
    {
        recordStored,
        handled,
        notOnDisk
    };
    Unindexed _findUnindexed(const juce::String& name, const juce::String& uuid, int assetType,
                             const juce::String& dispatchMessage);
    // Whether the factory file that serves the asset is on disk.
    bool _factoryFileUsable(const juce::String& uuid, int assetType);

    struct WaitingDispatch
    {
        juce::String name;
        juce::String uuid;
        int assetType = 0;
        juce::String message;
    };
    mutable std::mutex waitingLock;
    std::vector<WaitingDispatch> waiting;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVBackendContent)
};

// Whether a factory file is usable: a regular file of a readable size above
// zero. An empty (or unsizeable) file is deleted when its real path lies
// inside the factory folder; a folder is left alone. Any thread but the audio thread.
bool isUsableFactoryFile(QXVProcessorInterface* processor, const juce::File& file);

extern template class QXVBackendContent<QXVDBWavetable>;
extern template class QXVBackendContent<QXVDBSample>;
extern template class QXVBackendContent<QXVDBPreset>;
