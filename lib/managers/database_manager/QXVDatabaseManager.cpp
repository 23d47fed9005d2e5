#include "QXVDatabaseManager.h"

#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/jobs/QXVActionableIssueManager.h"
#include "services/QXVProcessorInterface.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace
{
void logLine(QXVProcessorInterface* processor, QXVLogLevel level, const juce::String& text)
{
    if (processor != nullptr)
        processor->log() << level << text;
    else
        writeLogLineDirect(text, level);
}
std::mutex renameOverrideLock;
QXVDatabaseManager::RenameFunction renameOverride;

bool renameFile(const juce::File& from, const juce::File& to)
{
    {
        const std::lock_guard<std::mutex> guard(renameOverrideLock);
        if (renameOverride != nullptr)
            return renameOverride(from, to);
    }
    return std::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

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

// The database file's journals in the order they move: a crash between two
// moves must never leave a WAL beside a database it does not belong to.
const char* const movedSuffixes[] = {"-wal", "-shm", ""};
} // namespace

void QXVDatabaseManager::setRenameForTesting(RenameFunction rename)
{
    const std::lock_guard<std::mutex> guard(renameOverrideLock);
    renameOverride = std::move(rename);
}

QXVDatabaseManager::FileIdentity QXVDatabaseManager::identityOf(const juce::String& path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &info) != 0)
        return {};
    return {static_cast<juce::uint64>(info.st_dev), static_cast<juce::uint64>(info.st_ino),
            static_cast<juce::int64>(info.st_size), true};
}

QXVDatabaseManager::QXVDatabaseManager(QXVProcessorInterface* processorInterface, const juce::String& path)
    : QXVProcessorAccess(processorInterface),
      databasePath(path.isNotEmpty() ? path
                                     : getProductSupportSubfolder("brenvik.db", false).getFullPathName())
{
    journalMode = databasePath == ":memory:" ? QXVJournalMode::Memory : QXVJournalMode::Wal;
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
    _constructDatabase();
    phaseBudgetMs = QXVDatabaseRetryRule::maxElapsedMs;
    waitingForLock = lockedOut;
    access = std::make_unique<QXVDatabaseAccess>(processorInterface, &lock, &storage, &isDatabaseHealthy);
    access->setLockedOutFlag(&waitingForLock);
    if (journalMode != QXVJournalMode::Memory)
        access->setBeforeOperation([this] { _followReplacedFile(); });
    if (!waitingForLock)
        _checkDatabaseIntegrity();

    adminService = std::make_unique<QXVDatabaseAdmin>(
        processorInterface, access.get(), &integrityCheckText, &databasePath, [this] { reinitialize(); },
        [this] { return _replaceDamagedFile(); });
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
            if (waitWake.wait_for(guard, std::chrono::milliseconds(retryPeriodMs),
                                  [this] { return stopWaiting; }))
                return;
        }
        {
            const juce::ScopedLock sl(lock);
            phaseBudgetMs = constructionBudgetMs;
            const bool done = storage != nullptr && storage->isOpen() && _setUpSchema(__PRETTY_FUNCTION__);
            phaseBudgetMs = QXVDatabaseRetryRule::maxElapsedMs;
            if (!done)
                continue;
            waitingForLock = false;
        }
        _finishOpening();
        return;
    }
}

