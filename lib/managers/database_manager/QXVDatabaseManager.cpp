#include "QXVDatabaseManager.h"

#include "core/QXVDiskSpace.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "services/QXVProcessorInterface.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

namespace
{
void logLine(QXVProcessorInterface* processor, QXVLogLevel level, const juce::String& text)
{
    if (processor != nullptr)
        processor->log() << level << text;
    else
        writeLogLineDirect(text, level);
}
std::mutex copyOverrideLock;
QXVDatabaseManager::CopyFunction copyOverride;

bool copyForBackup(const juce::File& from, const juce::File& to)
{
    {
        const std::lock_guard<std::mutex> guard(copyOverrideLock);
        if (copyOverride != nullptr)
            return copyOverride(from, to);
    }
    // Written under a temporary name and renamed: a backup is whole or absent.
    const juce::File partial(to.getFullPathName() + ".partial");
    if (!from.copyFileTo(partial))
    {
        partial.deleteFile();
        return false;
    }
    if (!partial.moveFileTo(to))
    {
        partial.deleteFile();
        return false;
    }
    return true;
}

void removeFileAndJournal(const juce::String& path)
{
    for (const char* suffix : {"-journal", ""})
        std::remove((path + suffix).toRawUTF8());
}

// How long the repair's copy into the database file waits for other connections.
constexpr int copyBusyTimeoutMs = 5000;

// "yyyymmddThhmmssZ" of the present UTC time.
juce::String utcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A connection's own wait for the lock while another program keeps it.
constexpr int lockedOutBusyMs = 0;

// The files of a backup (its name is taken when any of them exists).
const char* const backupSuffixes[] = {"-journal", "-wal", "-shm", ""};
} // namespace

void QXVDatabaseManager::setBackupCopyForTesting(CopyFunction copy)
{
    const std::lock_guard<std::mutex> guard(copyOverrideLock);
    copyOverride = std::move(copy);
}

QXVDatabaseManager::FileIdentity QXVDatabaseManager::identityOf(const juce::String& path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &info) != 0)
        return {};
    return {static_cast<juce::uint64>(info.st_dev), static_cast<juce::uint64>(info.st_ino),
            static_cast<juce::int64>(info.st_size),
            static_cast<juce::int64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, true};
}

QXVDatabaseManager::QXVDatabaseManager(QXVProcessorInterface* processorInterface, const juce::String& path)
    : QXVProcessorAccess(processorInterface),
      databasePath(path.isNotEmpty() ? path
                                     : getProductSupportSubfolder("brenvik.db", false).getFullPathName())
{
    journalMode = databasePath == ":memory:" ? QXVJournalMode::Memory : QXVJournalMode::Delete;
    setupTurns = std::make_unique<QXVDatabaseTurnstile>(
        journalMode == QXVJournalMode::Memory ? std::string() : databasePath.toStdString(),
        constructionBudgetMs);

    // A folder or file the user made read-only (or another user owns) is
    // named as such; a check that fails for it is no damage to repair.
    if (journalMode != QXVJournalMode::Memory)
    {
        const juce::File file(databasePath);
        if (file.getParentDirectory().isDirectory() && !hasWriteAccess(file.getParentDirectory()))
            unwritableItem = file.getParentDirectory().getFullPathName();
        else if (file.exists() && !hasWriteAccess(file))
            unwritableItem = databasePath;
        if (unwritableItem.isNotEmpty())
        {
            logLine(processorInterface, QXVLogLevel::WARN,
                    "No write access to " + unwritableItem + "; the library cannot be saved");
            if (processorInterface != nullptr)
                if (auto* issues = processorInterface->getActionableIssueManager())
                    issues->addIssue(
                        QXVIssues::noWriteAccessNotice(processorInterface, juce::File(unwritableItem)), true,
                        true);
        }
    }

    // Nothing in the constructor waits long for another connection's lock.
    phaseBudgetMs = constructionBudgetMs;
    phaseBusyMs = constructionBudgetMs / 4;
    _constructDatabase();
    phaseBudgetMs = QXVDatabaseRetryRule::maxElapsedMs;
    waitingForLock = lockedOut;
    access = std::make_unique<QXVDatabaseAccess>(processorInterface, &lock, &storage, &isDatabaseHealthy);
    access->setLockedOutFlag(&waitingForLock);
    access->setLockedOutRetry([this] { return _tryOpeningNow(); });
    if (journalMode != QXVJournalMode::Memory)
    {
        access->setBeforeOperation([this] { _followReplacedFile(); });
        access->setDiskFullCheck([this](const std::system_error& error)
                                 { return _isDiskFullFailure(error); });
    }
    // A load on a full disk says so at once: nothing the library or a preset
    // writes can be relied on until space is freed. The check runs first, so
    // that the notice says whether the library is damaged.
    const bool fullAtLoad = journalMode != QXVJournalMode::Memory && !isDiskFull() &&
                            QXVDiskSpace::isFull(juce::File(databasePath).getParentDirectory());
    if (fullAtLoad)
        diskFull = true;
    if (!waitingForLock)
        _checkDatabaseIntegrity();
    if (fullAtLoad)
    {
        const juce::ScopedLock sl(lock);
        _reportDiskFull("too little free space");
    }

    QXVDatabaseRebuildSteps rebuildSteps;
    rebuildSteps.begin = [this] { return _beginRebuild(); };
    rebuildSteps.finish = [this] { return _finishRebuild(); };
    rebuildSteps.abandon = [this]
    {
        const juce::ScopedLock sl(lock);
        if (rebuilding)
            _abandonRebuild();
    };
    adminService = std::make_unique<QXVDatabaseAdmin>(
        processorInterface, access.get(), &integrityCheckText, &databasePath, [this] { reinitialize(); },
        std::move(rebuildSteps));
    recordsService = std::make_unique<QXVDatabaseRecords>(processorInterface, access.get());
    tagsService = std::make_unique<QXVDatabaseTags>(processorInterface, access.get());
    searchService = std::make_unique<QXVDatabaseSearch>(processorInterface, access.get());
    favoritesService = std::make_unique<QXVDatabaseFavorites>(processorInterface, access.get());
    userContentService = std::make_unique<QXVDatabaseUserContent>(processorInterface, access.get());

    if (waitingForLock)
    {
        _startWaitingForLock();
        return;
    }
    adminService->ensureStartupRecords();
    adminService->sanitizePresetTaggings();
}

