/*
 * Rebuilds the content library in two stages. Under a file lock it builds a new database beside
 * the old one, fills it from the user's preset folders and the installed factory library, and puts
 * it in place. After that it works on the new database: it asks the back-end for factory items
 * still without a record, corrects the downloaded flags, dispatches the loaded preset again and
 * imports user wavetables. The later steps rely on the records made by the earlier ones, so their
 * order matters. Stop requests are tested between steps and inside the longer waits.
 */
#include "QXVRebuildDatabaseJob.h"

#include "constants/QXVContentFileNames.h"
#include "core/QXVMessageThread.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserDetailRequest.h"
#include "managers/content/QXVFactoryLibrary.h"
#include "managers/database_manager/QXVDatabaseFileLock.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <set>

namespace
{
// The factory layout of a content kind: its folder and its content file's name.
template <typename T> struct RebuildKind
{
    // These flags pick the folder, the file name and the path lookup for each kind, so the job's
    // templates can stay free of special cases.
    static constexpr bool preset = std::is_same_v<T, QXVDBPreset>;
    static constexpr bool wavetable = std::is_same_v<T, QXVDBWavetable>;
    static const char* folder()
    {
        return preset      ? QXVContentFolderNames::presets
               : wavetable ? QXVContentFolderNames::wavetables
                           : QXVContentFolderNames::samples;
    }
    static std::string fileName()
    {
        return preset ? presetFileName() : wavetable ? wavetableContentFileName() : sampleContentFileName();
    }
    static juce::File contentFile(QXVBackendContentManagerInterface& content, const juce::String& uuid)
    {
        if constexpr (preset)
            return content.getPresetAssetFile(uuid, QXVContentAssetType::content);
        else if constexpr (wavetable)
            return content.getWavetableContentFile(uuid, QXVContentAssetType::content);
        else
            return content.getSampleContentFile(uuid, QXVContentAssetType::content);
    }
};

void logLine(QXVProcessorInterface* processor, QXVLogLevel level, const juce::String& text)
{
    if (processor != nullptr)
        processor->log() << level << text;
}

// Gives null when any link of the chain is missing, so callers need just one test.
QXVDatabaseRecords* recordsOf(QXVProcessorInterface* processor)
{
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    return database != nullptr ? database->getRecords() : nullptr;
}

// Runs `work` on the message thread and waits for it, in 100 ms steps that
// test `shouldStop`. A stop before it started keeps it from running at all.
bool runOnMessageThread(std::function<void()> work, const std::function<bool()>& shouldStop)
{
    // The state is shared by the waiting thread and the posted callback. It is held by shared_ptr
    // because after a stop the waiter returns, while the callback may still be in the message
    // queue and will read `cancelled` later.
    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        bool cancelled = false;
        bool done = false;
    };
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return false;
    // On the message thread the work runs directly: posting it and then waiting would block the
    // very thread that has to run it.
    if (qxv::isMessageThreadOrLocked())
    {
        work();
        return true;
    }
    auto shared = std::make_shared<Shared>();
    const bool posted = juce::MessageManager::callAsync(
        [shared, work = std::move(work)]
        {
            // The lock is held during the whole of `work`, so testing `cancelled` and running are
            // one step. The waiter cannot leave halfway through either, because it needs this
            // mutex to return from wait_for. It follows that `work` must not wait for the job's
            // thread.
            const std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->cancelled)
                return;
            work();
            shared->done = true;
            shared->changed.notify_all();
        });
    if (!posted)
        return false;
    std::unique_lock<std::mutex> guard(shared->lock);
    while (!shared->done)
    {
        // Setting `cancelled` under the lock is what guarantees that a callback arriving later
        // does nothing.
        if (shouldStop())
        {
            shared->cancelled = true;
            return false;
        }
        // Waiting releases the mutex and so lets the callback in. The notification ends the wait
        // early, the 100 ms limit makes a stop noticed, and the loop tests `done` again after each
        // wake-up.
        shared->changed.wait_for(guard, std::chrono::milliseconds(100));
    }
    return true;
}
} // namespace