void QXVDatabaseManager::_finishOpening()
{
    _checkDatabaseIntegrity();
    adminService->ensureStartupRecords();
    adminService->sanitizePresetTaggings();
    logLine(processorInterface, QXVLogLevel::INFO,
            "Database is free again; the library is open: " + databasePath);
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

void QXVDatabaseManager::stopWaitingForLock()
{
    {
        const std::lock_guard<std::mutex> guard(waitMutex);
        stopWaiting = true;
        openedCallback = nullptr;
    }
    waitWake.notify_all();
    if (lockWaiter.joinable() && lockWaiter.get_id() != std::this_thread::get_id())
        lockWaiter.join();
}

QXVDatabaseManager::~QXVDatabaseManager()
{
    stopWaitingForLock();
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
    const auto present = identityOf(databasePath);
    // A missing file is being replaced right now: the old connection serves
    // until the new file is there.
    if (!present.valid)
        return;
    if (present == openedIdentity)
    {
        if (present.size < largestMappedSize)
            _remapShortenedFile();
        largestMappedSize = std::max(largestMappedSize, present.size);
        return;
    }
    const bool passed = _reopen();
    logLine(processorInterface, QXVLogLevel::INFO,
            "Database file was replaced by another instance; reopened.");
    if (!passed)
        return;
    reopenedSinceDamage = true;
    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            for (const auto& issue : issues->getIssues())
                if (dynamic_cast<QXVIssues::CorruptDatabase*>(issue.get()) != nullptr)
                    issues->removeIssue(issue);
}

void QXVDatabaseManager::_remapShortenedFile()
{
    if (storage == nullptr || !storage->isOpen())
        return;
    try
    {
        storage->setMmapSize(0);
        storage->setMmapSize(mappedFileBytes);
        largestMappedSize = 0;
    }
    catch (const std::system_error& error)
    {
        // The old map stays; the next operation tries again.
        logLine(processorInterface, QXVLogLevel::WARN,
                "Database file was cut short; mapping it anew failed: " + juce::String(error.what()));
    }
}

juce::String QXVDatabaseManager::_freeBackupName() const
{
    const auto folder = juce::File(databasePath).getParentDirectory();
    const juce::String base = "brenvik_corrupt_backup-" + utcStamp();
    juce::String name = base;
    const auto taken = [&](const juce::String& candidate)
    {
        for (const char* suffix : movedSuffixes)
            if (folder.getChildFile(candidate + ".db" + suffix).exists())
                return true;
        return false;
    };
    for (int n = 2; taken(name); ++n)
        name = base + "-" + juce::String(n);
    return name;
}

bool QXVDatabaseManager::_moveFilesAside(juce::StringArray& moved)
{
    const juce::File database(databasePath);
    const auto folder = database.getParentDirectory();
    const auto name = _freeBackupName();

    std::vector<std::pair<juce::File, juce::File>> done;
    for (const char* suffix : movedSuffixes)
    {
        const juce::File from(databasePath + suffix);
        if (!from.exists())
            continue;
        const auto to = folder.getChildFile(name + ".db" + suffix);
        if (!renameFile(from, to))
        {
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                if (!renameFile(it->second, it->first))
                    logLine(processorInterface, QXVLogLevel::ERROR,
                            "Could not move back " + it->second.getFullPathName());
            return false;
        }
        done.emplace_back(from, to);
    }
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        moved.add(it->second.getFullPathName());
    return true;
}

QXVDatabaseReplaceResult QXVDatabaseManager::_replaceDamagedFile()
{
    using Outcome = QXVDatabaseReplaceResult::Outcome;
    const juce::ScopedLock sl(lock);
    QXVDatabaseReplaceResult result;
    if (journalMode != QXVJournalMode::Memory)
    {
        const auto present = identityOf(databasePath);
        if (present.valid && !(present == openedIdentity))
        {
            if (_reopen())
                reopenedSinceDamage = true;
            logLine(processorInterface, QXVLogLevel::INFO,
                    "Database file was replaced by another instance; reopened.");
        }
        if (reopenedSinceDamage && isDatabaseHealthy.load())
        {
            result.outcome = Outcome::alreadyRepaired;
            return result;
        }
    }

    // Closed first: nothing of this connection may write into the files once
    // they carry the backup's name.
    storage.reset();
    result.outcome = Outcome::builtWithoutBackup;
    if (journalMode != QXVJournalMode::Memory && juce::File(databasePath).exists())
    {
        if (!_moveFilesAside(result.backups))
        {
            _constructDatabase();
            _checkDatabaseIntegrity();
            result.outcome = Outcome::moveFailed;
            return result;
        }
        result.outcome = Outcome::rebuilt;
    }
    reopenedSinceDamage = false;
    _constructDatabase();
    _checkDatabaseIntegrity();
    return result;
}

template <typename F> bool QXVDatabaseManager::runPhase(const char* prefix, const char* caller, F&& phase)
{
    const juce::int64 firstRunMs = retryRule.nowMs();
    struct Turns
    {
        QXVDatabaseTurnstile* turns;
        ~Turns()
        {
            if (turns != nullptr)
                turns->release();
        }
    } turns{setupTurns.get()};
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
            // writing without pause lets this one through within its budget.
            const bool shortBudget = phaseBudgetMs < QXVDatabaseRetryRule::maxElapsedMs;
            if (transient && (!shortBudget || retries == 0) &&
                retryRule.retryAfter(error, retries, firstRunMs))
                continue;
            // Another connection's lock outlasted a short budget: the caller waits in the background.
            if (transient && shortBudget)
            {
                lockedOut = true;
                return false;
            }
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
    const char* const caller = __PRETTY_FUNCTION__;
    const juce::ScopedLock sl(lock);
    storage = std::make_unique<QXVDatabaseStorage>(databasePath.toStdString());

    lockedOut = false;
    runPhase("DATABASE CONSTRUCTION ERROR (open_forever): ", caller, [&] { storage->open(); });
    openedIdentity = identityOf(databasePath);
    largestMappedSize = openedIdentity.size;
    _setUpSchema(caller);
}

bool QXVDatabaseManager::_setUpSchema(const char* caller)
{
    lockedOut = false;
    const bool pragmas =
        runPhase("DATABASE CONSTRUCTION ERROR (pragma setup): ", caller,
                 [&]
                 {
                     if (storage->getBusyTimeout() != 100)
                         storage->setBusyTimeout(100);
                     if (storage->getJournalMode() != journalMode)
                         storage->setJournalMode(journalMode);
                     if (journalMode != QXVJournalMode::Memory && storage->getMmapSize() != mappedFileBytes)
                         storage->setMmapSize(mappedFileBytes);
                 });
    if (!pragmas && lockedOut)
        return false;

    // Within a short budget the connection's own wait is shorter too, so that
    // the one retry after taking the turnstile still fits; while another
    // program keeps the lock, each operation waits only briefly for it.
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
    } busyWait;
    if (pragmas && phaseBudgetMs < QXVDatabaseRetryRule::maxElapsedMs)
        try
        {
            storage->setBusyTimeout(static_cast<int>(phaseBudgetMs / 4));
            busyWait.storage = storage.get();
            busyWait.lockedOut = &lockedOut;
        }
        catch (const std::system_error&)
        {
        }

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
    {
        const juce::ScopedLock sl(lock);
        messages = access->safeOperation([&] { return access->storage().quickCheck(); })
                       .value_or(std::vector<std::string>());
        juce::String report;
        for (size_t i = 0; i < messages.size(); ++i)
            report << juce::String(static_cast<int>(i)) << "_" << stringFromUntrustedUtf8(messages[i]) << " ";
        integrityCheckText = report.trim();
    }

    if (messages.size() == 1 && messages.front() == "ok")
    {
        isDatabaseHealthy = true;
        return;
    }

    isDatabaseHealthy = false;
    if (unwritableItem.isNotEmpty())
    {
        // Nothing is damaged: the user's notice names what cannot be written.
        logLine(processorInterface, QXVLogLevel::WARN,
                "Database could not be checked without write access to " + unwritableItem);
        return;
    }
    std::string message = "Database integrity check failed\nIntegrity check messages:\n";
    for (const auto& line : messages)
        message += line + "\n";
    QXVDatabaseAccess::logErrorBlock(processorInterface, message, __PRETTY_FUNCTION__, &typeid(*this));

    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(std::make_shared<QXVIssues::CorruptDatabase>(processorInterface), true, true);
    isDatabaseHealthy = false;
}