void QXVDatabaseManager::_startWaitingForLock()
{
    logLine(processorInterface, QXVLogLevel::WARN,
            "Database is locked by another program: " + databasePath +
                "; the library opens in the background once it is free");
    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(QXVIssues::databaseLockedNotice(processorInterface, juce::File(databasePath)),
                             true, true);
    lockWaiter = std::thread([this] { _waitForLock(); });
}

void QXVDatabaseManager::_waitForLock()
{
    juce::Thread::setCurrentThreadName("Database lock wait");
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard(waitMutex);
            waitWake.wait_for(guard, std::chrono::milliseconds(retryPeriodMs),
                              [this] { return stopWaiting || !waitingForLock.load(); });
            if (stopWaiting)
                return;
        }
        {
            const juce::ScopedLock sl(lock);
            if (waitingForLock && !_setUpWithinBudget())
                continue;
            const std::lock_guard<std::mutex> guard(waitMutex);
            waitingForLock = false;
        }
        _finishOpening();
        return;
    }
}

bool QXVDatabaseManager::_setUpWithinBudget()
{
    // The connection does not wait itself: a phase that finds the file busy
    // is tried again every retry step within the budget, and not again once
    // the waiting is to end, so that a deletion meets no try under way.
    phaseBudgetMs = constructionBudgetMs;
    phaseBusyMs = 0;
    const bool done = storage != nullptr && storage->isOpen() && _setUpSchema(__PRETTY_FUNCTION__);
    phaseBudgetMs = QXVDatabaseRetryRule::maxElapsedMs;
    return done;
}

bool QXVDatabaseManager::_tryOpeningNow()
{
    const juce::ScopedLock sl(lock);
    if (!waitingForLock)
        return true;
    // Not while the instance is being made (its construction has just found
    // the file held, and the host waits for the construction) nor once the
    // waiting is to end; otherwise not more often than the background tries:
    // while another program keeps the lock, the operations between two tries
    // give up at once.
    if (stopWaiting.load() || (processorInterface != nullptr && !processorInterface->isWhole.load()))
        return false;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now < nextOpeningTryMs)
        return false;
    nextOpeningTryMs = now + retryPeriodMs;
    if (!_setUpWithinBudget())
        return false;
    {
        const std::lock_guard<std::mutex> guard(waitMutex);
        waitingForLock = false;
    }
    // The background finishes the opening (its records, notice and callback) now.
    waitWake.notify_all();
    return true;
}

void QXVDatabaseManager::_finishOpening()
{
    _checkDatabaseIntegrity();
    adminService->ensureStartupRecords();
    adminService->sanitizePresetTaggings();
    logLine(processorInterface, QXVLogLevel::INFO,
            "Database is free again; the library is open: " + databasePath + gaveUpWhileHeld());
    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            for (const auto& issue : issues->getIssues())
                if (auto* notice = dynamic_cast<QXVIssues::SupportFileNotice*>(issue.get());
                    notice != nullptr && notice->title == "Database locked by another program")
                    issues->removeIssue(issue);
    std::function<void()> opened;
    {
        const std::lock_guard<std::mutex> guard(waitMutex);
        opened = std::move(openedCallback);
        openedCallback = nullptr;
    }
    if (opened != nullptr)
        opened();
}

