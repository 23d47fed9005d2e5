#include "QXVDatabaseManager.h"

#include "core/QXVSupportFolders.h"
#include "managers/QXVActionableIssueManager.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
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

    _constructDatabase();
    access = std::make_unique<QXVDatabaseAccess>(processorInterface, &lock, &storage, &isDatabaseHealthy);
    if (journalMode != QXVJournalMode::Memory)
        access->setBeforeOperation([this] { _followReplacedFile(); });
    _checkDatabaseIntegrity();

    adminService = std::make_unique<QXVDatabaseAdmin>(
        processorInterface, access.get(), &integrityCheckText, &databasePath, [this] { reinitialize(); },
        [this] { return _replaceDamagedFile(); });
    recordsService = std::make_unique<QXVDatabaseRecords>(processorInterface, access.get());
    tagsService = std::make_unique<QXVDatabaseTags>(processorInterface, access.get());
    searchService = std::make_unique<QXVDatabaseSearch>(processorInterface, access.get());
    favoritesService = std::make_unique<QXVDatabaseFavorites>(processorInterface, access.get());
    userContentService = std::make_unique<QXVDatabaseUserContent>(processorInterface, access.get());

    adminService->ensureStartupRecords();
    adminService->sanitizePresetTaggings();
}

QXVDatabaseManager::~QXVDatabaseManager()
{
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
    logLine(processorInterface, QXVLogLevel::INFO, "Database file was replaced by another instance; reopened.");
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

bool QXVDatabaseManager::_moveFilesAside(juce::StringArray& moved)
{
    const juce::File database(databasePath);
    const auto folder = database.getParentDirectory();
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
            if (retryRule.retryAfter(error, retries, firstRunMs))
                continue;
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

    runPhase("DATABASE CONSTRUCTION ERROR (open_forever): ", caller, [&] { storage->open(); });
    openedIdentity = identityOf(databasePath);
    largestMappedSize = openedIdentity.size;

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

    runPhase("DATABASE MIGRATION ERROR: ", caller,
             [&]
             {
                 if (storage->getUserVersion() > 1)
                     return;
                 QXVDbTransaction transaction(*storage, QXVTransactionMode::exclusive);
                 // Another connection may have migrated while this one waited for the lock.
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

    QXVSchemaSyncReport report;
    const bool synced = runPhase("DATABASE CONSTRUCTION ERROR (schema sync): ", caller,
                                 [&]
                                 {
                                     QXVDbTransaction transaction(*storage, QXVTransactionMode::exclusive);
                                     report = storage->syncSchema();
                                     transaction.commit();
                                 });
    if (!synced)
        return;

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
    for (const auto& note : report.notes)
        logLine(processorInterface, QXVLogLevel::INFO, juce::String(note));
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

    std::string message = "Database integrity check failed\nIntegrity check messages:\n";
    for (const auto& line : messages)
        message += line + "\n";
    QXVDatabaseAccess::logErrorBlock(processorInterface, message, __PRETTY_FUNCTION__, &typeid(*this));

    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(std::make_shared<QXVIssues::CorruptDatabase>(processorInterface), true, true);
    isDatabaseHealthy = false;
}
