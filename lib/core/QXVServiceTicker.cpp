#include "core/QXVServiceTicker.h"

#include "core/QXVRealtime.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif JUCE_MAC || JUCE_IOS
#include <dispatch/dispatch.h>
#else
#include <cerrno>
#include <ctime>
#include <semaphore.h>
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace
{
std::atomic<QXVServiceTicker::Clock> testClock{nullptr};

double nowMs() noexcept
{
    if (auto* clock = testClock.load(std::memory_order_acquire))
        return clock();
    return juce::Time::getMillisecondCounterHiRes();
}

// Raised by the audio thread while something plays.
std::atomic<bool> audioActivity{false};

// Whether the ticker rests (polls slowly): a flag raised on the audio thread
// then asks the waker thread for a tick. Stored before the ticker reads the
// duties' flags, read after a flag is raised (both sequentially consistent),
// so that a flag raised as the ticker goes to rest is seen by one of them.
std::atomic<bool> resting{false};
std::atomic<bool> restSignalPending{false};

// A timer fires a little early or late: a duty this close to its time is due.
constexpr double dueToleranceMs = 2.0;

// A counting semaphore whose post never blocks nor allocates (one system call
// at most), so the audio thread may post it.
class WakeSemaphore
{
public:
    WakeSemaphore()
    {
#if JUCE_WINDOWS
        handle = CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr);
#elif JUCE_MAC || JUCE_IOS
        handle = dispatch_semaphore_create(0);
#else
        sem_init(&handle, 0, 0);
#endif
    }

    void post() noexcept
    {
#if JUCE_WINDOWS
        ReleaseSemaphore(handle, 1, nullptr);
#elif JUCE_MAC || JUCE_IOS
        dispatch_semaphore_signal(handle);
#else
        sem_post(&handle);
#endif
    }

    void wait() noexcept
    {
#if JUCE_WINDOWS
        WaitForSingleObject(handle, INFINITE);
#elif JUCE_MAC || JUCE_IOS
        dispatch_semaphore_wait(handle, DISPATCH_TIME_FOREVER);
#else
        while (sem_wait(&handle) != 0 && errno == EINTR)
        {
        }
#endif
    }

    // Waits for a post or until `ms` have passed.
    void waitFor(double ms) noexcept
    {
#if JUCE_WINDOWS
        WaitForSingleObject(handle, static_cast<DWORD>(std::ceil(std::max(0.0, ms))));
#elif JUCE_MAC || JUCE_IOS
        dispatch_semaphore_wait(
            handle, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(std::max(0.0, ms) * 1.0e6)));
#else
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const auto ns = static_cast<long long>(std::max(0.0, ms) * 1.0e6);
        until.tv_sec += static_cast<time_t>(ns / 1000000000LL);
        until.tv_nsec += static_cast<long>(ns % 1000000000LL);
        if (until.tv_nsec >= 1000000000L)
        {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        while (sem_clockwait(&handle, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR)
        {
        }
#endif
    }

private:
#if JUCE_WINDOWS
    HANDLE handle{};
#elif JUCE_MAC || JUCE_IOS
    dispatch_semaphore_t handle{};
#else
    sem_t handle{};
#endif
};

// Never destroyed: an audio thread may post it while the process ends. Made
// in static storage rather than on the heap, so that unloading the module
// leaves no block behind.
WakeSemaphore& restSemaphore() noexcept
{
    alignas(WakeSemaphore) static unsigned char storage[sizeof(WakeSemaphore)];
    static auto* semaphore = new (storage) WakeSemaphore();
    return *semaphore;
}

// A flag was raised: while the ticker rests, ask the waker thread for a tick
// (once until it has served the request). Wait-free.
void signalIfResting() noexcept
{
    if (resting.load(std::memory_order_seq_cst) &&
        !restSignalPending.exchange(true, std::memory_order_acq_rel))
        restSemaphore().post();
}

} // namespace

class QXVServiceTicker::Ticker final : private juce::DeletedAtShutdown
{
public:
    // Made on first use and deleted with the framework's shutdown (a plug-in's
    // last instance going, or its module unloading), so that nothing of it
    // outlives the module. A duty started after that makes a fresh one; a duty
    // stopped after that (a static torn down as the process ends) makes none,
    // since a ticker made then would start its thread during exit and never go.
    static Ticker& get() { return *getInstance(); }
    static Ticker* getIfAlive() { return getInstanceWithoutCreating(); }

    Ticker()
    {
        restSemaphore(); // made here, never first on an audio thread
        waker.startThread();
    }