bool QXVDatabaseManager::whenOpened(std::function<void()> opened)
{
    const std::lock_guard<std::mutex> guard(waitMutex);
    if (!waitingForLock.load())
        return false;
    openedCallback = std::move(opened);
    return true;
}

juce::String QXVDatabaseManager::gaveUpWhileHeld() const
{
    const int failures = access != nullptr ? access->getLockedOutFailures() : 0;
    return failures > 0 ? "; " + juce::String(failures) + " library operations gave up while it was held"
                        : juce::String();
}

void QXVDatabaseManager::stopWaitingForLock()
{
    bool stoppedNow = false;
    {
        const std::lock_guard<std::mutex> guard(waitMutex);
        // A try under way gives up at its next step.
        stoppedNow = !stopWaiting.exchange(true);
        openedCallback = nullptr;
    }
    waitWake.notify_all();
    // What the opening would have done is left to the next start, which does
    // it in any case; the file holds nothing half-written of this instance's.
    if (stoppedNow && waitingForLock.load())
        logLine(processorInterface, QXVLogLevel::INFO,
                "Database is still locked by another program as the instance closes: " + databasePath +
                    "; its start-up records and the library's rescan are left to the next start" +
                    gaveUpWhileHeld());
    if (lockWaiter.joinable() && lockWaiter.get_id() != std::this_thread::get_id())
        lockWaiter.join();
}

QXVDatabaseManager::~QXVDatabaseManager()
{
    stopWaitingForLock();
    {
        // A repair stopped while it built: its new file goes, the old one was never touched.
        const juce::ScopedLock sl(lock);
        if (rebuilding)
        {
            storage.reset();
            removeFileAndJournal(getRebuildPath());
            rebuilding = false;
        }
    }
    adminService.reset();
    recordsService.reset();
    tagsService.reset();
    searchService.reset();
    favoritesService.reset();
    userContentService.reset();
    access.reset();

    const juce::ScopedLock sl(lock);
    storage.reset();
}

juce::String QXVDatabaseManager::getIntegrityCheckText() const
{
    const juce::ScopedLock sl(lock);
    return integrityCheckText;
}

void QXVDatabaseManager::reinitialize()
{
    const juce::ScopedLock sl(lock);
    storage.reset();
    _constructDatabase();
    _checkDatabaseIntegrity();
}

bool QXVDatabaseManager::_reopen()
{
    const juce::ScopedLock sl(lock);
    storage.reset();
    _constructDatabase();
    _checkDatabaseIntegrity();
    return isDatabaseHealthy.load();
}

void QXVDatabaseManager::_followReplacedFile()
{
    // The rebuild's new file is this instance's own until it is put in place.
    if (rebuilding)
        return;
    const auto present = identityOf(databasePath);
    // A missing file is being replaced right now: the old connection serves
    // until the new file is there.
    if (!present.valid)
        return;
    if (!(present == openedIdentity))
    {
        const bool passed = _reopen();
        logLine(processorInterface, QXVLogLevel::INFO,
                "Database file was replaced by another instance; reopened.");
        if (passed)
            reopenedSinceDamage = true;
    }
    else
    {
        // A log another program left beside the file (this connection would
        // refuse to read it): rolled in, so that reads go on.
        if (QXVDatabaseStorage::hasWriteAheadLog(databasePath.toStdString()))
            _leaveWriteAheadLog();
        // Another instance's repair writes its library into this same file
        // with a new stamp; read only after the file changed.
        if (present.modifiedNs == stampReadAtModifiedNs)
            return;
        const auto stamp = _readRepairStamp();
        if (stamp != StampRead::unreadable)
            stampReadAtModifiedNs = present.modifiedNs;
        if (stamp != StampRead::changed)
            return;
        logLine(processorInterface, QXVLogLevel::INFO,
                "Database file was repaired by another instance; reopened.");
        if (!isDatabaseHealthy.load() && !_passesCheckAgain())
            return;
        reopenedSinceDamage = true;
    }
    if (!isDatabaseHealthy.load() || processorInterface == nullptr)
        return;
    if (auto* issues = processorInterface->getActionableIssueManager())
        for (const auto& issue : issues->getIssues())
            if (dynamic_cast<QXVIssues::CorruptDatabase*>(issue.get()) != nullptr)
                issues->removeIssue(issue);
}