//==============================================================================
juce::ThreadPoolJob::JobStatus QXVRebuildDatabaseJob::runJob()
{
    auto* processor = processorInterface;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    if (database == nullptr || database->getAdmin() == nullptr)
        return jobHasFinished;
    logLine(processor, QXVLogLevel::INFO, "Beginning database rebuild.");

    // Replacement of the file, under the lock every instance on it shares.
    {
        const auto path = database->getAdmin()->getDatabasePath();
        QXVDatabaseFileLock rebuildLock;
        // A database without a path or in memory has no file to share with other instances, so the
        // lock is taken only for a real path. The lock file is the database path with ".lock"
        // added. The wait for it ends on the timeout or on a stop.
        if (path.isNotEmpty() && path != ":memory:" &&
            !rebuildLock.acquire(juce::File(path + ".lock"), rebuildLockTimeoutMs,
                                 [this] { return shouldExit(); }))
        {
            logLine(processor, QXVLogLevel::ERROR,
                    "Database rebuild failed: the library is busy in another instance.");
            if (auto* issues = processor->getActionableIssueManager())
                issues->addIssue(std::make_shared<QXVIssues::CorruptDatabase>(processor), true, true);
            return jobHasFinished;
        }

        using Outcome = QXVDatabaseReplaceResult::Outcome;
        auto* admin = database->getAdmin();
        const auto folder = juce::File(path).getParentDirectory().getFullPathName();
        // Logs the outcomes that end the job and returns true for them. It is applied to the
        // result of the beginning and again to that of the finish, since either can report a full
        // disk, a failure or a library that has been repaired already.
        const auto stopped = [&](const QXVDatabaseReplaceResult& result)
        {
            if (result.outcome == Outcome::alreadyRepaired)
            {
                logLine(processor, QXVLogLevel::INFO, "Library was already repaired; reopened.");
                return true;
            }
            if (result.outcome == Outcome::diskFull)
            {
                // The manager's notice says so; nothing else is offered.
                logLine(processor, QXVLogLevel::ERROR,
                        "Database rebuild stopped: the disk that holds " + folder +
                            " is full; the library stays as it was.");
                return true;
            }
            if (result.outcome == Outcome::failed)
            {
                logLine(
                    processor, QXVLogLevel::ERROR,
                    "Database rebuild failed: the new library could not be built; the library stays as it "
                    "was.");
                if (auto* issues = processor->getActionableIssueManager())
                    issues->addIssue(std::make_shared<QXVIssues::CorruptDatabase>(processor), true, true);
                return true;
            }
            return false;
        };

        // The new library is built beside the old one, which stays in place until it is complete.
        const auto begun = admin->beginDatabaseRebuild();
        if (stopped(begun))
            return jobHasFinished;

        // User presets, then the installed factory library's own records: the
        // verification later asks the back-end only for what they do not cover.
        if (auto* presets = processor->getPresetManager())
            presets->getPresetFolderActions().rescanUserPresetFolders(false);
        if (!shouldExit())
            QXVFactoryLibrary::indexFactoryLibrary(processor);
        // Up to here the new library is only being built, so a stop gives it up and the old one
        // stays in use. After the finish below there is nothing left to abandon, and a stop only
        // cuts the remaining steps short.
        if (shouldExit())
        {
            admin->abandonDatabaseRebuild();
            _logCancelled();
            return jobHasFinished;
        }

        // Only a build in progress has to be finished. For any other outcome that passed the first
        // check, the result of the beginning is already the final one and its backups are logged
        // below.
        const auto result = begun.outcome == Outcome::building ? admin->finishDatabaseRebuild() : begun;
        if (stopped(result))
            return jobHasFinished;
        for (const auto& backup : result.backups)
            logLine(processor, QXVLogLevel::INFO, "Damaged database kept as " + backup);
    }

    // Reachability, on this thread, without a say in the connection state.
    QXVPingTestRequest ping(processor);
    ping.affectsConnectionState = false;
    // The ping is run directly and not queued, so its answer is known before the next line. Being
    // offline skips only the back-end verification; the steps that need just the disk still run.
    const bool reachable = ping.performRequest().isSuccessful();

    if (reachable)
    {
        _verifyFactoryRecords<QXVDBPreset>();
        _verifyFactoryRecords<QXVDBWavetable>();
        _verifyFactoryRecords<QXVDBSample>();
        // The flags are corrected only after the detail requests have ended, so that records they
        // add are covered as well.
        if (!_waitForRequests())
        {
            _logCancelled();
            return jobHasFinished;
        }
    }
    else
    {
        logLine(processor, QXVLogLevel::WARN, "Database rebuild proceeding with no network connection.");
    }

    // Downloaded flags, kind by kind.
    for (int kind = 0; kind < 3; ++kind)
    {
        if (shouldExit())
        {
            _logCancelled();
            return jobHasFinished;
        }
        if (kind == 0)
            _syncDownloadedFlags<QXVDBPreset>();
        else if (kind == 1)
            _syncDownloadedFlags<QXVDBWavetable>();
        else
            _syncDownloadedFlags<QXVDBSample>();
    }

    _checkSessionPreset();

    if (!_importUserWavetables())
    {
        _logCancelled();
        return jobHasFinished;
    }

    // Comes last, so that queries run afresh see the records and flags in their final state.
    if (auto* content = processor->getBackendContentManager())
        content->resetAllQueries();
    logLine(processor, QXVLogLevel::INFO, "Database rebuild complete.");
    return jobHasFinished;
}

