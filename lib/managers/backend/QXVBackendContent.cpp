/*
 * Gets a content item's file in place and then posts its dispatch message to whoever wants to load
 * it. dispatchContent reads the database record and checks the file; an item without a record goes
 * through _findUnindexed, and a factory item without a usable file goes to _queueDownload. Items
 * on disk that the factory library has not indexed yet are parked under waitingLock until
 * runWaitingDispatches sends them through dispatchContent again. onContentDownloaded updates pack
 * counts and dismisses issues about missing content.
 */
#include "QXVBackendContent.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/QXVFactoryLibrary.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVHarlunePresetDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <filesystem>

// Returns a request only when a download was queued. Null covers the rest, from content already in
// place to a refusal or a parked dispatch, so callers cannot read success or failure from it.
template <typename T>
std::shared_ptr<QXVRequestBase> QXVBackendContent<T>::dispatchContent(const juce::String& name,
                                                                      const juce::String& uuid, int assetType,
                                                                      const juce::String& dispatchMessage)
{
    auto* processor = this->processorInterface;
    if (processor == nullptr)
        return nullptr;
    if (!isContentUuid(uuid))
    {
        // Nothing is built from it: no path, no request.
        processor->log() << QXVLogLevel::WARN << "Content dispatch refused: no content uuid ("
                         << QXVDownloadKind<T>::word << ")";
        // At most 64 characters of the refused text are passed on, however long it is.
        postContentDownloadFailed<T>(processor, uuid.substring(0, 64), assetType);
        return nullptr;
    }

    T record;
    auto* database = processor->getDatabaseManager();
    // A read that failed because another program holds the library is no
    // missing record: nothing is indexed, fetched or reported missing then.
    bool held = false;
    // Fills record and returns true only when a record was found. An empty optional is a failed
    // read, a null pointer inside it a missing record; only the first can set held, and only if
    // the busy counter rose during the read.
    const auto readRecord = [&]
    {
        auto* records = database != nullptr ? database->getRecords() : nullptr;
        if (records == nullptr)
            return false;
        const int busyBefore = database->getAccess().getBusyFailures();
        auto found = records->template findRecord<T>(uuid.toStdString());
        if (!found.has_value())
            held = database->getAccess().getBusyFailures() != busyBefore;
        if (!found.has_value() || *found == nullptr)
            return false;
        record = std::move(**found);
        return true;
    };
    // Here database is not null, because held becomes true only after a read through it. The
    // notice appears only when there is a target to dispatch to, and no download failure is
    // posted.
    const auto refuseWhileHeld = [&]
    {
        processor->log() << QXVLogLevel::WARN
                         << "Content not loaded: another program holds the library: uuid=" << uuid << " ("
                         << QXVDownloadKind<T>::word << ")";
        if (dispatchMessage.isNotEmpty())
            if (auto* issues = processor->getActionableIssueManager())
                issues->addIssue(QXVIssues::libraryBusyNotice(
                                     processor, juce::File(database->getDatabasePath()), "\"" + name + "\""),
                                 true, true);
        return nullptr;
    };
    if (!readRecord())
    {
        if (held)
            return refuseWhileHeld();
        // The item has no record. If the file turns out to be on disk and is indexed now, the
        // record is read again below, since the rest works from its fields.
        const auto found = _findUnindexed(name, uuid, assetType, dispatchMessage);
        if (found == Unindexed::notOnDisk)
            return _queueDownload(name, uuid, assetType, dispatchMessage);
        if (found == Unindexed::handled)
            return nullptr;
        if (!readRecord())
            return held ? refuseWhileHeld() : nullptr;
    }

    if (record.factory)
    {
        // The factory file is looked up by uuid, not by the record's path. A missing or empty one
        // is fetched again, though the record exists.
        if (!_factoryFileUsable(uuid, assetType))
            return _queueDownload(name, uuid, assetType, dispatchMessage);
    }
    else
    {
        // A user file only has to be there; its size is not looked at.
        const auto file = QXVContentFiles::userFileAt(record.path);
        if (file == juce::File() || !file.exists() || file.isDirectory())
        {
            // When the fallback reports true, neither an issue nor a failure follows, as the
            // dispatch counts as dealt with.
            if (tryBundledContentFallback<T>(processor, name, uuid, dispatchMessage, assetType))
                return nullptr;
            if (auto* issues = processor->getActionableIssueManager())
            {
                std::shared_ptr<QXVIssues::IssueBase> issue =
                    std::make_shared<QXVIssues::MissingUserContent<T>>(processor, record);
                issue->dispatchMessage = dispatchMessage;
                issues->addIssue(std::move(issue), true, true);
            }
            postContentDownloadFailed<T>(processor, uuid, assetType);
            return nullptr;
        }
    }

    // Reached only with the file in place, so an issue still reporting this content as missing is
    // dismissed before the target hears of it.
    dismissMissingFactoryContentIssue<T>(processor, record);
    // An empty target (the database rebuild's check) only wants the file in place.
    if (dispatchMessage.isNotEmpty())
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(dispatchMessage, uuid, QXVDownloadKind<T>::number, {}, {});
    return nullptr;
}