bool QXVDatabaseManager::_leaveWriteAheadLog()
{
    if (storage == nullptr)
        return false;
    try
    {
        storage->leaveWriteAheadLog(100);
        walConversionFailed = false;
        logLine(processorInterface, QXVLogLevel::INFO,
                "Database " + databasePath + " had a write-ahead log; rolled into the file and removed.");
        return true;
    }
    catch (const std::system_error& error)
    {
        if (!walConversionFailed)
            logLine(processorInterface, QXVLogLevel::WARN,
                    "Database " + databasePath +
                        " has a write-ahead log that could not be rolled in: " + juce::String(error.what()));
        walConversionFailed = true;
        return false;
    }
}

QXVDatabaseManager::StampRead QXVDatabaseManager::_readRepairStamp()
{
    if (storage == nullptr || !storage->isOpen())
        return StampRead::unreadable;
    try
    {
        const int stamp = storage->getApplicationId();
        const bool same = stamp == repairStamp;
        repairStamp = stamp;
        return same ? StampRead::same : StampRead::changed;
    }
    catch (const std::system_error&)
    {
        storage->rollbackIfInTransaction();
        return StampRead::unreadable;
    }
}

bool QXVDatabaseManager::_passesCheckAgain()
{
    if (storage == nullptr || !storage->isOpen())
        return false;
    try
    {
        const auto messages = storage->quickCheck();
        if (messages.size() != 1 || messages.front() != "ok")
            return false;
    }
    catch (const std::system_error&)
    {
        storage->rollbackIfInTransaction();
        return false;
    }
    isDatabaseHealthy = true;
    integrityCheckText = "0_ok";
    return true;
}

bool QXVDatabaseManager::_isDiskFullFailure(const std::system_error& error)
{
    if (error.code().category() != sqliteErrorCategory())
        return false;
    const int code = error.code().value();
    const int systemErrno = storage != nullptr ? storage->getFailureErrno() : 0;
    const bool full =
        code == SQLITE_FULL || QXVDiskSpace::isDiskFullErrno(systemErrno) ||
        (code == SQLITE_IOERR && QXVDiskSpace::isFull(juce::File(databasePath).getParentDirectory()));
    if (full)
        _reportDiskFull(juce::String(error.what()));
    return full;
}

void QXVDatabaseManager::_reportDiskFull(const juce::String& reason)
{
    diskFull = true;
    if (diskFullReported)
        return;
    diskFullReported = true;
    _logDiskFull(reason);
    _raiseDiskFullNotice();
}

void QXVDatabaseManager::_logDiskFull(const juce::String& reason)
{
    const auto folder = juce::File(databasePath).getParentDirectory();
    const auto state = damagedOnFullDisk ? "the library is damaged and a repair needs " +
                                               juce::String(_repairNeedsBytes()) + " bytes free;"
                                         : juce::String("the library is not damaged,");
    logLine(processorInterface, QXVLogLevel::WARN,
            "Disk full: " + folder.getFullPathName() + " (" + juce::String(QXVDiskSpace::freeBytes(folder)) +
                " bytes free; " + reason + "); " + state + " nothing is saved until space is freed");
}

void QXVDatabaseManager::_stopRepairForRoom(juce::int64 needed)
{
    const auto reason = "a repair needs " + juce::String(needed) + " bytes";
    // A repair is asked of a damaged library: the line and the notice say
    // so, with the room it needs, also when the disk was reported before.
    if (!isDatabaseHealthy.load() && !damagedOnFullDisk)
    {
        damagedOnFullDisk = true;
        if (diskFullReported)
        {
            _logDiskFull(reason);
            _raiseDiskFullNotice();
        }
    }
    _reportDiskFull(reason);
}

juce::int64 QXVDatabaseManager::_repairNeedsBytes() const
{
    const juce::File database(databasePath);
    return rebuildNeedsBytes(database.existsAsFile() ? database.getSize() : 0, std::nullopt);
}

void QXVDatabaseManager::_raiseDiskFullNotice()
{
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    const auto folder = juce::File(databasePath).getParentDirectory();
    std::shared_ptr<QXVIssues::SupportFileNotice> notice =
        damagedOnFullDisk
            ? QXVIssues::damagedLibraryOnFullDiskNotice(processorInterface, folder, _repairNeedsBytes())
            : QXVIssues::diskFullNotice(processorInterface, folder);
    // One raised before the check found the damage says otherwise: this one takes its place.
    for (const auto& queued : issues->getIssues())
        if (auto* same = dynamic_cast<QXVIssues::SupportFileNotice*>(queued.get());
            same != nullptr && same->getUniqueIdentifier() == notice->getUniqueIdentifier() &&
            same->remedy != notice->remedy)
            issues->removeIssue(queued);
    issues->addIssue(notice, true, true);
}

