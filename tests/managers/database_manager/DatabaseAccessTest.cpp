/*
 * Checks how safeOperation, the wrapper around database work, retries, logs, rolls back or refuses
 * an operation. The fixture supplies an in-memory storage, a lock, a health flag and a simulated
 * clock, so retries that last five seconds on that clock need no real waiting. Most tests inject a
 * SQLite error code into a count statement, run it through the wrapper, and compare the runs, the
 * waits and the blocks in the log file with what they expect.
 */
#include "DatabaseTestSupport.h"

#include "core/QXVRealtime.h"
#include "managers/database_manager/QXVDatabaseAccess.h"

#include <thread>

using namespace tessaly::test;

namespace
{
// An access object over a storage in memory, with a clock that only the
// wrapper's waits move.
class SafeOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        holder = std::make_unique<QXVDatabaseStorage>(":memory:");
        // The storage must be open and have its tables before the wrapper's first count.
        holder->open();
        holder->syncSchema();
        // The wrapper gets addresses, not copies, so a test can change the health flag at any time
        // and the wrapper sees it.
        access = std::make_unique<QXVDatabaseAccess>(&processor, &lock, &holder, &healthy);
        access->setRetryClockForTesting([this] { return nowMs.load(); },
                                        [this](int ms)
                                        {
                                            ++waits;
                                            nowMs += ms;
                                        });
    }

    // One counted run of a statement the fault can hit.
    std::optional<int> countPresets()
    {
        // The result is empty when the wrapper gives up, and otherwise holds the count.
        return access->safeOperation(
            [this]
            {
                // Counted inside the operation and before the statement, so attempts that fail are
                // included.
                ++runs;
                return holder->count<QXVDBPreset>();
            });
    }

    static void inject(int code, int repeat)
    {
        // The text picks out the statement made by countPresets. A negative repeat makes the fault
        // strike each time.
        QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT COUNT(*)", 1, repeat, code});
    }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
    juce::CriticalSection lock;
    std::unique_ptr<QXVDatabaseStorage> holder;
    std::atomic<bool> healthy{true};
    std::unique_ptr<QXVDatabaseAccess> access;
    // Atomic because retries can also run on a second thread, which moves the clock from there.
    std::atomic<juce::int64> nowMs{1000};
    // Plain integers are enough: the test joins the second thread before it reads or resets them.
    int runs = 0;
    int waits = 0;
};
} // namespace

