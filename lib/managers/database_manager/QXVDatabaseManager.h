#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

    // A file is kept in the rollback journal (journal mode DELETE) and read
    // without shared memory or a map (see QXVDatabaseStorage::open): a file
    // in write-ahead-log mode, or a log left beside it, is converted at open
    // and whenever a log appears.

    // Whether a failure or the free space of the database's folder found the
    // disk full (one WARN line and one notice naming the folder; never
    // "needs repair"). Set again after space was freed only by a new failure.
    bool isDiskFull() const noexcept { return diskFull.load(); }

    const juce::String& getDatabasePath() const noexcept { return databasePath; }
    QXVJournalMode getJournalMode() const noexcept { return journalMode; }
    QXVDatabaseAccess& getAccess() noexcept { return *access; }

    // While another program holds the database's write lock at start, the
    // schema's set-up waits for it in the background instead of in the
    // constructor: the constructor gives it two tries of a quarter of
    // constructionBudgetMs, the library reads what the file holds, operations
    // are not tried again and the connection waits for nothing (a failing one
    // gives up at once), and one WARN and a notice say so. A thread tries
    // again every retryPeriodMs and, once it got through, checks the file,
    // writes the start-up records, removes the notice and runs the function
    // given to whenOpened. Its tries retry without the connection's own wait,
    // so that stopping (a closing instance) ends one under way at its next
    // step; what was left is logged and done by the next start.
    static constexpr int constructionBudgetMs = 100;
    static constexpr int retryPeriodMs = 250;
    bool isWaitingForLock() const noexcept { return waitingForLock.load(); }
    // Runs `opened` on the background thread once the waiting is over; false
    // (and nothing kept) when nothing waits.
    bool whenOpened(std::function<void()> opened);
    // Ends the background waiting (the callback no longer runs); the
    // destructor does it too.
    void stopWaitingForLock();

    // The name under which a repair builds the new library beside the old one.
    juce::String getRebuildPath() const { return databasePath + ".rebuild"; }

    // Copies a file for the repair's backup of the damaged one, for tests:
    // null restores the plain copy.
    using CopyFunction = std::function<bool(const juce::File& from, const juce::File& to)>;
    static void setBackupCopyForTesting(CopyFunction copy);

private:
    // The device and inode of a file (and its size, which is no part of the
    // identity); invalid when it cannot be read.
    struct FileIdentity
    {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, modifiedNs = 0;
        bool valid = false;
        bool operator==(const FileIdentity& other) const noexcept
        {
            return valid == other.valid && device == other.device && inode == other.inode;
        }
    };
    static FileIdentity identityOf(const juce::String& path);

    // Under the lock, before every outermost operation: when the file at the
    // path is no longer the one opened, closes and opens the new one; a log
    // that appeared beside the file is rolled in; a damaged file that another
    // connection changed is checked again (another instance's repair).
    void _followReplacedFile();
    // The conversion of a write-ahead log beside the file; false (logged once) when it failed.
    bool _leaveWriteAheadLog();
    // Reads the opened file's repair stamp: changed when it differs from the
    // one read before (another instance repaired the file in place).
    enum class StampRead
    {
        same,
        changed,
        unreadable
    };
    StampRead _readRepairStamp();
    // A quiet check of the opened file: true (healthy again) when it passes.
    bool _passesCheckAgain();
    // Whether a failure comes from a full disk: SQLITE_FULL, a disk-full
    // error number, or an I/O failure while the folder's disk is full.
    bool _isDiskFullFailure(const std::system_error& error);
    // One WARN line and one notice naming the folder (the first time).
    void _reportDiskFull(const juce::String& reason);
    // The WARN line: the folder, its free bytes, the reason and whether the library is damaged.
    void _logDiskFull(const juce::String& reason);
    // A repair that the disk has too little room for (needed bytes): the
    // disk is reported full, the library as damaged.
    void _stopRepairForRoom(juce::int64 needed);
    // Closes and opens the file at the path (construction and check, no
    // start-up steps); true when it passed the check.
    bool _reopen();
    // The rebuild's two steps (see QXVDatabaseAdmin): the storage moves to a
    // new file under the rebuild name, then that file, once complete, is
    // written into the database file in place.
    QXVDatabaseReplaceResult _beginRebuild();
    QXVDatabaseReplaceResult _finishRebuild();
    // Drops the new file and opens the old one again.
    void _abandonRebuild();
    // The bytes free on the folder's disk that a rebuild of a file of the
    // given size needs: the new file (when not yet built), the damaged
    // file's backup, the journal of the pages written over, and a margin.
    static juce::int64 rebuildNeedsBytes(juce::int64 oldSize, std::optional<juce::int64> builtSize);
    // What a repair of the file as it is needs free.
    juce::int64 _repairNeedsBytes() const;
    // The "Disk full" notice: the damaged form once the check found damage on
    // the full disk or a repair stopped for room (it replaces a queued one
    // that said the library was whole).
    void _raiseDiskFullNotice();
    // "brenvik_corrupt_backup-<UTC time>" (with "-2", "-3", ... when taken), without ".db".
    juce::String _freeBackupName() const;

    void _constructDatabase();
    void _constructDatabaseAt(const juce::String& path);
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
    // The set-up again, within the constructor's budget; true once done.
    bool _setUpWithinBudget();
    // An operation found the file busy while the manager waits for the lock:
    // the set-up is tried at once (at most once per retry period, and only
    // once the processor is whole), so that a program that only writes often,
    // and lets go between its writes, keeps this one's writes from giving up.
    // True when the database is open now.
    bool _tryOpeningNow();
    // "; N library operations gave up while it was held" (empty for none).
    juce::String gaveUpWhileHeld() const;

    juce::CriticalSection lock;
    std::unique_ptr<QXVDatabaseStorage> storage;
    QXVJournalMode journalMode = QXVJournalMode::Delete;
    juce::String databasePath;
    std::atomic<bool> diskFull{false};
    bool diskFullReported = false; // under the lock
    // Under the lock: the library is damaged and its disk lacks the room to
    // repair it (the check failed on a full disk, or a repair stopped for room).
    bool damagedOnFullDisk = false;
    // Under the lock: the storage is on the rebuild's new file; its failure counts at the start.
    bool rebuilding = false;
    juce::uint64 errorsAtRebuildStart = 0;
    int diskFullAtRebuildStart = 0;
    // Under the lock: the repair stamp (PRAGMA application_id) of the opened
    // file as last read, and the modification time at that read.
    int repairStamp = 0;
    juce::int64 stampReadAtModifiedNs = 0;
    bool walConversionFailed = false; // under the lock: logged once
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
    // The connection's own busy wait within a short budget.
    int phaseBusyMs = 0;
    bool lockedOut = false; // under the lock: the last set-up ran out of its budget
    std::atomic<bool> waitingForLock{false};
    std::mutex waitMutex;
    std::condition_variable waitWake;
    std::atomic<bool> stopWaiting{false}; // set under waitMutex; a try under way reads it
    std::function<void()> openedCallback; // under waitMutex
    std::thread lockWaiter;
    double nextOpeningTryMs = 0.0; // under the lock
    // The folder or file of the database without write access at start, if any.
    juce::String unwritableItem;
    // Held by a set-up phase that found the file busy, so that a connection
    // writing without pause lets it through.
    std::unique_ptr<QXVDatabaseTurnstile> setupTurns;

    JUCE_DECLARE_NON_COPYABLE(QXVDatabaseManager)
};
