#pragma once

#include "core/QXVRealtime.h"
#include "core/QXVSourceLocation.h"
#include "core/QXVTypeName.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/QXVDatabaseTurnstile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <typeinfo>

class QXVProcessorInterface;

// The result of one safe operation: the operation's value, or for an
// operation without one a flag that holds true after success; empty after a
// failure.
template <typename R> struct QXVSafeOperationResult
{
    using type = std::optional<R>;
};
template <> struct QXVSafeOperationResult<void>
{
    using type = std::optional<bool>;
};
template <typename F>
using safe_operation_return_t = typename QXVSafeOperationResult<std::invoke_result_t<std::decay_t<F>&>>::type;

// The rule by which database failures are tried again: only a busy or locked
// database, at most 5,000 times 1 ms apart and only within 5,000 ms of the
// first run.
struct QXVDatabaseRetryRule
{
    static constexpr int maxRetries = 5000;
    static constexpr juce::int64 maxElapsedMs = 5000;
    static constexpr int waitMs = 1;

    static bool isTransient(const std::system_error& error) noexcept;

    // The clock and the wait; tests replace them.
    std::function<juce::int64()> nowMs;
    std::function<void(int)> sleepMs;

    QXVDatabaseRetryRule();

    // Whether the run numbered `retriesSoFar` (0 for the first) that failed with
    // `error` may run again; waits first when it may.
    bool retryAfter(const std::system_error& error, int retriesSoFar, juce::int64 firstRunMs) const;

    // Waits of every rule of the process so far (for tests).
    static int getTotalWaits() noexcept;
};

// Runs every database operation under the database's one lock: a busy or
// locked database is tried again while it counts as healthy, a failure turns
// into an empty result, and the first five failures are written to the log as
// an error block naming the call site. An outermost operation passes the
// file's turnstile before it starts and holds it while it tries again, so
// connections that write at once take turns instead of one starving.
class QXVDatabaseAccess
{
public:
    // The storage is reached through the manager's holder at the time of each call.
    QXVDatabaseAccess(QXVProcessorInterface* processorInterface, juce::CriticalSection* lock,
                      const std::unique_ptr<QXVDatabaseStorage>* storageHolder,
                      std::atomic<bool>* healthyFlag);

    // The storage of the present call; a database failure when there is none.
    QXVDatabaseStorage& storage() const;

    template <typename F>
    safe_operation_return_t<F> safeOperation(F&& operation,
                                             QXVSourceLocation where = QXVSourceLocation::current());

    // Whole records of T: "SELECT <T's columns> FROM {T} " + tail, in one safe operation.
    template <typename T>
    std::optional<std::vector<T>> getAll(QXVSql tail, const QXVDbParams& params, QXVChunking chunking,
                                         QXVSourceLocation where = QXVSourceLocation::current())
    {
        return safeOperation([&] { return storage().selectAll<T>(tail, params, chunking); }, where);
    }
    template <typename T>
    std::optional<std::vector<T>> getAll(QXVSql tail, const QXVDbParams& params = {},
                                         QXVSourceLocation where = QXVSourceLocation::current())
    {
        return getAll<T>(tail, params, QXVChunking::never, where);
    }

    // "SELECT COUNT(*) FROM {T} " + tail, in one safe operation.
    template <typename T>
    std::optional<int32_t> getCount(QXVSql tail = ""_sql, const QXVDbParams& params = {},
                                    QXVSourceLocation where = QXVSourceLocation::current())
    {
        return safeOperation([&] { return static_cast<int32_t>(storage().count<T>(tail, params)); }, where);
    }

    // Services call this before writing a record: a text that may not be stored
    // refuses the record with a WARN naming table and column; true when refused.
    template <typename R> bool refuseUnstorable(const R& record) const
    {
        const auto* column = findUnstorableText(record);
        if (column == nullptr)
            return false;
        logUnstorable(tableOf<R>().name, column->name);
        return true;
    }

    bool isHealthy() const noexcept { return healthy->load(); }
    juce::CriticalSection& getLock() const noexcept { return *lock; }
    QXVProcessorInterface* getProcessorInterface() const noexcept { return processor; }
    juce::uint64 getErrorCount() const;

    // "DATABASE ERROR: <what> CODE: <category>:<value>".
    static std::string _formatDatabaseError(const std::system_error& error);
    // The error block of the log; `callingObject` null names no object.
    static std::string _formatErrorLog(const std::string& message, const std::string& caller,
                                       const std::type_info* callingObject);
    // Writes one error block as an ERROR entry of the processor's log.
    static void logErrorBlock(QXVProcessorInterface* processor, const std::string& message,
                              const std::string& caller, const std::type_info* callingObject);
    // The lines a block holds of the backtrace.
    static constexpr int maxBacktraceLines = 21;

    // Runs before every outermost operation, under the lock (the manager
    // follows a database file that another instance replaced).
    void setBeforeOperation(std::function<void()> check) { beforeOperation = std::move(check); }

    // While the flag is set (another program holds the database and the
    // manager waits for it in the background) a busy or locked database is
    // not tried again and not logged: the operation gives an empty result at
    // once (the connection itself does not wait meanwhile).
    void setLockedOutFlag(const std::atomic<bool>* flag) { lockedOut = flag; }
    // Asked, under the lock, when an operation found the file busy while
    // locked out: true when the manager could finish opening just now, and the
    // operation is tried again as any other.
    void setLockedOutRetry(std::function<bool()> retry) { lockedOutRetry = std::move(retry); }