TEST_F(SafeOperationTest, RetriesOnlyABusyOrLockedDatabaseWhileHealthyWithinTheirLimits)
{
    struct Case
    {
        const char* name;
        int code;
        int repeat; // < 0: every run fails
        bool healthy;
        bool succeeds;
        int runs;
        int waits;
        int blocks;
    };
    // "busy once" fails, waits once and succeeds on run 2, with nothing logged. "busy always"
    // makes its first run and then 5000 retries, each after one wait, which gives 5001 runs and
    // one logged block. An unhealthy database ends the retries even for a busy file, and codes
    // other than busy and locked get a single run.
    const std::vector<Case> cases{
        {"busy once", 5, 1, true, true, 2, 1, 0},           {"locked once", 6, 1, true, true, 2, 1, 0},
        {"busy always", 5, -1, true, false, 5001, 5000, 1}, {"busy, unhealthy", 5, -1, false, false, 1, 0, 1},
        {"constraint", 19, -1, true, false, 1, 0, 1},       {"not a database", 26, -1, true, false, 1, 0, 1},
        {"corrupt", 11, -1, true, false, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders caseFolders; // a log of its own
        // A fresh access object: the error count lives as long as it does.
        access = std::make_unique<QXVDatabaseAccess>(&processor, &lock, &holder, &healthy);
        // Set again for the new object, so that its retries also run on the simulated clock.
        access->setRetryClockForTesting([this] { return nowMs.load(); },
                                        [this](int ms)
                                        {
                                            ++waits;
                                            nowMs += ms;
                                        });
        runs = waits = 0;
        const auto start = nowMs.load();
        healthy = c.healthy;
        // Replaces the fault of the previous case, which may have been set to strike forever.
        inject(c.code, c.repeat);

        const auto result = countPresets();
        EXPECT_EQ(result.has_value(), c.succeeds);
        if (c.succeeds)
        {
            EXPECT_EQ(*result, 0);
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(waits, c.waits);
        // The waits must fit into five seconds of simulated time, however many runs there were.
        EXPECT_LE(nowMs.load() - start, 5000);
        EXPECT_EQ(readErrorBlocks().size(), static_cast<size_t>(c.blocks));
        // Counted per operation that gave up, not per failed run: a busy run followed by a
        // successful retry leaves the count at 0.
        EXPECT_EQ(access->getErrorCount(), c.succeeds ? 0u : 1u);
    }
}

TEST_F(SafeOperationTest, TheRetriesStopAtFiveSecondsWhateverTheCount)
{
    inject(5, -1);
    // Each wait takes 100 ms (a busy timeout inside every run).
    access->setRetryClockForTesting([this] { return nowMs.load(); },
                                    [this](int)
                                    {
                                        ++waits;
                                        nowMs += 100;
                                    });
    EXPECT_FALSE(countPresets().has_value());
    // The first run plus one after each of 50 waits: 50 * 100 ms reaches the 5000 ms limit long
    // before the number of retries could.
    EXPECT_EQ(runs, 51);
}

// The message thread waits out a busy file once: after one of its operations
// spent its retries, the next ones there are tried once (and logged as any
// failure) until an operation succeeds; other threads retry as always.
TEST_F(SafeOperationTest, TheMessageThreadWaitsOutABusyFileOnceUntilAnOperationSucceeds)
{
    // The test thread has to be the message thread, or the direct calls below would retry like
    // those of any other thread.
    ASSERT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
    inject(5, -1);
    // Runs one operation on the chosen thread and checks its own runs and waits. The steps build
    // on each other, as the access object remembers between them whether the wait is spent, so
    // their order matters.
    const auto step =
        [this](const char* name, bool onMessageThread, bool succeeds, int wantRuns, int wantWaits)
    {
        SCOPED_TRACE(name);
        runs = waits = 0;
        std::optional<int> result;
        if (onMessageThread)
            result = countPresets();
        else
            std::thread([&] { result = countPresets(); }).join();
        EXPECT_EQ(result.has_value(), succeeds);
        EXPECT_EQ(runs, wantRuns);
        EXPECT_EQ(waits, wantWaits);
    };
    step("the first wait", true, false, 5001, 5000);
    EXPECT_TRUE(access->isMessageThreadWaitSpent());
    step("spent: one try", true, false, 1, 0);
    step("spent: one try again", true, false, 1, 0);
    step("another thread retries", false, false, 5001, 5000);
    // One for each of the four failed steps, whether it took 5001 runs or one.
    EXPECT_EQ(access->getBusyFailures(), 4);
    EXPECT_EQ(readErrorBlocks().size(), 4u) << "every failure is logged";

    // Removes the fault, so the next operation succeeds and with that restores the full wait for
    // the message thread.
    QXVDatabaseTestHooks::clear();
    step("the file answers", true, true, 1, 0);
    EXPECT_FALSE(access->isMessageThreadWaitSpent());
    inject(5, -1);
    step("held again: waited out again", true, false, 5001, 5000);
    // The success in between made the wait available again but did not reset this total.
    EXPECT_EQ(access->getBusyFailures(), 5);
}

TEST_F(SafeOperationTest, LogsTheFirstFiveFailuresThenOneNoteAndNothingMore)
{
    healthy = false;
    inject(19, -1);
    // Six failures: five are written in full, and the sixth yields only the note.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(countPresets().has_value());

    const auto blocks = readErrorBlocks();
    ASSERT_EQ(blocks.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(blockMessage(blocks[static_cast<size_t>(i)]).front().startsWith("DATABASE ERROR: ")) << i;
    EXPECT_EQ(blockMessage(blocks[5]),
              std::vector<juce::String>{"Exceeded maximum database error log count"});
    // The second line of a block names the caller.
    EXPECT_EQ(blocks[4][1], blocks[5][1]) << "the note names the same caller";
    // The sixth failure is still counted although its own message is not written.
    EXPECT_EQ(access->getErrorCount(), 6u);
}

TEST_F(SafeOperationTest, AnOperationWithoutResultGivesAnEngagedTrueOrNothing)
{
    // An operation that returns nothing yields an optional bool, so the caller can tell "done"
    // from "failed". The value is checked as well, since an engaged false would also pass
    // has_value.
    const auto ok = access->safeOperation([this] { holder->replace(makePreset("a")); });
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(*ok);
    healthy = false;
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"REPLACE", 1, -1, 10});
    EXPECT_FALSE(access->safeOperation([this] { holder->replace(makePreset("b")); }).has_value());
}

TEST_F(SafeOperationTest, OtherExceptionsReachTheCallerWithTheLockFree)
{
    // Only database errors are turned into an empty result; other exceptions pass through and are
    // not logged.
    EXPECT_THROW(access->safeOperation([]() -> int { throw std::runtime_error("not a database failure"); }),
                 std::runtime_error);
    bool taken = false;
    // A JUCE critical section can be entered again by the thread that owns it, so only another
    // thread can show that it was released. The comma expression leaves the lock again and gives
    // true; if the lock was held, the result is false.
    std::thread([&] { taken = lock.tryEnter() && (lock.exit(), true); }).join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(readErrorBlocks().empty());
}

TEST_F(SafeOperationTest, ATransactionLeftOpenIsRolledBackBeforeTheRetryAndBeforeReturning)
{
    std::vector<bool> inTransactionAtStart;
    std::vector<int> rowsAtStart;
    const auto operation = [&](int failWith)
    {
        return access->safeOperation(
            [&, failWith]
            {
                // Recorded at the start of each run, to show what the previous run left behind.
                inTransactionAtStart.push_back(holder->isInTransaction());
                rowsAtStart.push_back(holder->count<QXVDBPreset>());
                holder->begin(QXVTransactionMode::immediate);
                holder->replace(makePreset("t" + std::to_string(rowsAtStart.size())));
                // Fails only in the first run, with the transaction open and one row written. It
                // relies on the vector's size, so the vectors must be cleared before the operation
                // is used again.
                if (failWith != 0 && inTransactionAtStart.size() == 1)
                    throwDatabaseError(failWith, "failure inside the transaction");
                holder->commit();
            });
    };

    EXPECT_TRUE(operation(5).has_value()); // busy on the first run, then done
    // Run 1 writes t1 and fails. Run 2 must find no open transaction and no row: SQLite refuses to
    // begin a transaction inside another, and a surviving t1 would make the final count 2. Only t2
    // is committed.
    EXPECT_EQ(inTransactionAtStart, std::vector<bool>({false, false}));
    EXPECT_EQ(rowsAtStart, std::vector<int>({0, 0}));
    EXPECT_EQ(holder->count<QXVDBPreset>(), 1);

    inTransactionAtStart.clear();
    rowsAtStart.clear();
    // This code is not retried, so the rollback has to happen before the wrapper returns. The row
    // count stays at 1 because the row written by this run is gone.
    EXPECT_FALSE(operation(19).has_value());
    EXPECT_FALSE(holder->isInTransaction());
    EXPECT_EQ(holder->count<QXVDBPreset>(), 1);
}

TEST_F(SafeOperationTest, TheBlockNamesTheCallSiteAndTheAccessObjectAndCutsTheBacktrace)
{
    healthy = false;
    inject(5, -1);
    struct Case
    {
        int backtraceLines;
        size_t written;
    };
    // Of a long backtrace the first 21 lines are written, so 30 become 21; a short one of 3 is
    // kept whole.
    for (const auto& c : {Case{30, 21}, Case{3, 3}})
    {
        // Set through the class, not the access object, hence the reset after the loop.
        QXVDatabaseAccess::setBacktraceForTesting(
            [n = c.backtraceLines]
            {
                std::string trace;
                for (int i = 1; i <= n; ++i)
                    trace += "frame " + std::to_string(i) + "\n";
                return trace;
            });
        countPresets();
        // The last block belongs to the call just made; the log grows with each round.
        const auto block = readErrorBlocks().back();
        const auto backtraceStart = std::find(
            block.begin(), block.end(), "====================      BACKTRACE      ====================");
        const auto backtraceEnd = std::find(block.begin(), block.end(),
                                            "====================    END ERROR LOG    ====================");
        ASSERT_NE(backtraceStart, block.end());
        // The distance between the two marker lines includes the opening marker, so 1 is taken
        // off.
        EXPECT_EQ(static_cast<size_t>(backtraceEnd - backtraceStart - 1), c.written);
        EXPECT_EQ(*(backtraceEnd - 1), "frame " + juce::String(static_cast<int>(c.written)));
    }
    QXVDatabaseAccess::setBacktraceForTesting(nullptr);

    // A second call site.
    access->safeOperation([this] { return holder->count<QXVDBPreset>(); });
    // Two blocks come from the loop and one from the operation above, which has its own place in
    // the source.
    const auto blocks = readErrorBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    const auto& block = blocks.front();
    ASSERT_GE(block.size(), 6u);
    EXPECT_EQ(block[0], "====================   BEGIN ERROR LOG   ====================");
    EXPECT_TRUE(block[1].startsWith("CALLER: QXVDatabaseAccess::safeOperation<")) << block[1];
    EXPECT_TRUE(block[1].contains("DatabaseAccessTest.cpp:")) << block[1];
    EXPECT_EQ(block[2], "CALLING OBJECT TYPE: QXVDatabaseAccess");
    EXPECT_EQ(block[3], "====================       MESSAGE       ====================");
    EXPECT_EQ(block.back(), "====================    END ERROR LOG    ====================");
    EXPECT_NE(blocks[2][1], block[1]) << "two call sites read differently";
    for (const auto& line : block)
        if (line.startsWith("====="))
        {
            EXPECT_EQ(line.length(), 61) << line;
        }
    // Counts the unbroken rules only, as marker lines with words in them don't match: two in each
    // of the three blocks.
    EXPECT_EQ(countOccurrences(getLogFile().loadFileAsString(), juce::String::repeatedString("=", 61) + "\n"),
              6);
}

TEST(SafeOperationFormat, ADatabaseErrorReadsWithItsCategoryAndPrimaryCode)
{
    try
    {
        throwDatabaseError(5, "database is locked");
    }
    catch (const std::system_error& e)
    {
        EXPECT_EQ(QXVDatabaseAccess::_formatDatabaseError(e),
                  std::string("DATABASE ERROR: ") + e.what() + " CODE: SQLite error:5");
        EXPECT_TRUE(QXVDatabaseRetryRule::isTransient(e));
    }
    try
    {
        throwDatabaseError(261, "database is locked (recovery)"); // SQLITE_BUSY_RECOVERY
    }
    catch (const std::system_error& e)
    {
        // SQLite keeps the primary code in the low 8 bits of an extended one: 261 = 256 + 5, so
        // the error reads as busy. The full number stays in the message text.
        EXPECT_EQ(e.code().value(), 5);
        EXPECT_NE(std::string(e.what()).find("extended code 261"), std::string::npos);
    }
    // Without a calling object the block says so in place of a type name.
    EXPECT_NE(QXVDatabaseAccess::_formatErrorLog("m", "c", nullptr)
                  .find("CALLING OBJECT TYPE: NONE (FREE FUNCTION OR "
                        "STATIC METHOD)\n"),
              std::string::npos);
}

TEST_F(SafeOperationTest, OnTheAudioThreadItRefusesAtOnceWithoutTakingTheLock)
{
    std::atomic<bool> held{false}, release{false};
    // A second thread holds the lock for the whole call. If the wrapper tried to take it, the test
    // would hang, since the lock is released only after the call has returned.
    std::thread holderThread(
        [&]
        {
            const juce::ScopedLock sl(lock);
            held = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    while (!held)
        std::this_thread::yield();

    std::optional<int> result;
    {
        // Marks this thread as the audio thread until the end of the block.
        QXVRealtimeScope audioThread;
        result = countPresets();
    }
    // Must come before the join, as the other thread loops until it sees this flag.
    release = true;
    holderThread.join();

    EXPECT_FALSE(result.has_value());
    // The operation was never started. The refusal shows up as one warning on the processor, and
    // nothing goes to the error log.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(processor.realtimeWarnings.load(), 1);
    EXPECT_TRUE(readErrorBlocks().empty());
}
