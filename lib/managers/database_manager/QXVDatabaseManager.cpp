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

namespace
{
void logLine(QXVProcessorInterface* processor, QXVLogLevel level, const juce::String& text)
{
    if (processor != nullptr)
        processor->log() << level << text;
    else
        writeLogLineDirect(text, level);
}
} // namespace

QXVDatabaseManager::QXVDatabaseManager(QXVProcessorInterface* processorInterface, const juce::String& path)
    : QXVProcessorAccess(processorInterface),
      databasePath(path.isNotEmpty() ? path
                                     : getProductSupportSubfolder("brenvik.db", false).getFullPathName())
{
    journalMode = databasePath == ":memory:" ? QXVJournalMode::Memory : QXVJournalMode::Wal;

    _constructDatabase();
    access = std::make_unique<QXVDatabaseAccess>(processorInterface, &lock, &storage, &isDatabaseHealthy);
    _checkDatabaseIntegrity();

    adminService = std::make_unique<QXVDatabaseAdmin>(processorInterface, access.get(), &integrityCheckText,
                                                      &databasePath, [this] { reinitialize(); });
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

    runPhase("DATABASE CONSTRUCTION ERROR (pragma setup): ", caller,
             [&]
             {
                 if (storage->getBusyTimeout() != 100)
                     storage->setBusyTimeout(100);
                 if (storage->getJournalMode() != journalMode)
                     storage->setJournalMode(journalMode);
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
