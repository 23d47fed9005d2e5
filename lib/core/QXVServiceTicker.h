#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

// One message-thread timer for the whole process that serves the periodic
// duties of every processor: queues the audio thread fills, flags it raises,
// settings polled for a link. A duty is served at its own interval while it
// reports work (and for lingerMs after); when none has work the ticker only
// polls every idleIntervalMs, so an idle process wakes its message thread a
// few times a second instead of hundreds of times.
//
// Work handed over calls wake() and is served at once. The audio thread never
// posts or locks: it raises a flag, and while the ticker rests the first flag
// posts a semaphore that the ticker's waker thread turns into a tick; so does
// noteActivity(), which puts every duty back on its own cadence. An open
// editor holds none on its cadence: its views wake what they need.
class QXVServiceTicker
{
    class Ticker;

public:
    // The poll while nothing has work, and how long a duty keeps its own
    // cadence after its last work or the audio thread's last activity.
    static constexpr int idleIntervalMs = 100;
    static constexpr int lingerMs = 1000;

    // One duty. `serve` runs on the message thread and returns whether it found
    // work. Not served before start() nor once stop() has returned; stop() from
    // another thread waits for a call of this duty in progress. Owners stop it
    // first in their destructors (the registration also stops when destroyed).
    class Duty
    {
    public:
        Duty(int intervalMs, std::function<bool()> serve);
        ~Duty();

        void start();
        void stop();
        bool isRunning() const noexcept { return running.load(std::memory_order_acquire); }
        // Asks for a call soon, at once (from the audio thread: with the next
        // tick while busy, through the waker while resting; wait-free there).
        void wake() noexcept;
        int getIntervalMs() const noexcept { return intervalMs; }

    private:
        friend class QXVServiceTicker;
        friend class QXVServiceTicker::Ticker;
        const int intervalMs;
        std::function<bool()> serve;
        std::atomic<bool> running{false};
        std::atomic<bool> woken{false};
        double nextDueMs = 0.0; // under the ticker's lock

        JUCE_DECLARE_NON_COPYABLE(Duty)
    };

    // Something plays or a host changed a parameter (any thread); every duty
    // is served with the next tick and keeps its cadence. Wait-free.
    static void noteActivity() noexcept;

    // Ticks so far, over the process (for measurements and tests).
    static std::uint64_t getTickCount() noexcept;
    // Duties registered now, over the process.
    static int getNumDuties();
    // The interval the ticker waits now (0: stopped, no duty).
    static int getCurrentIntervalMs();
    // Whether the process's ticker exists now, and deleting it as the
    // framework's shutdown does (tests).
    static bool existsForTesting();
    static void shutDownForTesting();
    // Runs one tick now, as the timer would (tests).
    static void tickNowForTesting();
    // The clock the ticker reads, in ms (tests; null: the real one). The
    // ticker's pending times keep their distance from now across the swap.
    using Clock = double (*)();
    static void setClockForTesting(Clock clock);
};