juce::String QXVDatabaseManager::_freeBackupName() const
{
    const auto folder = juce::File(databasePath).getParentDirectory();
    const juce::String base = "brenvik_corrupt_backup-" + utcStamp();
    juce::String name = base;
    const auto taken = [&](const juce::String& candidate)
    {
        for (const char* suffix : backupSuffixes)
            if (folder.getChildFile(candidate + ".db" + suffix).exists())
                return true;
        return false;
    };
    for (int n = 2; taken(name); ++n)
        name = base + "-" + juce::String(n);
    return name;
}

juce::int64 QXVDatabaseManager::rebuildNeedsBytes(juce::int64 oldSize, std::optional<juce::int64> builtSize)
{
    // The backup and the journal of the pages written over take the old size
    // each; a new file not yet built is counted at the old size, a built one
    // only by what the file grows; the margin keeps the disk from filling.
    const auto growth = builtSize.has_value() ? std::max<juce::int64>(0, *builtSize - oldSize) : oldSize;
    return 2 * oldSize + growth + QXVDiskSpace::fullBelowBytes;
}

QXVDatabaseReplaceResult QXVDatabaseManager::_beginRebuild()
{
    using Outcome = QXVDatabaseReplaceResult::Outcome;
    const juce::ScopedLock sl(lock);
    QXVDatabaseReplaceResult result;
    if (journalMode == QXVJournalMode::Memory)
    {
        storage.reset();
        _constructDatabase();
        _checkDatabaseIntegrity();
        result.outcome = Outcome::builtWithoutBackup;
        return result;
    }
    if (rebuilding)
        _abandonRebuild();

    // Another instance's repair (in place) or replacement is followed first.
    _followReplacedFile();
    const auto present = identityOf(databasePath);
    if (reopenedSinceDamage && isDatabaseHealthy.load())
    {
        result.outcome = Outcome::alreadyRepaired;
        return result;
    }

    // The old file stays where it is, open, until the new one is complete.
    const auto folder = juce::File(databasePath).getParentDirectory();
    const auto free = QXVDiskSpace::freeBytes(folder);
    const auto needed = rebuildNeedsBytes(present.valid ? present.size : 0, std::nullopt);
    if (free >= 0 && free < needed)
    {
        _stopRepairForRoom(needed);
        result.outcome = Outcome::diskFull;
        return result;
    }

    const auto rebuildPath = getRebuildPath();
    removeFileAndJournal(rebuildPath);
    storage.reset();
    rebuilding = true;
    errorsAtRebuildStart = access->getErrorCount();
    diskFullAtRebuildStart = access->getDiskFullFailures();
    _constructDatabaseAt(rebuildPath);
    if (access->getErrorCount() != errorsAtRebuildStart ||
        access->getDiskFullFailures() != diskFullAtRebuildStart)
    {
        const bool full = diskFull.load() || QXVDiskSpace::isFull(folder);
        _abandonRebuild();
        result.outcome = full ? Outcome::diskFull : Outcome::failed;
        return result;
    }
    result.outcome = Outcome::building;
    return result;
}

QXVDatabaseReplaceResult QXVDatabaseManager::_finishRebuild()
{
    using Outcome = QXVDatabaseReplaceResult::Outcome;
    const juce::ScopedLock sl(lock);
    QXVDatabaseReplaceResult result;
    if (!rebuilding)
    {
        result.outcome = Outcome::builtWithoutBackup;
        return result;
    }
    const auto folder = juce::File(databasePath).getParentDirectory();
    const auto fail = [&](Outcome outcome)
    {
        _abandonRebuild();
        result.outcome = outcome;
        result.backups.clear();
        return result;
    };
    const auto fullOrFailed = [&]
    { return diskFull.load() || QXVDiskSpace::isFull(folder) ? Outcome::diskFull : Outcome::failed; };

    // Any write of the build that failed leaves an incomplete library.
    if (access->getErrorCount() != errorsAtRebuildStart ||
        access->getDiskFullFailures() != diskFullAtRebuildStart || storage == nullptr)
        return fail(fullOrFailed());

    const juce::File database(databasePath);
    const auto oldSize = database.existsAsFile() ? database.getSize() : juce::int64{0};
    const auto newSize = juce::File(getRebuildPath()).getSize();
    const auto free = QXVDiskSpace::freeBytes(folder);
    const auto needed = rebuildNeedsBytes(oldSize, newSize);
    if (free >= 0 && free < needed)
    {
        _stopRepairForRoom(needed);
        return fail(Outcome::diskFull);
    }

    // The damaged file is copied whole, never moved or deleted.
    juce::StringArray backups;
    if (database.existsAsFile())
    {
        const auto name = _freeBackupName();
        for (const char* suffix : {"", "-journal"})
        {
            const juce::File from(databasePath + suffix);
            if (!from.existsAsFile())
                continue;
            const auto to = folder.getChildFile(name + ".db" + suffix);
            if (!copyForBackup(from, to))
            {
                for (const auto& made : backups)
                    juce::File(made).deleteFile();
                logLine(processorInterface, QXVLogLevel::ERROR,
                        "Could not keep a backup of " + from.getFullPathName() + " as " +
                            to.getFullPathName());
                return fail(fullOrFailed());
            }
            backups.add(to.getFullPathName());
        }
    }

    try
    {
        // A new stamp tells every other instance on the file that it was repaired.
        int stamp = repairStamp;
        while (stamp == repairStamp || stamp == 0)
            stamp = juce::Random::getSystemRandom().nextInt();
        storage->setApplicationId(stamp);
        if (database.existsAsFile())
            storage->copyContentInto(databasePath.toStdString(), copyBusyTimeoutMs);
        else
        {
            // Nothing to write over: the new file itself takes the name.
            storage.reset();
            if (!juce::File(getRebuildPath()).moveFileTo(database))
                throwDatabaseError(SQLITE_CANTOPEN, "the new library could not be put in place");
        }
    }
    catch (const std::system_error& error)
    {
        const bool full = _isDiskFullFailure(error);
        logLine(processorInterface, QXVLogLevel::ERROR,
                "The new library could not be put in place; the old one stays: " +
                    juce::String(error.what()));
        for (const auto& made : backups)
            juce::File(made).deleteFile();
        return fail(full ? Outcome::diskFull : fullOrFailed());
    }

    storage.reset();
    removeFileAndJournal(getRebuildPath());
    rebuilding = false;
    reopenedSinceDamage = false;
    _constructDatabase();
    _checkDatabaseIntegrity();
    result.outcome = backups.isEmpty() ? Outcome::builtWithoutBackup : Outcome::rebuilt;
    result.backups = backups;
    return result;
}