// Looks at the disk only, not at the database. Without a content manager it returns false, which
// sends an item that has a record to the download. The check can also delete an empty file,
// through isUsableFactoryFile.
template <typename T> bool QXVBackendContent<T>::_factoryFileUsable(const juce::String& uuid, int assetType)
{
    auto* processor = this->processorInterface;
    auto* content = processor->getBackendContentManager();
    if (content == nullptr)
        return false;
    const auto fileOf = [&](int asset)
    {
        // Decided at compile time by the content type: presets have their own lookup, while
        // wavetables and samples share the choice below.
        if constexpr (QXVDownloadKind<T>::preset)
            return content->getPresetAssetFile(uuid, asset);
        return QXVDownloadKind<T>::wavetable ? content->getWavetableContentFile(uuid, asset)
                                             : content->getSampleContentFile(uuid, asset);
    };
    // A wavetable's or preset's preview needs its own file.
    if (QXVDownloadKind<T>::wavetable || QXVDownloadKind<T>::preset)
        return isUsableFactoryFile(processor, fileOf(assetType));
    // A sample's preview is served by the sample itself when that is on disk.
    if (isUsableFactoryFile(processor, fileOf(QXVContentAssetType::content)))
        return true;
    // The preview file can stand in only for a preview: with nothing but that file on disk, a
    // request for the sample itself gets false.
    return assetType == QXVContentAssetType::preview &&
           isUsableFactoryFile(processor, fileOf(QXVContentAssetType::preview));
}

// Decides what happens to an item without a record. recordStored means the caller can read the
// record now, handled means nothing is left to do for the caller, and notOnDisk means it should
// download. The factory folder is tried first, then the user's folders, and only then the
// back-end.
template <typename T>
typename QXVBackendContent<T>::Unindexed
QXVBackendContent<T>::_findUnindexed(const juce::String& name, const juce::String& uuid, int assetType,
                                     const juce::String& dispatchMessage)
{
    auto* processor = this->processorInterface;
    auto* content = processor->getBackendContentManager();
    if (content != nullptr && !content->isFactoryFolderMissing() && _factoryFileUsable(uuid, assetType))
    {
        // Installed or downloaded before the database knew it (a first start,
        // a moved project, a database made anew).
        if (QXVFactoryLibrary::indexFactoryItem<T>(processor, uuid))
            return Unindexed::recordStored;
        // The record may still arrive while indexing is unfinished, so the dispatch is parked with
        // all its arguments. Once the library is indexed, waiting would bring nothing more, and
        // the failure is posted instead.
        if (!content->isFactoryLibraryIndexed())
        {
            processor->log() << QXVLogLevel::INFO
                             << "Content on disk waits for the factory library: uuid=" << uuid << " ("
                             << QXVDownloadKind<T>::word << ")";
            const std::lock_guard<std::mutex> guard(waitingLock);
            waiting.push_back({name, uuid, assetType, dispatchMessage});
            return Unindexed::handled;
        }
        processor->log() << QXVLogLevel::WARN
                         << "Content on disk has no record, not downloaded: uuid=" << uuid << " ("
                         << QXVDownloadKind<T>::word << ")";
        postContentDownloadFailed<T>(processor, uuid, assetType);
        return Unindexed::handled;
    }
    // The user's own folders, before anything is asked of the back-end.
    if (assetType == QXVContentAssetType::content &&
        tryBundledContentFallback<T>(processor, name, uuid, dispatchMessage, assetType))
        return Unindexed::handled;
    return Unindexed::notOnDisk;
}

