#include "core/QXVRealtime.h"
#include "core/QXVServiceTicker.h"

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The ticker's clock, moved by hand: each tick is run by the test at the time it sets.
std::atomic<double> fakeNow{0.0};
double readFakeClock()
{
    return fakeNow.load();
}
// The same clock standing elsewhere, as another test's clock may.
std::atomic<double> clockShift{0.0};
double readShiftedFakeClock()
{
    return fakeNow.load() + clockShift.load();
}

class ServiceTicker : public ::testing::Test
{
protected:
    ServiceTicker()
    {
        juce::MessageManager::getInstance();
        // Onwards from the real clock and from earlier tests: past the cadence they left.
        fakeNow = std::max(fakeNow.load(), juce::Time::getMillisecondCounterHiRes()) +
                  2.0 * QXVServiceTicker::lingerMs;
        QXVServiceTicker::setClockForTesting(readFakeClock);
    }
    ~ServiceTicker() override { QXVServiceTicker::setClockForTesting(nullptr); }

    // Ticks every `stepMs` for `forMs` of the fake clock.
    static void runFor(double forMs, double stepMs = 1.0)
    {
        for (double t = 0.0; t < forMs; t += stepMs)
        {
            fakeNow = fakeNow.load() + stepMs;
            QXVServiceTicker::tickNowForTesting();
        }
    }
    // Past the cadence every new duty keeps for its first second.
    static void settle()
    {
        runFor(QXVServiceTicker::lingerMs + 200.0);
        for (int i = 0;
             i < 20 && QXVServiceTicker::getCurrentIntervalMs() != QXVServiceTicker::idleIntervalMs; ++i)
            runFor(QXVServiceTicker::lingerMs, 10.0);
    }

    // A duty that counts its calls and reports work while it has some.
    struct CountingDuty
    {
        explicit CountingDuty(int interval)
            : duty(interval,
                   [this]
                   {
                       ++calls;
                       if (work > 0)
                       {
                           --work;
                           return true;
                       }
                       return false;
                   })
        {
            duty.start();
        }
        int calls = 0;
        int work = 0;
        QXVServiceTicker::Duty duty;
    };
};

// What an idle process costs: each duty's calls over a second once nothing has
// work, against its calls while work keeps coming.
TEST_F(ServiceTicker, DutiesWithoutWorkFallToTheIdlePollAndWorkRestoresTheirCadence)
{
    struct Case
    {
        int intervalMs;
        int busyCallsPerSecond;
    };
    const Case cases[] = {{10, 100}, {20, 50}, {100, 10}, {1000, 1}};
    std::vector<std::unique_ptr<CountingDuty>> duties;
    for (const auto& c : cases)
        duties.push_back(std::make_unique<CountingDuty>(c.intervalMs));
    settle();
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);

    for (auto& d : duties)
        d->calls = 0;
    runFor(1000.0);
    for (size_t i = 0; i < duties.size(); ++i)
    {
        const int idleCalls = 1000 / std::max(cases[i].intervalMs, QXVServiceTicker::idleIntervalMs);
        EXPECT_NEAR(duties[i]->calls, idleCalls, 1) << "interval " << cases[i].intervalMs;
    }

    // Work found by one duty puts every duty back on its own cadence.
    duties[0]->work = 1000000;
    runFor(QXVServiceTicker::idleIntervalMs + 1.0);
    for (auto& d : duties)
        d->calls = 0;
    runFor(1000.0);
    for (size_t i = 0; i < duties.size(); ++i)
        EXPECT_NEAR(duties[i]->calls, cases[i].busyCallsPerSecond, 2) << "interval " << cases[i].intervalMs;
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 10);

    // A second after the last work the poll is slow again.
    duties[0]->work = 0;
    settle();
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
}

// A duty served as early as the timer's tolerance allows (exactly on a grid
// point less the tolerance) is served once at that point, not again at the
// next tick: the idle poll's count does not hang on where the clock stands.
TEST_F(ServiceTicker, AnIdleDutyIsServedOncePerPollWhereverTheClockStandsOnTheGrid)
{
    const double grid = QXVServiceTicker::idleIntervalMs;
    for (const double offset : {0.0, 0.25, 0.5, 0.999})
    {
        SCOPED_TRACE(offset);
        CountingDuty duty(10);
        fakeNow = (std::floor(fakeNow.load() / grid) + 1.0) * grid + offset;
        settle();
        ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
        duty.calls = 0;
        runFor(1000.0);
        EXPECT_NEAR(duty.calls, 1000 / QXVServiceTicker::idleIntervalMs, 1);
    }
}