void QXVDatabaseManager::_abandonRebuild()
{
    storage.reset();
    removeFileAndJournal(getRebuildPath());
    rebuilding = false;
    _constructDatabase();
    _checkDatabaseIntegrity();
}

template <typename F> bool QXVDatabaseManager::runPhase(const char* prefix, const char* caller, F&& phase)
{
    const juce::int64 firstRunMs = retryRule.nowMs();
    // A turnstile the whole set-up holds stays held past this phase.
    struct Turns
    {
        QXVDatabaseTurnstile* turns;
        bool releaseAtEnd;
        ~Turns()
        {
            if (turns != nullptr && releaseAtEnd)
                turns->release();
        }
    } turns{setupTurns.get(), setupTurns == nullptr || !setupTurns->isHeld()};
    for (int retries = 0;; ++retries)
    {
        try
        {
            phase();
            return true;
        }
        catch (const std::system_error& error)
        {
            if (storage != nullptr)
                storage->rollbackIfInTransaction();
            const bool transient = QXVDatabaseRetryRule::isTransient(error);
            if (transient && turns.turns != nullptr)
                turns.turns->hold();
            // The first retry comes after the turnstile is held, so a connection
            // writing without pause lets this one through within its budget; a
            // short budget is tried again through its first half (a commit of the
            // rollback journal syncs twice, which a loaded disk makes slow).
            const bool shortBudget = phaseBudgetMs < QXVDatabaseRetryRule::maxElapsedMs;
            const bool mayRetry =
                !shortBudget ||
                (!stopWaiting.load() && (retries == 0 || retryRule.nowMs() - firstRunMs < phaseBudgetMs / 2));
            if (transient && mayRetry && retryRule.retryAfter(error, retries, firstRunMs))
                continue;
            // Another connection's lock outlasted a short budget: the caller waits in the background.
            if (transient && shortBudget)
            {
                lockedOut = true;
                return false;
            }
            // A full disk has its own line and notice.
            if (journalMode != QXVJournalMode::Memory && _isDiskFullFailure(error))
                return false;
            QXVDatabaseAccess::logErrorBlock(processorInterface, prefix + std::string(error.what()), caller,
                                             &typeid(*this));
            return false;
        }
        catch (...)
        {
            if (storage != nullptr)
                storage->rollbackIfInTransaction();
            throw;
        }
    }
}

void QXVDatabaseManager::_constructDatabase()
{
    _constructDatabaseAt(databasePath);
}

void QXVDatabaseManager::_constructDatabaseAt(const juce::String& path)
{
    const char* const caller = __PRETTY_FUNCTION__;
    const juce::ScopedLock sl(lock);
    storage = std::make_unique<QXVDatabaseStorage>(path.toStdString());

    lockedOut = false;
    runPhase("DATABASE CONSTRUCTION ERROR (open_forever): ", caller, [&] { storage->open(); });
    _setUpSchema(caller);
    if (path == databasePath)
    {
        openedIdentity = identityOf(databasePath);
        stampReadAtModifiedNs = openedIdentity.modifiedNs;
        _readRepairStamp();
    }
}