// Entries run in the order they were parked. One that still has to wait is parked again for the
// next call.
template <typename T> void QXVBackendContent<T>::runWaitingDispatches()
{
    std::vector<WaitingDispatch> due;
    {
        // The list is swapped out so that dispatchContent runs without the lock. It can reach
        // _findUnindexed, which locks the same non-recursive mutex and appends to waiting; holding
        // the lock here would deadlock.
        const std::lock_guard<std::mutex> guard(waitingLock);
        due.swap(waiting);
    }
    for (const auto& entry : due)
        dispatchContent(entry.name, entry.uuid, entry.assetType, entry.message);
}

// Entries already taken out by runWaitingDispatches are no longer counted, even if their dispatch
// has not run yet.
template <typename T> size_t QXVBackendContent<T>::getNumWaitingDispatches() const
{
    const std::lock_guard<std::mutex> guard(waitingLock);
    return waiting.size();
}

// Usable means present, not a directory and larger than 0 bytes. The answer for an empty file is
// false whether or not it could be deleted, so the caller treats it like a missing one.
bool isUsableFactoryFile(QXVProcessorInterface* processor, const juce::File& file)
{
    if (file == juce::File() || !file.exists() || file.isDirectory())
        return false;
    if (file.getSize() > 0)
        return true;
    // An empty file is never kept; only one inside the factory folder is deleted.
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    // A symbolic link is left in place: its size is that of its target, which may lie elsewhere.
    if (content == nullptr || !file.existsAsFile() || file.isSymbolicLink())
        return false;
    std::error_code error;
    // Resolves links and ".." so that real locations are compared. A file reached through a linked
    // folder inside the factory folder may really lie outside it, and is then kept. The error_code
    // overload reports failure without throwing.
    const auto factory =
        std::filesystem::canonical(content->getFactoryFolder().getFullPathName().toStdString(), error);
    // Skipped after a failed first call, because a second call would overwrite its error.
    const auto real = error ? std::filesystem::path()
                            : std::filesystem::canonical(file.getFullPathName().toStdString(), error);
    if (!error && juce::File(real.string()).isAChildOf(juce::File(factory.string())))
        file.deleteFile();
    return false;
}

// Without a request manager the failure is posted at once, so the requester is not left waiting
// for a download that was never queued.
template <typename T>
std::shared_ptr<QXVRequestBase> QXVBackendContent<T>::_queueDownload(const juce::String& name,
                                                                     const juce::String& uuid, int assetType,
                                                                     const juce::String& dispatchMessage)
{
    auto* requests = this->processorInterface->getRequestManager();
    if (requests == nullptr)
    {
        postContentDownloadFailed<T>(this->processorInterface, uuid, assetType);
        return nullptr;
    }
    std::shared_ptr<QXVContentDownloadRequest<T>> request;
    // The branch must vanish at compile time for other types, whose request pointer cannot hold a
    // preset request. A preset's preview leaves request null here and gets the plain download
    // below.
    if constexpr (QXVDownloadKind<T>::preset)
    {
        // A preset to load comes with what its file embeds.
        if (assetType == QXVContentAssetType::content)
            request = std::make_shared<QXVHarlunePresetDownloadRequest>(this->processorInterface);
    }
    if (request == nullptr)
        request = std::make_shared<QXVContentDownloadRequest<T>>(this->processorInterface);
    // Must come before addRequest, so that the request knows its item and target by the time the
    // manager has it.
    request->initialize(assetType, name, uuid, dispatchMessage);
    return requests->addRequest(request);
}

template <typename T> void QXVBackendContent<T>::onContentDownloaded(const T& record)
{
    this->refreshPackDownloadedCounts({record.pack_id});
    dismissMissingFactoryContentIssue<T>(this->processorInterface, record);
}

// Gathers the distinct packs first, so that each is refreshed once: records from packs a, b and a
// give the list a, b. An empty list refreshes nothing.
template <typename T> void QXVBackendContent<T>::onContentDownloaded(const std::vector<T>& records)
{
    std::vector<std::string> packs;
    for (const auto& record : records)
        if (std::find(packs.begin(), packs.end(), record.pack_id) == packs.end())
            packs.push_back(record.pack_id);
    if (!packs.empty())
        this->refreshPackDownloadedCounts(packs);
    for (const auto& record : records)
        dismissMissingFactoryContentIssue<T>(this->processorInterface, record);
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here. A further content type needs its own line.
template class QXVBackendContent<QXVDBWavetable>;
template class QXVBackendContent<QXVDBSample>;
template class QXVBackendContent<QXVDBPreset>;