TEST_F(ServiceTicker, TheAudioThreadsActivityRestoresTheCadenceAndServesEveryDutyAtOnce)
{
    CountingDuty fast(10), slow(1000);
    settle();
    ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);

    // The audio thread only raises flags and posts the waker: no allocation,
    // no lock taken there.
    size_t allocations = 1;
    std::thread audio(
        [&]
        {
            const QXVRealtimeScope scope;
            const tessaly::test::ScopedAllocationCount counter;
            QXVServiceTicker::noteActivity();
            QXVServiceTicker::noteActivity();
            fast.duty.wake();
            allocations = counter.count();
        });
    audio.join();
    EXPECT_EQ(allocations, 0u);

    // The next tick serves every duty, even one whose idle turn is far.
    fast.calls = slow.calls = 0;
    fakeNow = fakeNow.load() + 1.0;
    QXVServiceTicker::tickNowForTesting();
    EXPECT_EQ(fast.calls, 1);
    EXPECT_EQ(slow.calls, 1);
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 10);
    fast.calls = 0;
    runFor(500.0);
    EXPECT_NEAR(fast.calls, 50, 2) << "back on its own cadence";

    settle();
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
}

// On the real message loop, a flag raised on an audio thread while the ticker
// rests is served through the waker thread: long before the idle poll's next
// turn, which the frozen clock never lets the duty reach by itself.
TEST_F(ServiceTicker, AFlagRaisedOnTheAudioThreadWhileRestingIsServedThroughTheWaker)
{
    CountingDuty duty(20);
    settle();
    // A tick just past a turn of the idle poll: the next turn is 99 ms away.
    const double grid = QXVServiceTicker::idleIntervalMs;
    fakeNow = std::floor(fakeNow.load() / grid) * grid + grid + 1.0;
    QXVServiceTicker::tickNowForTesting();
    ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);

    duty.calls = 0;
    const auto ticksBefore = QXVServiceTicker::getTickCount();
    tessaly::test::runMessageLoopFor(250);
    EXPECT_EQ(duty.calls, 0) << "the frozen clock never brings its turn";
    EXPECT_LE(QXVServiceTicker::getTickCount() - ticksBefore, 4u) << "resting: the idle poll only";

    for (const bool activity : {false, true})
    {
        SCOPED_TRACE(activity ? "activity noted" : "the duty woken");
        const int callsBefore = duty.calls;
        std::thread audio(
            [&]
            {
                const QXVRealtimeScope scope;
                if (activity)
                    QXVServiceTicker::noteActivity();
                else
                    duty.duty.wake();
            });
        audio.join();
        EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return duty.calls == callsBefore + 1; },
                                                 QXVServiceTicker::idleIntervalMs / 2));
        // Back to rest, the next turn of the poll far again.
        settle();
        fakeNow = std::floor(fakeNow.load() / grid) * grid + grid + 1.0;
        QXVServiceTicker::tickNowForTesting();
        duty.calls = callsBefore + 1;
    }
}

TEST_F(ServiceTicker, AWakeOffTheAudioThreadIsServedAtOnce)
{
    CountingDuty duty(20);
    settle();
    std::thread worker([&] { duty.duty.wake(); });
    worker.join();
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 1);
    duty.calls = 0;
    fakeNow = fakeNow.load() + 1.0;
    QXVServiceTicker::tickNowForTesting();
    EXPECT_EQ(duty.calls, 1);
}

// A clock swapped for one standing far ahead or behind (another test's,
// jumped by minutes) keeps what the ticker had pending: the rest of its busy
// second and each duty's next turn, counted from now on the new clock.
TEST_F(ServiceTicker, ASwappedClockKeepsTheBusySpellAndEachTurnWhereTheyWere)
{
    for (const double shift : {600000.0, -600000.0})
    {
        SCOPED_TRACE(shift);
        CountingDuty duty(10);
        settle();
        ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs);
        duty.duty.wake();
        runFor(20.0);
        ASSERT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 10) << "busy once woken";

        clockShift = shift;
        QXVServiceTicker::setClockForTesting(readShiftedFakeClock);
        duty.calls = 0;
        runFor(500.0);
        EXPECT_NEAR(duty.calls, 50, 2) << "still on its own cadence";
        EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 10);

        runFor(QXVServiceTicker::lingerMs);
        EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), QXVServiceTicker::idleIntervalMs)
            << "a second after the wake it rests";
        duty.calls = 0;
        runFor(1000.0);
        EXPECT_NEAR(duty.calls, 1000 / QXVServiceTicker::idleIntervalMs, 1);

        QXVServiceTicker::setClockForTesting(readFakeClock);
        clockShift = 0.0;
    }
}