void QXVRebuildDatabaseJob::_logCancelled()
{
    logLine(processorInterface, QXVLogLevel::WARN, "Database rebuild cancelled before completion.");
}

//==============================================================================
template <typename T> void QXVRebuildDatabaseJob::_verifyFactoryRecords()
{
    auto* processor = processorInterface;
    auto* requests = processor != nullptr ? processor->getRequestManager() : nullptr;
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* records = recordsOf(processor);
    if (content == nullptr)
        return;

    const auto folder = content->getFactoryFolder().getChildFile(RebuildKind<T>::folder());
    juce::Array<juce::File> files;
    // Without the folder the list stays empty, and the log line below reports 0 on disk and 0
    // unindexed.
    if (folder.isDirectory())
        files = folder.findChildFiles(juce::File::findFiles, true, juce::String(RebuildKind<T>::fileName()));
    // The order of a directory listing is the file system's; a sorted one reads the same everywhere.
    files.sort();

    std::vector<juce::String> unindexed;
    for (const auto& file : files)
    {
        // Each item has a folder named by its uuid with a content file of fixed name inside, so
        // the uuid is read from the parent folder and not from the file.
        const auto uuid = file.getParentDirectory().getFileName();
        if (!isContentUuid(uuid))
        {
            // No reader takes such an id; it is counted on disk but never asked for.
            logLine(processor, QXVLogLevel::WARN,
                    juce::String("Factory folder name is no content uuid: ") + RebuildKind<T>::folder() +
                        "/" + uuid.substring(0, 64));
            continue;
        }
        const auto found = records != nullptr ? records->template findRecord<T>(uuid.toStdString())
                                              : std::optional<std::unique_ptr<T>>();
        // A failed lookup and a record that does not exist are treated alike: asking once more
        // costs a request, while skipping the item would leave it out of the library.
        if (!found.has_value() || *found == nullptr)
            unindexed.push_back(uuid);
    }
    // Files in folders with an unusable name are part of the first number but not of the second:
    // with 10 files, one such folder and 7 records found, the line reads 10 on disk, 2 unindexed.
    logLine(processor, QXVLogLevel::INFO,
            juce::String(RebuildKind<T>::folder()) + ": " + juce::String(files.size()) + " on disk, " +
                juce::String(static_cast<int>(unindexed.size())) + " unindexed.");

    // Tested only now, so the counts are logged even when there is nothing to send requests with.
    if (requests == nullptr)
        return;
    for (const auto& uuid : unindexed)
    {
        auto request = std::make_shared<QXVBrowserDetailRequest<T>>(processor, uuid);
        request->onSuccess = _detailRequestOnSuccess<T>();
        // The handlers capture the processor and not the job, because a cancelled job may be gone
        // while its requests are still running.
        request->onFailure = [processor](const QXVRequestResponse&)
        { logLine(processor, QXVLogLevel::WARN, "Detail request failed during database rebuild."); };
        request->poolType = poolTypeOfDetails;
        request->affectsConnectionState = false;
        // A declined duplicate answers with its queued twin: that one is waited for.
        if (auto queued = requests->addRequest(request))
            _requests.push_back(std::move(queued));
    }
}

