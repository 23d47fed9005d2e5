#include "core/QXVMessageThread.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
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

namespace
{
// A bounded lock in storage of the test's own, zeroed before it is made and
// again as soon as it is gone, so that anything written into it afterwards
// (by the message thread still delivering the lock's message) shows.
struct WatchedStorage
{
    alignas(qxv::QXVBoundedMessageLock) unsigned char bytes[sizeof(qxv::QXVBoundedMessageLock)] = {};

    bool untouched() const
    {
        return std::all_of(std::begin(bytes), std::end(bytes), [](unsigned char b) { return b == 0; });
    }
};
} // namespace

// The message thread busy for about the bound, then running its loop: many
// waits, started together, end at their time while the message thread
// delivers their messages one after another, so that some wait's time runs out
// as its own message arrives. The stall follows the edge: longer after a round
// in which a wait got the lock, shorter after one whose waits all timed out, by
// a step that halves at each turn down to 10 us. No delivery writes into a lock
// once the thread that waited for it let it go.
TEST_F(BoundedMessageLock, NoDeliveryWritesIntoALockWhoseWaitEndedAtItsBound)
{
    constexpr int timeoutMs = 5;
    constexpr int rounds = 300;
    constexpr int waitsPerRound = 64;
    double stallUs = timeoutMs * 1000.0, stepUs = 500.0;
    int roundsLocked = 0, roundsTimedOut = 0, written = 0;
    bool lastLocked = false;
    for (int round = 0; round < rounds; ++round)
    {
        std::vector<WatchedStorage> storage(waitsPerRound);
        std::atomic<int> done{0};
        std::atomic<int> locked{0};
        std::vector<std::thread> waits;
        for (auto& s : storage)
            waits.emplace_back(
                [&s, &done, &locked]
                {
                    auto* lock = new (s.bytes) qxv::QXVBoundedMessageLock(timeoutMs);
                    if (lock->isLocked())
                        ++locked;
                    lock->~QXVBoundedMessageLock();
                    std::fill(std::begin(s.bytes), std::end(s.bytes), 0);
                    ++done;
                });
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(stallUs)));
        ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return done.load() == waitsPerRound; }, 10000));
        for (auto& w : waits)
            w.join();
        // Every message of the round delivered: a call posted after them has run.
        std::atomic<bool> drained{false};
        juce::MessageManager::callAsync([&] { drained = true; });
        ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return drained.load(); }, 10000));
        for (const auto& s : storage)
            written += s.untouched() ? 0 : 1;
        const bool anyLocked = locked.load() > 0;
        (anyLocked ? roundsLocked : roundsTimedOut) += 1;
        if (round > 0 && anyLocked != lastLocked)
            stepUs = std::max(10.0, stepUs / 2.0);
        lastLocked = anyLocked;
        stallUs = std::max(0.0, stallUs + (anyLocked ? stepUs : -stepUs));
    }
    // The rounds kept to the edge: some got the lock, some did not.
    EXPECT_GT(roundsLocked, rounds / 10);
    EXPECT_GT(roundsTimedOut, rounds / 10);
    EXPECT_EQ(written, 0) << "locks written to by a delivery after they were gone";
}
