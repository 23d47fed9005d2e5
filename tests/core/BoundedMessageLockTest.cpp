#include "core/QXVMessageThread.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using SteadyClock = std::chrono::steady_clock;

double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// A host thread's attempt: whether it got the lock, whether it then acted for
// the message thread, and how long the attempt took.
struct Attempt
{
    std::atomic<bool> done{false};
    bool locked = false;
    bool actsForMessageThread = false;
    double tookMs = 0.0;
    std::thread thread;

    explicit Attempt(int timeoutMs, int startAfterMs = 0)
        : thread(
              [this, timeoutMs, startAfterMs]
              {
                  std::this_thread::sleep_for(std::chrono::milliseconds(startAfterMs));
                  const auto start = SteadyClock::now();
                  {
                      const qxv::QXVBoundedMessageLock lock(timeoutMs);
                      tookMs = millisecondsSince(start);
                      locked = lock.isLocked();
                      actsForMessageThread = qxv::isMessageThreadOrLocked();
                  }
                  done = true;
              })
    {
    }
    ~Attempt()
    {
        if (thread.joinable())
            thread.join();
    }
};

// The message thread busy (not running its loop) for `ms`.
void stayBusyFor(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class BoundedMessageLock : public ::testing::Test
{
protected:
    BoundedMessageLock() { juce::MessageManager::getInstance(); }
};

TEST_F(BoundedMessageLock, TheMessageThreadHoldsItAtOnceAndAHostThreadGetsItWhileTheLoopRuns)
{
    {
        const qxv::QXVBoundedMessageLock lock(0);
        EXPECT_TRUE(lock.isLocked());
    }

    Attempt attempt(2000);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return attempt.done.load(); }, 5000));
    EXPECT_TRUE(attempt.locked);
    EXPECT_TRUE(attempt.actsForMessageThread);
    EXPECT_LT(attempt.tookMs, 1000.0);
}

TEST_F(BoundedMessageLock, EachWaitEndsAtItsOwnTimeWhileTheMessageThreadIsBusy)
{
    struct Case
    {
        int timeoutMs;
        bool expectLocked; // the message thread runs its loop again after 1,000 ms
    };
    const Case cases[] = {{0, false}, {30, false}, {120, false}, {3000, true}};

    std::vector<std::unique_ptr<Attempt>> attempts;
    for (const auto& c : cases)
        attempts.push_back(std::make_unique<Attempt>(c.timeoutMs));
    stayBusyFor(1000);
    ASSERT_TRUE(tessaly::test::dispatchUntil(
        [&]
        {
            for (const auto& a : attempts)
                if (!a->done)
                    return false;
            return true;
        },
        8000));

    for (size_t i = 0; i < attempts.size(); ++i)
    {
        SCOPED_TRACE("timeout " + std::to_string(cases[i].timeoutMs) + " ms");
        EXPECT_EQ(attempts[i]->locked, cases[i].expectLocked);
        EXPECT_EQ(attempts[i]->actsForMessageThread, cases[i].expectLocked);
        if (!cases[i].expectLocked)
        {
            // Not cut short, and not held up by the longer waits beside it.
            EXPECT_GE(attempts[i]->tookMs, cases[i].timeoutMs - 1.0);
            EXPECT_LT(attempts[i]->tookMs, cases[i].timeoutMs + 500.0);
        }
    }
}

TEST_F(BoundedMessageLock, AWaitAfterALongQuietSpellIsStillBounded)
{
    // Longer than the time the waits' watcher stays without work.
    stayBusyFor(1300);
    Attempt attempt(50);
    stayBusyFor(300);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return attempt.done.load(); }, 5000));
    EXPECT_FALSE(attempt.locked);
    EXPECT_LT(attempt.tookMs, 300.0);

    Attempt next(2000);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return next.done.load(); }, 5000));
    EXPECT_TRUE(next.locked);
}
} // namespace

// A worker thread answers "not the message thread" without asking the
// framework, but acts for the message thread while it holds a bounded lock
// (nested ones included), and no longer once it has let go.
TEST_F(BoundedMessageLock, AWorkerThreadActsForTheMessageThreadOnlyWhileItHoldsTheLock)
{
    std::atomic<bool> done{false};
    bool before = true, whileHeld = false, nested = false, afterNested = false, after = true, locked = false;
    std::thread worker(
        [&]
        {
            qxv::markWorkerThread();
            before = qxv::isMessageThreadOrLocked();
            {
                const qxv::QXVBoundedMessageLock lock(5000);
                locked = lock.isLocked();
                whileHeld = qxv::isMessageThreadOrLocked();
                {
                    const qxv::QXVBoundedMessageLock inner(0);
                    nested = inner.isLocked() && qxv::isMessageThreadOrLocked();
                }
                afterNested = qxv::isMessageThreadOrLocked();
            }
            after = qxv::isMessageThreadOrLocked();
            done = true;
        });
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return done.load(); }, 8000));
    worker.join();
    EXPECT_FALSE(before);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(whileHeld);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(afterNested);
    EXPECT_FALSE(after);
    EXPECT_TRUE(qxv::isMessageThreadOrLocked()) << "the test's own thread is the message thread";
}