template <typename T>
std::function<void(const QXVRequestResponse&)> QXVRebuildDatabaseJob::_detailRequestOnSuccess() const
{
    auto* processor = processorInterface;
    return [processor](const QXVRequestResponse& response)
    {
        if (!response.isSuccessful() || !response.responseText.has_value())
        {
            logLine(processor, QXVLogLevel::WARN, "Detail request failed during database rebuild.");
            return;
        }
        if (!isValidJson(*response.responseText, processor))
        {
            logLine(processor, QXVLogLevel::WARN, "Invalid JSON in detail response during database rebuild.");
            return;
        }
        // Exceptions are turned off for this parse; a text that fails gives a discarded value,
        // which is no object, and so ends in the null-item branch below.
        const auto document = nlohmann::json::parse(response.responseText->toStdString(), nullptr, false);
        // Points into `document` and is valid only while that lives, so the item has to be
        // processed before the handler returns.
        const nlohmann::json* item = nullptr;
        if (document.is_object())
        {
            const auto data = document.find("data");
            if (data != document.end() && data->is_object())
            {
                // The item is expected as {"data": {<detailKey>: {...}}}. A JSON null in its
                // place, as for an item the back-end does not know, is no object and leaves `item`
                // null.
                const auto member = data->find(QXVDownloadKind<T>::detailKey);
                if (member != data->end() && member->is_object())
                    item = &*member;
            }
        }
        if (item == nullptr)
        {
            logLine(processor, QXVLogLevel::WARN, "Null detail data in response during database rebuild.");
            return;
        }
        // Records only: a repair queues no downloads of files the user has or never asked for.
        QXVDetailOptions options;
        options.queueRequests = false;
        processContentDetailJson<T>(processor, *item, options);
    };
}

// Waits for every request collected so far and returns false only when the job was asked to stop.
// Finished includes requests that failed; their handlers have logged that, and the rebuild goes on
// without those records.
bool QXVRebuildDatabaseJob::_waitForRequests()
{
    for (;;)
    {
        const bool allDone =
            std::all_of(_requests.begin(), _requests.end(),
                        [](const std::shared_ptr<QXVRequestBase>& request)
                        { return request->state.load() == static_cast<int>(QXVRequestState::Finished); });
        // An empty list counts as done, so a library without gaps does not wait. A stop that
        // arrives together with the last answer is still reported as a stop.
        if (allDone)
            return !shouldExit();
        if (shouldExit())
            return false;
        juce::Thread::sleep(100);
    }
}

//==============================================================================
template <typename T> void QXVRebuildDatabaseJob::_syncDownloadedFlags()
{
    auto* processor = processorInterface;
    auto* records = recordsOf(processor);
    auto* content = processor->getBackendContentManager();
    if (records == nullptr || content == nullptr)
        return;
    // A failed query is read as an empty list, so in that case no flag is touched.
    const auto factoryRecords = records->getAccess()
                                    ->template getAll<T>("WHERE {T}.factory = ?"_sql, {true})
                                    .value_or(std::vector<T>());
    std::vector<T> changed;
    for (const auto& record : factoryRecords)
    {
        const bool present =
            isUsableFactoryFile(processor, RebuildKind<T>::contentFile(*content, record.uuid));
        // Only records whose flag differs are collected. With 500 records and 3 differences the
        // write below covers 3, and none is made when all agree.
        if (record.downloaded != present)
        {
            changed.push_back(record);
            changed.back().downloaded = present;
        }
    }
    if (!changed.empty())
        records->upsertRecords(changed);
}

void QXVRebuildDatabaseJob::_checkSessionPreset()
{
    auto* processor = processorInterface;
    // An early way out that avoids posting work to the message thread when there is no preset
    // manager.
    if (processor->getPresetManager() == nullptr)
        return;
    // The loaded preset's record and the dispatch belong to the message thread.
    runOnMessageThread(
        [processor]
        {
            // The managers are looked up again inside the callback, as some time may pass between
            // posting and running it.
            auto* presets = processor->getPresetManager();
            auto* content = processor->getBackendContentManager();
            auto* records = recordsOf(processor);
            if (presets == nullptr || content == nullptr || records == nullptr)
                return;
            const auto meta = presets->getPresetMeta();
            if (meta.uid.isEmpty())
                return;
            const auto found = records->findRecord<QXVDBPreset>(meta.uid.toStdString());
            // The loaded preset may have no record in the new library, for example if it was never
            // stored there; it is then left alone.
            if (!found.has_value() || *found == nullptr)
                return;
            if (auto* presetContent = content->getPresetContent())
                presetContent->dispatchContent(meta.name, meta.uid, QXVContentAssetType::content, {});
        },
        [this] { return shouldExit(); });
}