    ~Ticker() override
    {
        waker.stop();
        resting.store(false);
        message->ticker.store(nullptr, std::memory_order_release);
        {
            // Duties still registered are no longer served: their stop() finds nothing to leave.
            const std::lock_guard<std::mutex> guard(lock);
            for (auto* duty : duties)
                duty->running.store(false, std::memory_order_release);
            duties.clear();
        }
        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON(Ticker, false)

    void add(Duty& duty)
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (std::find(duties.begin(), duties.end(), &duty) != duties.end())
            return;
        const double now = nowMs();
        duty.nextDueMs = now + duty.intervalMs;
        busyUntilMs = std::max(busyUntilMs, now + QXVServiceTicker::lingerMs);
        duty.running.store(true, std::memory_order_release);
        duties.push_back(&duty);
        scheduleLocked(now);
    }

    void remove(Duty& duty)
    {
        std::unique_lock<std::mutex> guard(lock);
        duty.running.store(false, std::memory_order_release);
        duties.erase(std::remove(duties.begin(), duties.end(), &duty), duties.end());
        // A call in progress on the message thread ends before the duty may go
        // (on the message thread itself the call is the caller).
        if (!juce::MessageManager::existsAndIsCurrentThread())
            callEnded.wait(guard, [&] { return current != &duty; });
        if (duties.empty())
            scheduleLocked(nowMs());
    }

    void wake(Duty& duty)
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!duty.running.load(std::memory_order_acquire))
            return;
        busyUntilMs = std::max(busyUntilMs, nowMs() + QXVServiceTicker::lingerMs);
        scheduleLocked(nowMs());
    }

    void tick()
    {
        ticks.fetch_add(1, std::memory_order_relaxed);
        const bool active = audioActivity.load(std::memory_order_relaxed) &&
                            audioActivity.exchange(false, std::memory_order_relaxed);
        const double now = nowMs();
        std::vector<Duty*> snapshot;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (active)
            {
                // Something began to play while resting: every duty is served now.
                if (isRestingLocked(now))
                    for (auto* duty : duties)
                        duty->nextDueMs = std::min(duty->nextDueMs, now);
                busyUntilMs = std::max(busyUntilMs, now + QXVServiceTicker::lingerMs);
            }
            snapshot = duties;
        }
        for (auto* duty : snapshot)
        {
            bool early = false;
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (std::find(duties.begin(), duties.end(), duty) == duties.end())
                    continue; // stopped meanwhile
                const bool woken = duty->woken.exchange(false, std::memory_order_acq_rel);
                early = now + dueToleranceMs < duty->nextDueMs;
                if (!woken && early)
                    continue;
                current = duty;
            }
            const bool worked = duty->serve != nullptr && duty->serve();
            const std::lock_guard<std::mutex> guard(lock);
            current = nullptr;
            // The call may have stopped (even deleted) its own duty.
            if (std::find(duties.begin(), duties.end(), duty) != duties.end())
            {
                if (worked)
                    busyUntilMs = std::max(busyUntilMs, now + QXVServiceTicker::lingerMs);
                // The cadence keeps to its times (a timer fires a little early or
                // late); a call out of turn starts it afresh.
                const double interval = intervalFor(*duty, now);
                if (isRestingLocked(now))
                {
                    // Idle: every duty falls due on the one grid of the idle poll,
                    // so that they share its wake-ups instead of each having its own.
                    // The point is the first one past the time this call may have
                    // come early by: a call made just that early (on the grid point
                    // less the tolerance) is not due again at the same point.
                    const double grid = QXVServiceTicker::idleIntervalMs;
                    duty->nextDueMs =
                        (std::floor((now + (interval - grid) + dueToleranceMs) / grid) + 1.0) * grid;
                }
                else
                {
                    const double anchored = duty->nextDueMs + interval;
                    duty->nextDueMs = !early && anchored > now ? anchored : now + interval;
                }
            }
            callEnded.notify_all();
        }
        const std::lock_guard<std::mutex> guard(lock);
        scheduledAtMs = 0.0;
        scheduleLocked(nowMs());
    }

    std::uint64_t getTicks() const noexcept { return ticks.load(std::memory_order_relaxed); }

    int getNumDuties()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(duties.size());
    }

    // The ticker's cadence now: at once for a woken duty, the shortest duty's
    // interval while busy, else the idle poll; 0 without a duty.
    int getInterval()
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (duties.empty())
            return 0;
        int shortest = QXVServiceTicker::idleIntervalMs;
        for (const auto* duty : duties)
        {
            if (duty->woken.load(std::memory_order_relaxed))
                return 1;
            shortest = std::min(shortest, duty->intervalMs);
        }
        return isRestingLocked(nowMs()) ? QXVServiceTicker::idleIntervalMs : shortest;
    }

    void tickNow() { tick(); }

    // Swaps the clock (tests). The times kept (the busy spell's end, each duty's
    // turn, the scheduled tick) move with it, so that what was due in 40 ms is
    // due in 40 ms of the new clock: a clock left far ahead or behind by another
    // test would otherwise hold the ticker busy, or resting, for that long.
    void swapClock(QXVServiceTicker::Clock clock)
    {
        const std::lock_guard<std::mutex> guard(lock);
        const double before = nowMs();
        testClock.store(clock, std::memory_order_release);
        const double shift = nowMs() - before;
        busyUntilMs += shift;
        for (auto* duty : duties)
            duty->nextDueMs += shift;
        if (scheduledAtMs > 0.0)
            scheduledAtMs += shift;
    }

    // The waker thread: a flag raised while resting wants a tick now.
    void serveRestSignal()
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!duties.empty())
            scheduleLocked(nowMs());
    }