    // Asked, under the lock, about each failure that is not tried again:
    // true when it came from a full disk. Such a failure is not written as an
    // error block (the manager gives one line and one notice for the cause);
    // the operation gives an empty result as for any failure.
    void setDiskFullCheck(std::function<bool(const std::system_error&)> check)
    {
        diskFullCheck = std::move(check);
    }
    // Failures the check found to come from a full disk, since construction.
    int getDiskFullFailures() const noexcept { return diskFullFailures.load(); }
    // Operations that gave up while locked out, since construction.
    int getLockedOutFailures() const noexcept { return lockedOutFailures.load(); }
    // Operations that gave up on a busy or locked file (after their retries,
    // at once while locked out, or on the message thread as below), since
    // construction: a caller whose operation failed tells by this count
    // whether another program held the library.
    int getBusyFailures() const noexcept { return busyFailures.load(); }

    // The message thread waits out a held library once: after one of its
    // operations gave up on a busy or locked file, its later ones are tried
    // once without retries (the connection's own short wait only) until an
    // operation of any thread succeeds. Other threads retry as always.
    bool isMessageThreadWaitSpent() const noexcept { return messageThreadGaveUp.load(); }

    // Tests replace the clock and wait of the retries and the backtrace.
    void setRetryClockForTesting(std::function<juce::int64()> nowMs, std::function<void(int)> sleepMs);
    static void setBacktraceForTesting(std::function<std::string()> backtrace);

private:
    // Audio thread: refuses with a WARN through the real-time log; true when refused.
    bool refuseOnAudioThread() const noexcept;
    void reportFailure(const std::system_error& error, const QXVSourceLocation& where,
                       const std::type_info& operationType);
    void afterFailure() noexcept;
    void logUnstorable(const std::string& table, const std::string& column) const;

    QXVProcessorInterface* processor = nullptr;
    juce::CriticalSection* lock = nullptr;
    const std::unique_ptr<QXVDatabaseStorage>* storageHolder = nullptr;
    std::atomic<bool>* healthy = nullptr;
    juce::uint64 errorCount = 0; // under the lock
    int depth = 0;               // nested safe operations of the thread holding the lock
    QXVDatabaseRetryRule retryRule;
    std::function<void()> beforeOperation;
    std::unique_ptr<QXVDatabaseTurnstile> turnstile; // used under the lock
    const std::atomic<bool>* lockedOut = nullptr;
    std::function<bool()> lockedOutRetry;
    std::function<bool(const std::system_error&)> diskFullCheck;
    std::atomic<int> diskFullFailures{0};
    std::atomic<int> lockedOutFailures{0};
    std::atomic<int> busyFailures{0};
    std::atomic<bool> messageThreadGaveUp{false};

    // On the message thread after its wait was spent (see isMessageThreadWaitSpent).
    bool skipsRetries() const noexcept;
    // `waited`: the operation's retries were spent.
    void noteBusyFailure(bool waited) noexcept;
    void noteSuccess() noexcept
    {
        if (messageThreadGaveUp.load(std::memory_order_relaxed))
            messageThreadGaveUp.store(false);
    }

    bool isLockedOut() const noexcept { return lockedOut != nullptr && lockedOut->load(); }
};

// What every database service holds: the processor (log, bus, requests) and
// the manager's access object. Services keep nothing else between calls.
class QXVDatabaseService
{
public:
    QXVDatabaseService(QXVProcessorInterface* processorInterface, QXVDatabaseAccess* databaseAccess)
        : processor(processorInterface), access(databaseAccess)
    {
    }

    QXVDatabaseAccess* getAccess() const noexcept { return access; }

protected:
    QXVProcessorInterface* processor = nullptr;
    QXVDatabaseAccess* access = nullptr;
};

//==============================================================================
template <typename F>
safe_operation_return_t<F> QXVDatabaseAccess::safeOperation(F&& operation, QXVSourceLocation where)
{
    using Value = std::invoke_result_t<std::decay_t<F>&>;
    if (refuseOnAudioThread())
        return {};

    const juce::ScopedLock sl(*lock);
    struct Depth
    {
        int& d;
        QXVDatabaseTurnstile& turns;
        Depth(int& depthRef, QXVDatabaseTurnstile& turnstileRef, bool takeTurns)
            : d(depthRef), turns(turnstileRef)
        {
            if (++d == 1 && takeTurns)
                turns.pass();
        }
        ~Depth()
        {
            if (--d == 0)
                turns.release();
        }
    } nesting(depth, *turnstile, !isLockedOut());
    if (depth == 1 && beforeOperation != nullptr)
        beforeOperation();

    const juce::int64 firstRunMs = retryRule.nowMs();
    for (int retries = 0;; ++retries)
    {
        try
        {
            if constexpr (std::is_void_v<Value>)
            {
                operation();
                noteSuccess();
                return true;
            }
            else
            {
                auto value = operation();
                noteSuccess();
                return value;
            }
        }
        catch (const std::system_error& error)
        {
            afterFailure();
            const bool transient = QXVDatabaseRetryRule::isTransient(error);
            if (transient && isLockedOut())
            {
                if (depth == 1 && lockedOutRetry != nullptr && lockedOutRetry() && !isLockedOut())
                    continue;
                ++lockedOutFailures;
                ++busyFailures;
                return {};
            }
            const bool waits = healthy->load() && !(transient && skipsRetries());
            if (depth == 1 && waits && transient)
                turnstile->hold();
            if (waits && retryRule.retryAfter(error, retries, firstRunMs))
                continue;
            if (transient)
                noteBusyFailure(waits);
            if (!transient && diskFullCheck != nullptr && diskFullCheck(error))
            {
                ++diskFullFailures;
                return {};
            }
            reportFailure(error, where, typeid(std::decay_t<F>));
            return {};
        }
        catch (...)
        {
            afterFailure();
            throw;
        }
    }
}