// Returns false only when the job was asked to stop. Having no database, no folder or nothing to
// import is a normal end and returns true, so the rebuild still completes.
bool QXVRebuildDatabaseJob::_importUserWavetables()
{
    auto* processor = processorInterface;
    auto* database = processor->getDatabaseManager();
    auto* records = recordsOf(processor);
    if (database == nullptr || records == nullptr)
        return true;
    const auto folder = getImportedWavetablesFolder();
    if (!folder.isDirectory())
        return true;
    auto files = folder.findChildFiles(juce::File::findFiles, true, "*.rz_table");
    if (files.isEmpty())
        return true;
    files.sort();

    // Each file is read once: its uuid travels with it.
    std::vector<std::pair<juce::File, std::string>> hashed;
    std::vector<std::string> uuids;
    for (const auto& file : files)
    {
        // Reading files for their hashes can take long in a big folder, so a stop is tested before
        // each one. Nothing has been written by then.
        if (shouldExit())
            return false;
        hashed.emplace_back(file, uuidFromFileHash(file));
        uuids.push_back(hashed.back().second);
    }
    // Only user records are looked for, so a file whose uuid is known just as factory content
    // still counts as unindexed. If the query fails the list is empty and every file goes on to
    // the import.
    const auto indexed = records->getAccess()
                             ->getAll<QXVDBWavetable>("WHERE {T}.factory = ? AND {T}.uuid IN (?)"_sql,
                                                      {false, uuids}, QXVChunking::byList)
                             .value_or(std::vector<QXVDBWavetable>());
    // With 5 files and 3 records found, 2 are left to import; with 5 found the difference is 0 and
    // the step ends here.
    const int unindexed = files.size() - static_cast<int>(indexed.size());
    if (unindexed <= 0)
    {
        logLine(processor, QXVLogLevel::INFO,
                "User wavetables: " + juce::String(files.size()) + " on disk, all indexed.");
        return true;
    }
    logLine(processor, QXVLogLevel::INFO,
            "User wavetables: " + juce::String(files.size()) + " on disk, " + juce::String(unindexed) +
                " unindexed.");
    std::set<std::string> known;
    for (const auto& record : indexed)
        known.insert(record.uuid);
    // The import takes the uuids along: no file is read a second time for its hash.
    std::vector<std::pair<juce::File, std::string>> remaining;
    // The uuids are moved out of `hashed`, which must not be read after this loop.
    for (auto& [file, uuid] : hashed)
        if (known.count(uuid) == 0)
            remaining.emplace_back(file, std::move(uuid));
    // Files with equal uuids share one record, so the difference above can be positive although no
    // file remains; the import is then not called.
    if (!remaining.empty())
        if (auto* userContent = database->getUserContent())
            userContent->addBatchOfHashedUserContentToDatabase<QXVDBWavetable>(std::move(remaining));
    return true;
}

// These instantiations give the member templates defined in this file a linkable form for the
// three content kinds, so that other units can call them through the header's declarations.
template void QXVRebuildDatabaseJob::_verifyFactoryRecords<QXVDBPreset>();
template void QXVRebuildDatabaseJob::_verifyFactoryRecords<QXVDBWavetable>();
template void QXVRebuildDatabaseJob::_verifyFactoryRecords<QXVDBSample>();
template void QXVRebuildDatabaseJob::_syncDownloadedFlags<QXVDBPreset>();
template void QXVRebuildDatabaseJob::_syncDownloadedFlags<QXVDBWavetable>();
template void QXVRebuildDatabaseJob::_syncDownloadedFlags<QXVDBSample>();
template std::function<void(const QXVRequestResponse&)>
QXVRebuildDatabaseJob::_detailRequestOnSuccess<QXVDBPreset>() const;
template std::function<void(const QXVRequestResponse&)>
QXVRebuildDatabaseJob::_detailRequestOnSuccess<QXVDBWavetable>() const;
template std::function<void(const QXVRequestResponse&)>
QXVRebuildDatabaseJob::_detailRequestOnSuccess<QXVDBSample>() const;