private:
    // The tick's message: one object, posted again once delivered. A message
    // still queued when the ticker goes finds no ticker.
    struct TickMessage final : juce::CallbackMessage
    {
        std::atomic<Ticker*> ticker{nullptr};
        std::atomic<bool> queued{false};
        // The timer's start that the queued tick is for.
        std::atomic<std::uint64_t> start{0};
        void messageCallback() override
        {
            queued.store(false, std::memory_order_release);
            if (auto* t = ticker.load(std::memory_order_acquire))
                if (start.load(std::memory_order_acquire) == t->timerStarts.load(std::memory_order_acquire))
                    t->tick();
        }
    };

    // Waker thread: the due time has come, the message thread is asked for a
    // tick. A tick still queued when the timer is started afresh or stopped
    // does not run, as a timer's pending call would not.
    void postTick(std::uint64_t start)
    {
        message->start.store(start, std::memory_order_release);
        if (message->queued.exchange(true, std::memory_order_acq_rel))
            return;
        if (!message->post())
            message->queued.store(false, std::memory_order_release);
    }

    // The waker thread keeps the time: a timer of the framework's, restarted
    // from its own callback, counts the time that callback took against its
    // next interval and so came early (on a loaded machine by tens of ms),
    // which cost a second tick for every poll. The waker waits from the moment
    // the delay is asked for until it has passed, then posts the tick (in real
    // time, as a timer would: a test's clock may stand still).
    void startTimer(int delayMs)
    {
        timerStarts.fetch_add(1, std::memory_order_acq_rel);
        dueAtMs.store(juce::Time::getMillisecondCounterHiRes() + delayMs, std::memory_order_release);
        restSemaphore().post();
    }
    void stopTimer()
    {
        timerStarts.fetch_add(1, std::memory_order_acq_rel);
        dueAtMs.store(0.0, std::memory_order_release);
        restSemaphore().post();
    }
    // Waker thread, after each wake: posts the tick when due; how long to wait
    // next (negative: until posted).
    double serveDueTime()
    {
        const double due = dueAtMs.load(std::memory_order_acquire);
        if (due <= 0.0)
            return -1.0;
        const double left = due - juce::Time::getMillisecondCounterHiRes();
        if (left > 0.0)
            return left;
        const auto start = timerStarts.load(std::memory_order_acquire);
        double expected = due;
        if (dueAtMs.compare_exchange_strong(expected, 0.0, std::memory_order_acq_rel))
            postTick(start);
        return dueAtMs.load(std::memory_order_acquire) > 0.0 ? 0.0 : -1.0;
    }

    // Whether every duty is polled slowly: nothing worked, was woken or played within lingerMs.
    bool isRestingLocked(double now) const noexcept { return now >= busyUntilMs; }

    // A duty's cadence: its own while anything is busy, else the idle poll.
    double intervalFor(const Duty& duty, double now) const noexcept
    {
        return isRestingLocked(now) ? std::max(duty.intervalMs, QXVServiceTicker::idleIntervalMs)
                                    : duty.intervalMs;
    }

    // Under the lock: (re)starts the timer for the earliest duty, or stops it
    // when no duty is left. A timer already due sooner is left alone.
    void scheduleLocked(double now)
    {
        if (duties.empty())
        {
            resting.store(false);
            if (interval != 0)
                stopTimer();
            interval = 0;
            scheduledAtMs = 0.0;
            return;
        }
        // Resting, the flags raised meanwhile (or just before) are served at once.
        const bool rest = isRestingLocked(now);
        resting.store(rest, std::memory_order_seq_cst);
        const bool activity = rest && audioActivity.load(std::memory_order_seq_cst);
        double earliest = std::numeric_limits<double>::max();
        for (const auto* duty : duties)
        {
            const bool woken = activity || duty->woken.load(std::memory_order_seq_cst);
            earliest = std::min(earliest, woken ? now : duty->nextDueMs);
        }
        const int delay = juce::jlimit(1, QXVServiceTicker::idleIntervalMs, juce::roundToInt(earliest - now));
        const double at = now + delay;
        if (interval != 0 && scheduledAtMs > 0.0 && scheduledAtMs <= at + 0.5)
            return; // already due by then
        interval = delay;
        scheduledAtMs = at;
        startTimer(delay);
    }

    std::mutex lock;
    std::condition_variable callEnded;
    std::vector<Duty*> duties;
    const Duty* current = nullptr; // the duty being served
    int interval = 0;
    double scheduledAtMs = 0.0;
    // Until then every duty keeps its own cadence: work was found, woken or played.
    double busyUntilMs = 0.0;
    std::atomic<std::uint64_t> ticks{0};
    // When the next tick is due, in real time (0: none).
    std::atomic<double> dueAtMs{0.0};
    std::atomic<std::uint64_t> timerStarts{0};
    juce::ReferenceCountedObjectPtr<TickMessage> message{[this]
                                                         {
                                                             auto* m = new TickMessage;
                                                             m->ticker.store(this);
                                                             return m;
                                                         }()};

    // Turns the audio thread's semaphore posts into ticks.
    class Waker final : public juce::Thread
    {
    public:
        explicit Waker(Ticker& t) : juce::Thread("Service waker"), ticker(t) {}

        void stop()
        {
            signalThreadShouldExit();
            restSemaphore().post();
            stopThread(-1);
        }

    private:
        void run() override
        {
            for (double wait = -1.0;;)
            {
                if (wait < 0.0)
                    restSemaphore().wait();
                else if (wait > 0.0)
                    restSemaphore().waitFor(wait);
                if (threadShouldExit())
                    return;
                if (restSignalPending.exchange(false, std::memory_order_acq_rel))
                    ticker.serveRestSignal();
                wait = ticker.serveDueTime();
            }
        }

        Ticker& ticker;
    };
    Waker waker{*this};
};

