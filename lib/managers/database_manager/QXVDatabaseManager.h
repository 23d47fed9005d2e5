#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QXVDatabaseAdmin;
class QXVDatabaseRecords;
class QXVDatabaseTags;
class QXVDatabaseSearch;
class QXVDatabaseFavorites;
class QXVDatabaseUserContent;
struct QXVDatabaseReplaceResult;

class QXVDatabaseManagerInterface
{
public:
    virtual ~QXVDatabaseManagerInterface() = default;
    virtual QXVDatabaseAdmin* getAdmin() = 0;
    virtual QXVDatabaseRecords* getRecords() = 0;
    virtual QXVDatabaseTags* getTags() = 0;
    virtual QXVDatabaseSearch* getSearch() = 0;
    virtual QXVDatabaseFavorites* getFavorites() = 0;
    virtual QXVDatabaseUserContent* getUserContent() = 0;
};

// The one owner of the content database of a processor: builds and opens the
// file ("brenvik.db" in the support folder for an empty path, ":memory:" for
// a database in memory), keeps its schema in step with the records, checks it
// and hands out the six services through which everything else reaches it.
class QXVDatabaseManager : public QXVDatabaseManagerInterface, public QXVProcessorAccess
{
public:
    QXVDatabaseManager(QXVProcessorInterface* processorInterface, const juce::String& databasePath);
    ~QXVDatabaseManager() override;

    QXVDatabaseAdmin* getAdmin() override { return adminService.get(); }
    QXVDatabaseRecords* getRecords() override { return recordsService.get(); }
    QXVDatabaseTags* getTags() override { return tagsService.get(); }
    QXVDatabaseSearch* getSearch() override { return searchService.get(); }
    QXVDatabaseFavorites* getFavorites() override { return favoritesService.get(); }
    QXVDatabaseUserContent* getUserContent() override { return userContentService.get(); }

    // Outcome of the last integrity check.
    bool isHealthy() const noexcept { return isDatabaseHealthy.load(); }
    juce::String getIntegrityCheckText() const;

    // The bytes of a database file that reads map into memory instead of
    // copying each page through the file: shared with every other instance
    // through the system's file cache, no private memory of this connection.
    static constexpr int64_t mappedFileBytes = int64_t{256} * 1024 * 1024;

    const juce::String& getDatabasePath() const noexcept { return databasePath; }
    QXVJournalMode getJournalMode() const noexcept { return journalMode; }
    QXVDatabaseAccess& getAccess() noexcept { return *access; }

    // While another program holds the database's write lock at start, the
    // schema's set-up waits for it in the background instead of in the
    // constructor: the constructor gives up after constructionBudgetMs, the
    // library reads what the file holds, operations are not tried again, and
    // one WARN and a notice say so. A thread tries again every retryPeriodMs
    // and, once it got through, checks the file, writes the start-up records,
    // removes the notice and runs the function given to whenOpened.
    static constexpr int constructionBudgetMs = 100;
    static constexpr int retryPeriodMs = 250;
    bool isWaitingForLock() const noexcept { return waitingForLock.load(); }
    // Runs `opened` on the background thread once the waiting is over; false
    // (and nothing kept) when nothing waits.
    bool whenOpened(std::function<void()> opened);
    // Ends the background waiting (the callback no longer runs); the
    // destructor does it too.
    void stopWaitingForLock();

    // Moves every file of the database at the path (journals first) to
    // backups, for tests: null restores rename(2).
    using RenameFunction = std::function<bool(const juce::File& from, const juce::File& to)>;
    static void setRenameForTesting(RenameFunction rename);

private:
    // The device and inode of a file (and its size, which is no part of the
    // identity); invalid when it cannot be read.
    struct FileIdentity
    {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0;
        bool valid = false;
        bool operator==(const FileIdentity& other) const noexcept
        {
            return valid == other.valid && device == other.device && inode == other.inode;
        }
    };
    static FileIdentity identityOf(const juce::String& path);

    // Under the lock, before every outermost operation: when the file at the
    // path is no longer the one opened, closes and opens the new one; when
    // the opened file was cut shorter than it was seen, maps it anew.
    void _followReplacedFile();
    // Drops the connection's map of the file, so that the next read maps only
    // what the file now holds: a page of a map past the end of the file ends
    // the process when it is touched.
    void _remapShortenedFile();
    // Closes and opens the file at the path (construction and check, no
    // start-up steps); true when it passed the check.
    bool _reopen();
    // The rebuild's replacement of the file (see QXVDatabaseAdmin).
    QXVDatabaseReplaceResult _replaceDamagedFile();
    // Moves the database's files aside under the next free backup name;
    // false (with whatever moved put back) when one could not be moved.
    bool _moveFilesAside(juce::StringArray& moved);
    // "brenvik_corrupt_backup-<UTC time>" (with "-2", "-3", ... when taken), without ".db".
    juce::String _freeBackupName() const;

    void _constructDatabase();
    void _checkDatabaseIntegrity();
    // Closes the storage and builds it anew over the same path, holding the
    // lock until the new integrity check has finished.
    void reinitialize();

    // A construction phase: a busy or locked database is tried again by the
    // retry rule; any other database failure is logged with the phase's prefix
    // (an open transaction rolled back). True when the phase succeeded.
    template <typename F> bool runPhase(const char* prefix, const char* caller, F&& phase);
    // The phases after the open (pragmas, migration, schema sync); false when
    // another connection's lock outlasted the budget.
    bool _setUpSchema(const char* caller);
    void _startWaitingForLock();
    void _waitForLock();
    void _finishOpening();

    juce::CriticalSection lock;
    std::unique_ptr<QXVDatabaseStorage> storage;
    QXVJournalMode journalMode = QXVJournalMode::Wal;
    juce::String databasePath;
    // The largest size of the opened file seen since it was last mapped.
    juce::int64 largestMappedSize = 0;
    std::atomic<bool> isDatabaseHealthy{true};
    juce::String integrityCheckText; // under the lock
    std::unique_ptr<QXVDatabaseAccess> access;
    std::unique_ptr<QXVDatabaseAdmin> adminService;
    std::unique_ptr<QXVDatabaseRecords> recordsService;
    std::unique_ptr<QXVDatabaseTags> tagsService;
    std::unique_ptr<QXVDatabaseSearch> searchService;
    std::unique_ptr<QXVDatabaseFavorites> favoritesService;
    std::unique_ptr<QXVDatabaseUserContent> userContentService;
    QXVDatabaseRetryRule retryRule;
    FileIdentity openedIdentity;      // under the lock
    bool reopenedSinceDamage = false; // under the lock: a reopen onto a file that passed
    // A phase's retry budget for a busy or locked database (the constructor's
    // is short; later openings keep the retry rule's).
    juce::int64 phaseBudgetMs = QXVDatabaseRetryRule::maxElapsedMs;
    bool lockedOut = false; // under the lock: the last set-up ran out of its budget
    std::atomic<bool> waitingForLock{false};
    std::mutex waitMutex;
    std::condition_variable waitWake;
    bool stopWaiting = false;             // under waitMutex
    std::function<void()> openedCallback; // under waitMutex
    std::thread lockWaiter;
    // The folder or file of the database without write access at start, if any.
    juce::String unwritableItem;
    // Held by a set-up phase that found the file busy, so that a connection
    // writing without pause lets it through.
    std::unique_ptr<QXVDatabaseTurnstile> setupTurns;

    JUCE_DECLARE_NON_COPYABLE(QXVDatabaseManager)
};