bool QXVDatabaseManager::_setUpSchema(const char* caller)
{
    lockedOut = false;
    // The set-up's phases take the write lock one after another. Holding the
    // turnstile through all of them, from the start, stops a connection that
    // writes without pause after its present transaction, once, instead of
    // each phase contending with it anew (on a loaded machine the budget was
    // spent before the last phase got its turn).
    struct SetupTurns
    {
        QXVDatabaseTurnstile* turns = nullptr;
        ~SetupTurns()
        {
            if (turns != nullptr)
                turns->release();
        }
    } setupHold;
    if (setupTurns != nullptr && storage != nullptr && storage->getPath() == databasePath.toStdString())
    {
        setupTurns->hold();
        setupHold.turns = setupTurns.get();
    }

    // Within a short budget the connection's own wait is shorter too (none
    // for the tries while another program keeps the lock), so that the one
    // retry after taking the turnstile still fits. However the set-up ends,
    // the connection is left with the wait of what follows: while another
    // program keeps the lock none, so that an operation gives up at once.
    const bool shortBudget = phaseBudgetMs < QXVDatabaseRetryRule::maxElapsedMs;
    const int busyMs = shortBudget ? phaseBusyMs : 100;
    struct BusyWait
    {
        QXVDatabaseStorage* storage = nullptr;
        const bool* lockedOut = nullptr;
        ~BusyWait()
        {
            if (storage != nullptr)
                try
                {
                    storage->setBusyTimeout(*lockedOut ? lockedOutBusyMs : 100);
                }
                catch (const std::system_error&)
                {
                }
        }
    } busyWait{shortBudget ? storage.get() : nullptr, &lockedOut};

    const bool pragmas = runPhase(
        "DATABASE CONSTRUCTION ERROR (pragma setup): ", caller,
        [&]
        {
            if (storage->getBusyTimeout() != busyMs)
                storage->setBusyTimeout(busyMs);
            // A file of the write-ahead log is converted first: this
            // connection reads no log.
            if (journalMode != QXVJournalMode::Memory &&
                QXVDatabaseStorage::hasWriteAheadLog(storage->getPath()))
            {
                storage->leaveWriteAheadLog(100);
                logLine(processorInterface, QXVLogLevel::INFO,
                        "Database " + juce::String(storage->getPath()) +
                            " was kept in a write-ahead log; its log is rolled in and it now uses the "
                            "rollback journal");
            }
            if (storage->getJournalMode() != journalMode)
                storage->setJournalMode(journalMode);
        });
    if (!pragmas && lockedOut)
        return false;

    // A foreign or older database is kept as it is before anything converts it.
    // A unique index missing on a table that holds rows counts as such a
    // change, so equal link rows that the sync folds are in this copy too.
    juce::String keptAs;
    const bool keptFirst =
        journalMode == QXVJournalMode::Memory ||
        runPhase(
            "DATABASE CONSTRUCTION ERROR (backup before conversion): ", caller,
            [&]
            {
                // A file that cannot be read is not converted either.
                try
                {
                    if (!storage->wouldConvertExistingTables())
                        return;
                }
                catch (const std::system_error& error)
                {
                    if (QXVDatabaseRetryRule::isTransient(error))
                        throw;
                    return;
                }
                const auto backup =
                    juce::File(databasePath).getParentDirectory().getChildFile(_freeBackupName() + ".db");
                storage->copyInto(backup.getFullPathName().toStdString());
                keptAs = backup.getFullPathName();
                logLine(processorInterface, QXVLogLevel::WARN,
                        "Database " + databasePath + " is of another or older layout; kept as " +
                            backup.getFullPathName() + " before it is converted");
            });
    if (!keptFirst)
        return false;

    const bool migrated = runPhase("DATABASE MIGRATION ERROR: ", caller,
                                   [&]
                                   {
                                       if (storage->getUserVersion() > 1)
                                           return;
                                       QXVDbTransaction transaction(*storage, QXVTransactionMode::exclusive);
                                       // Another connection may have migrated while this one waited for the
                                       // lock.
                                       if (storage->getUserVersion() > 1)
                                           return;
                                       try
                                       {
                                           storage->dropIndex("favorites");
                                       }
                                       catch (const std::system_error&)
                                       {
                                           // No such index (a new file): nothing to drop.
                                       }
                                       storage->setUserVersion(currentDatabaseUserVersion);
                                       transaction.commit();
                                   });
    if (!migrated && lockedOut)
        return false;

    QXVSchemaSyncReport report;
    const bool synced = runPhase("DATABASE CONSTRUCTION ERROR (schema sync): ", caller,
                                 [&]
                                 {
                                     QXVDbTransaction transaction(*storage, QXVTransactionMode::exclusive);
                                     report = storage->syncSchema();
                                     transaction.commit();
                                 });
    if (!synced)
        return !lockedOut;

    for (const auto& [name, result] : report.results)
    {
        if (result == QXVSyncResult::alreadyInSync)
            continue;
        const juce::String reason = juce::String(syncResultText(result)) + "; Table: " + juce::String(name);
        if (result == QXVSyncResult::droppedAndRecreated)
            logLine(processorInterface, QXVLogLevel::ERROR,
                    "Database schema failed to sync. Reason: " + reason);
        else
            logLine(processorInterface, QXVLogLevel::INFO,
                    "Database was modified to synchronize schema. Reason: " + reason);
    }
    // Rows deleted: said as a warning, with where the rows are still to be found.
    for (const auto& note : report.notes)
        logLine(processorInterface, QXVLogLevel::WARN,
                juce::String(note) + (keptAs.isNotEmpty() ? "; kept in " + keptAs : juce::String()));
    return true;
}

