// The log writer's one process-wide lock: while any thread holds it, no line
// is appended and no trim runs.

#include "core/QXVLog.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using tessaly::test::ScopedTestFolders;

namespace
{
// One call to make on a second thread; the name becomes the suffix of the test case.
struct LockedOperation
{
    const char* name;
    std::function<void()> run;
};

class LogFileLock : public ::testing::TestWithParam<LockedOperation>
{
protected:
    ScopedTestFolders folders;
};
} // namespace

TEST_P(LogFileLock, WaitsWhileAnotherThreadHoldsTheLock)
{
    writeLogLineDirect("before", QXVLogLevel::INFO);
    std::atomic<bool> done{false};
    std::thread other;
    {
        const juce::ScopedLock held(getLogFileLock());
        // Started inside the scope, so the lock is already held when the operation begins. The
        // thread object is declared outside it so that the join can follow the release.
        other = std::thread(
            [&]
            {
                GetParam().run();
                done = true;
            });
        // 150 ms leaves the thread time to start and reach the lock; an operation that took no
        // lock would normally have set done by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(done.load()) << "ran while the lock was held";
        // The lock is re-entrant: its holder still logs.
        writeLogLineDirect("holder", QXVLogLevel::INFO);
    }
    // Joining inside the scope would deadlock, since the operation cannot finish until this thread
    // lets the lock go.
    other.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("holder"));
}

INSTANTIATE_TEST_SUITE_P(Operations, LogFileLock,
                         ::testing::Values(LockedOperation{"append", [] { appendLogLine("appended"); }},
                                           LockedOperation{"trim", [] { trimLogFile(); }}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