JUCE_IMPLEMENT_SINGLETON(QXVServiceTicker::Ticker)

//==============================================================================
QXVServiceTicker::Duty::Duty(int interval, std::function<bool()> serveFunction)
    : intervalMs(juce::jmax(1, interval)), serve(std::move(serveFunction))
{
}

QXVServiceTicker::Duty::~Duty()
{
    stop();
}

void QXVServiceTicker::Duty::start()
{
    Ticker::get().add(*this);
}

void QXVServiceTicker::Duty::stop()
{
    if (auto* ticker = Ticker::getIfAlive())
        ticker->remove(*this);
    else
        running.store(false, std::memory_order_release);
}

void QXVServiceTicker::Duty::wake() noexcept
{
    woken.store(true, std::memory_order_seq_cst);
    // The audio thread takes no lock: while the ticker is busy its next tick
    // sees the flag, while it rests the waker thread asks for a tick at once.
    if (QXVRealtimeScope::isActive())
        signalIfResting();
    else if (auto* ticker = Ticker::getIfAlive())
        ticker->wake(*this);
}

void QXVServiceTicker::noteActivity() noexcept
{
    if (!audioActivity.load(std::memory_order_relaxed) &&
        !audioActivity.exchange(true, std::memory_order_seq_cst))
        signalIfResting();
}

std::uint64_t QXVServiceTicker::getTickCount() noexcept
{
    return Ticker::get().getTicks();
}

int QXVServiceTicker::getNumDuties()
{
    return Ticker::get().getNumDuties();
}

int QXVServiceTicker::getCurrentIntervalMs()
{
    return Ticker::get().getInterval();
}

bool QXVServiceTicker::existsForTesting()
{
    return Ticker::getIfAlive() != nullptr;
}

void QXVServiceTicker::shutDownForTesting()
{
    delete Ticker::getIfAlive();
}

void QXVServiceTicker::tickNowForTesting()
{
    Ticker::get().tickNow();
}

void QXVServiceTicker::setClockForTesting(Clock clock)
{
    if (auto* ticker = Ticker::getIfAlive())
        ticker->swapClock(clock);
    else
        testClock.store(clock, std::memory_order_release);
}
