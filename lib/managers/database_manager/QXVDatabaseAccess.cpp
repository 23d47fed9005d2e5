/*
 * Decides which database failures are tried again, counts them and writes them to the log; the
 * safeOperation template drives these steps. After a failure it first calls afterFailure, then
 * asks the retry rule, and only when no retry follows goes on to the busy count and the error
 * block. The error count and nesting depth are plain integers guarded by the database lock,
 * whereas the busy count and the message thread's flag are atomics.
 */
#include "QXVDatabaseAccess.h"

#include "core/QXVUtf8.h"
#include "services/QXVProcessorInterface.h"

#include <juce_events/juce_events.h>
#include <sqlite3.h>

#include <mutex>
#include <thread>

namespace
{
std::atomic<int> totalRetryWaits{0};
std::mutex backtraceMutex;
std::function<std::string()> backtraceOverride;

std::string currentBacktrace()
{
    {
        const std::lock_guard<std::mutex> guard(backtraceMutex);
        // The replacement runs with the mutex held, so it must not call setBacktraceForTesting
        // itself: the mutex is not recursive. The real backtrace is taken after the guard has
        // ended.
        if (backtraceOverride != nullptr)
            return backtraceOverride();
    }
    return juce::SystemStats::getStackBacktrace().toStdString();
}

std::string banner(const char* title)
{
    // 20 "=", the title centred in 21 characters, 20 "=".
    std::string middle(title);
    const size_t width = 21;
    // "MESSAGE" has 7 characters, so 7 spaces go on each side. With an even length the odd space
    // goes to the right: 4 characters get 8 before and 9 after. A title longer than 21 is not cut
    // and widens the line.
    const size_t left = middle.size() < width ? (width - middle.size()) / 2 : 0;
    middle = std::string(left, ' ') + middle;
    if (middle.size() < width)
        middle += std::string(width - middle.size(), ' ');
    return std::string(20, '=') + middle + std::string(20, '=');
}
} // namespace