void QXVDatabaseManager::_checkDatabaseIntegrity()
{
    std::vector<std::string> messages;
    bool checkFoundDiskFull = false;
    {
        const juce::ScopedLock sl(lock);
        const int fullBefore = access->getDiskFullFailures();
        // A check that cannot run (a file too damaged to read) gives no
        // messages: the failure that stopped it is the report.
        std::string stoppedBy;
        messages = access
                       ->safeOperation(
                           [&]
                           {
                               try
                               {
                                   return access->storage().quickCheck();
                               }
                               catch (const std::system_error& error)
                               {
                                   stoppedBy = error.what();
                                   throw;
                               }
                           })
                       .value_or(std::vector<std::string>());
        checkFoundDiskFull = access->getDiskFullFailures() != fullBefore;
        if (messages.empty() && !stoppedBy.empty())
            messages.push_back("the check could not run: " + stoppedBy);
        juce::String report;
        for (size_t i = 0; i < messages.size(); ++i)
            report << juce::String(static_cast<int>(i)) << "_" << stringFromUntrustedUtf8(messages[i]) << " ";
        integrityCheckText = report.trim();
    }

    // A check that a full disk kept from running found nothing damaged: the
    // disk-full notice stands instead, and the library is used as it is.
    if (checkFoundDiskFull)
    {
        isDatabaseHealthy = true;
        return;
    }

    if (messages.size() == 1 && messages.front() == "ok")
    {
        isDatabaseHealthy = true;
        const juce::ScopedLock sl(lock);
        damagedOnFullDisk = false;
        return;
    }

    isDatabaseHealthy = false;
    if (unwritableItem.isNotEmpty() || isDiskFull())
    {
        // Nothing is offered to repair on a full disk; a repair could not be
        // written. The disk-full notice says the library is damaged, with the
        // room a repair needs.
        if (isDiskFull())
        {
            const auto folder = juce::File(databasePath).getParentDirectory();
            logLine(processorInterface, QXVLogLevel::WARN,
                    "Database failed its check while the disk is full: " +
                        (integrityCheckText.isNotEmpty() ? integrityCheckText : juce::String("no report")) +
                        "; a repair needs " + juce::String(_repairNeedsBytes()) + " bytes free (" +
                        juce::String(QXVDiskSpace::freeBytes(folder)) + " free)");
            const juce::ScopedLock sl(lock);
            damagedOnFullDisk = true;
            if (diskFullReported)
                _raiseDiskFullNotice();
            return;
        }
        // Nothing is damaged: the user's notice names what cannot be written.
        logLine(processorInterface, QXVLogLevel::WARN,
                "Database could not be checked without write access to " + unwritableItem);
        return;
    }
    std::string message = "Database integrity check failed\nIntegrity check messages:\n";
    for (const auto& line : messages)
        message += line + "\n";
    QXVDatabaseAccess::logErrorBlock(processorInterface, message, __PRETTY_FUNCTION__, &typeid(*this));

    // Less free than a repair needs, though not so little that the disk
    // counts as full: Repair is offered, and its notice names the room.
    const auto folder = juce::File(databasePath).getParentDirectory();
    const auto free = QXVDiskSpace::freeBytes(folder);
    const auto needed = _repairNeedsBytes();
    const bool shortOfRoom = free >= 0 && free < needed;
    if (shortOfRoom)
        logLine(processorInterface, QXVLogLevel::WARN,
                "Database needs repair, but a repair needs " + juce::String(needed) + " bytes free (" +
                    juce::String(free) + " free on " + folder.getFullPathName() + ")");
    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(
                std::make_shared<QXVIssues::CorruptDatabase>(processorInterface, shortOfRoom ? needed : 0),
                true, true);
    isDatabaseHealthy = false;
}