TEST_F(ServiceTicker, NoDutyNoTimer)
{
    {
        CountingDuty a(10), b(100);
        EXPECT_GE(QXVServiceTicker::getNumDuties(), 2);
        EXPECT_GT(QXVServiceTicker::getCurrentIntervalMs(), 0);
    }
    EXPECT_EQ(QXVServiceTicker::getNumDuties(), 0);
    EXPECT_EQ(QXVServiceTicker::getCurrentIntervalMs(), 0);
    const auto ticks = QXVServiceTicker::getTickCount();
    QXVServiceTicker::setClockForTesting(nullptr);
    tessaly::test::runMessageLoopFor(150);
    EXPECT_EQ(QXVServiceTicker::getTickCount(), ticks) << "no duty: the timer stays stopped";
}

// Stopped from another thread during its call, a duty's stop returns only
// after the call has ended; no call comes afterwards. A duty may also end
// itself (its owner deleted) inside its own call.
TEST_F(ServiceTicker, StopWaitsForACallInProgressAndADutyMayEndItselfInItsCall)
{
    QXVServiceTicker::setClockForTesting(nullptr);
    std::atomic<bool> entered{false}, left{false}, calledAfterStop{false}, stopped{false};
    auto duty = std::make_unique<QXVServiceTicker::Duty>(1,
                                                         [&]
                                                         {
                                                             if (stopped)
                                                                 calledAfterStop = true;
                                                             entered = true;
                                                             std::this_thread::sleep_for(
                                                                 std::chrono::milliseconds(30));
                                                             left = true;
                                                             return false;
                                                         });
    duty->start();
    bool leftBeforeStopReturned = false;
    std::thread owner(
        [&]
        {
            while (!entered)
                std::this_thread::yield();
            duty->stop();
            leftBeforeStopReturned = left;
            stopped = true;
        });
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return stopped.load(); }, 5000));
    owner.join();
    EXPECT_TRUE(leftBeforeStopReturned);
    tessaly::test::runMessageLoopFor(30);
    EXPECT_FALSE(calledAfterStop);
    duty.reset();

    std::unique_ptr<QXVServiceTicker::Duty> selfEnding;
    int calls = 0;
    selfEnding = std::make_unique<QXVServiceTicker::Duty>(1,
                                                          [&]
                                                          {
                                                              ++calls;
                                                              selfEnding.reset();
                                                              return true;
                                                          });
    selfEnding->start();
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return selfEnding == nullptr; }, 2000));
    tessaly::test::runMessageLoopFor(20);
    EXPECT_EQ(calls, 1);
}
} // namespace

// The framework's shutdown deletes the ticker while duties may still be held
// (by statics that go only as the process ends). Those stop without making a
// ticker again, which would start its thread during exit; a duty started
// afterwards (the plug-in loaded again) gets a fresh ticker that serves it.
TEST_F(ServiceTicker, AfterShutdownStoppingMakesNoTickerAndStartingMakesAFreshOne)
{
    auto held = std::make_unique<CountingDuty>(10);
    ASSERT_TRUE(held->duty.isRunning());
    QXVServiceTicker::shutDownForTesting();
    ASSERT_FALSE(QXVServiceTicker::existsForTesting());
    EXPECT_FALSE(held->duty.isRunning());
    held->duty.wake();
    held.reset();
    EXPECT_FALSE(QXVServiceTicker::existsForTesting()) << "a stop or wake after shutdown made a ticker";

    CountingDuty fresh(10);
    EXPECT_TRUE(QXVServiceTicker::existsForTesting());
    EXPECT_EQ(QXVServiceTicker::getNumDuties(), 1);
    fresh.duty.wake();
    fakeNow = fakeNow.load() + 1.0;
    QXVServiceTicker::tickNowForTesting();
    EXPECT_EQ(fresh.calls, 1);
}