//==============================================================================
bool QXVDatabaseRetryRule::isTransient(const std::system_error& error) noexcept
{
    // The category is compared first because the same number means something else in another one.
    if (error.code().category() != sqliteErrorCategory())
        return false;
    const int code = error.code().value();
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

QXVDatabaseRetryRule::QXVDatabaseRetryRule()
    : nowMs([] { return static_cast<juce::int64>(juce::Time::getMillisecondCounterHiRes()); }),
      sleepMs([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

bool QXVDatabaseRetryRule::retryAfter(const std::system_error& error, int retriesSoFar,
                                      juce::int64 firstRunMs) const
{
    // Both limits are needed: a 1 ms sleep can last longer than asked, so the time may run out
    // well before the count does. The time is checked before the wait, so the last run can start
    // slightly after the limit. safeOperation calls this with the database lock held, so other
    // threads' operations wait through the sleeps too.
    if (!isTransient(error) || retriesSoFar >= maxRetries || nowMs() - firstRunMs >= maxElapsedMs)
        return false;
    totalRetryWaits.fetch_add(1, std::memory_order_relaxed);
    QXVDatabaseTestHooks::noteWait(waitMs * 1000);
    sleepMs(waitMs);
    return true;
}

int QXVDatabaseRetryRule::getTotalWaits() noexcept
{
    return totalRetryWaits.load(std::memory_order_relaxed);
}

//==============================================================================
QXVDatabaseAccess::QXVDatabaseAccess(QXVProcessorInterface* processorInterface,
                                     juce::CriticalSection* databaseLock,
                                     const std::unique_ptr<QXVDatabaseStorage>* holder,
                                     std::atomic<bool>* healthyFlag)
    : processor(processorInterface), lock(databaseLock), storageHolder(holder), healthy(healthyFlag),
      turnstile(std::make_unique<QXVDatabaseTurnstile>(
          holder != nullptr && *holder != nullptr ? (*holder)->getPath() : std::string(),
          static_cast<int>(QXVDatabaseRetryRule::maxElapsedMs)))
{
}

QXVDatabaseStorage& QXVDatabaseAccess::storage() const
{
    // Failing by exception lets an operation use the reference unchecked, and safeOperation turns
    // the failure into an empty result. The code is neither busy nor locked, so it is not tried
    // again.
    if (storageHolder == nullptr || *storageHolder == nullptr)
        throwDatabaseError(SQLITE_CANTOPEN, "no database storage");
    return **storageHolder;
}

juce::uint64 QXVDatabaseAccess::getErrorCount() const
{
    const juce::ScopedLock sl(*lock);
    return errorCount;
}

bool QXVDatabaseAccess::refuseOnAudioThread() const noexcept
{
    // safeOperation asks this before taking the lock, so the audio thread never waits for another
    // thread's operation.
    if (!QXVRealtimeScope::isActive())
        return false;
    if (processor != nullptr)
        processor->logRealtime(QXVLogLevel::WARN, "Database operation refused on the audio thread");
    return true;
}

bool QXVDatabaseAccess::skipsRetries() const noexcept
{
    if (!messageThreadGaveUp.load())
        return false;
    // Asking must not create a message manager as a side effect; without one, no thread counts as
    // the message thread and retries stay on.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->isThisTheMessageThread();
}

void QXVDatabaseAccess::noteBusyFailure(bool waited) noexcept
{
    ++busyFailures;
    // A failure that spent no retries is counted but leaves the flag alone, since the message
    // thread has not done its one long wait.
    if (!waited)
        return;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread())
        messageThreadGaveUp.store(true);
}

// Runs while the nesting guard still counts the failed operation, so depth 1 means the outermost
// one. A nested database failure reaches the enclosing operation only as an empty result, which
// that operation has to check before carrying on with its transaction.
void QXVDatabaseAccess::afterFailure() noexcept
{
    // A transaction the operation left open is undone before a retry or the
    // return; an enclosing operation's transaction stays its own business.
    if (depth == 1 && storageHolder != nullptr && *storageHolder != nullptr)
        (*storageHolder)->rollbackIfInTransaction();
}

void QXVDatabaseAccess::reportFailure(const std::system_error& error, const QXVSourceLocation& where,
                                      const std::type_info& operationType)
{
    // The old count decides: failures one to five see 0 to 4 and are logged, the fifth also brings
    // the closing notice, and later ones are only counted. Needs the database lock.
    const auto previous = errorCount++;
    if (previous >= 5)
        return;
    std::string caller = "QXVDatabaseAccess::safeOperation<" + typeNameOf(operationType) + "> called at " +
                         where.file + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                         " in " + where.function;
    logErrorBlock(processor, _formatDatabaseError(error), caller, &typeid(*this));
    if (errorCount == 5)
        logErrorBlock(processor, "Exceeded maximum database error log count", caller, &typeid(*this));
}

void QXVDatabaseAccess::logUnstorable(const std::string& table, const std::string& column) const
{
    // Names the table and column but does not quote the refused text.
    const juce::String text = "Refused to write a record to table " + juce::String(table) + ": column " +
                              juce::String(column) + " holds text that is not UTF-8 or holds a NUL byte";
    if (processor != nullptr)
        processor->log() << QXVLogLevel::WARN << text;
    else
        writeLogLineDirect(text, QXVLogLevel::WARN);
}

std::string QXVDatabaseAccess::_formatDatabaseError(const std::system_error& error)
{
    return std::string("DATABASE ERROR: ") + error.what() + " CODE: " + error.code().category().name() + ":" +
           std::to_string(error.code().value());
}

std::string QXVDatabaseAccess::_formatErrorLog(const std::string& message, const std::string& caller,
                                               const std::type_info* callingObject)
{
    // As wide as a banner line: 20 + 21 + 20.
    const std::string rule(61, '=');
    std::string block;
    block += rule + "\n";
    block += banner("BEGIN ERROR LOG") + "\n";
    block += "CALLER: " + caller + "\n";
    block += "CALLING OBJECT TYPE: " +
             (callingObject != nullptr ? typeNameOf(*callingObject)
                                       : std::string("NONE (FREE FUNCTION OR STATIC METHOD)")) +
             "\n";
    block += banner("MESSAGE") + "\n";
    block += message + "\n";
    block += banner("BACKTRACE") + "\n";
    const auto trace = currentBacktrace();
    int lines = 0;
    // Copies whole lines up to the limit. A last line without a newline still counts, a trailing
    // newline adds no empty line ("a\nb\n" gives two), and an empty trace gives none.
    for (size_t start = 0; start < trace.size() && lines < maxBacktraceLines; ++lines)
    {
        auto end = trace.find('\n', start);
        if (end == std::string::npos)
            end = trace.size();
        block += trace.substr(start, end - start) + "\n";
        start = end + 1;
    }
    block += banner("END ERROR LOG") + "\n";
    block += rule + "\n";
    return block;
}

void QXVDatabaseAccess::logErrorBlock(QXVProcessorInterface* processor, const std::string& message,
                                      const std::string& caller, const std::type_info* callingObject)
{
    // Messages can quote database text, which is outside input.
    const auto block = stringFromUntrustedUtf8(_formatErrorLog(message, caller, callingObject));
    if (processor != nullptr)
        processor->log() << QXVLogLevel::ERROR << block;
    else
        writeLogLineDirect(block, QXVLogLevel::ERROR);
}

void QXVDatabaseAccess::setRetryClockForTesting(std::function<juce::int64()> nowMs,
                                                std::function<void(int)> sleepMs)
{
    // No lock is taken here although operations call both functions under it, so replace them only
    // while no operation runs. Neither may be empty, as they are called unchecked.
    retryRule.nowMs = std::move(nowMs);
    retryRule.sleepMs = std::move(sleepMs);
}

void QXVDatabaseAccess::setBacktraceForTesting(std::function<std::string()> backtrace)
{
    const std::lock_guard<std::mutex> guard(backtraceMutex);
    // An empty function brings the real backtrace back.
    backtraceOverride = std::move(backtrace);
}
