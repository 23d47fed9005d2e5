/*
 * Keeps one list of the live timers behind a mutex, for counting them and for holding and resuming
 * those of a window together. The constructor adds a timer and the destructor takes it out, so the
 * list never points at a destroyed one. startTimer and stopTimer hide juce's functions, which are
 * not virtual, so a call through a juce::Timer pointer bypasses the held state.
 */
#include "QXVTimer.h"

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace
{
struct Registry
{
    std::mutex lock;
    std::unordered_set<const QXVTimer*> timers;
};

Registry& registry()
{
    // Built at first use, so a timer created during static initialisation finds it ready.
    static Registry instance;
    return instance;
}

std::atomic<int> numFrameCallbacks{0};
} // namespace

QXVTimer::QXVTimer(const juce::Component* ownerComponent)
    : owner(const_cast<juce::Component*>(ownerComponent))
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.timers.insert(this);
}

QXVTimer::~QXVTimer()
{
    stopTimer();
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.timers.erase(this);
}

void QXVTimer::startTimer(int intervalMs)
{
    if (held)
        resumeIntervalMs = juce::jmax(1, intervalMs);
    else
        juce::Timer::startTimer(intervalMs);
}

void QXVTimer::startTimerHz(int timerFrequencyHz)
{
    if (timerFrequencyHz > 0)
        startTimer(1000 / timerFrequencyHz);
    else
        stopTimer();
}

void QXVTimer::stopTimer()
{
    // Keeps a held timer from starting again when it is let go; held itself stays set.
    resumeIntervalMs = 0;
    juce::Timer::stopTimer();
}

void QXVTimer::holdTimersBelow(const juce::Component& root, bool hold)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    for (const auto* constTimer : r.timers)
    {
        auto* timer = const_cast<QXVTimer*>(constTimer);
        // Makes repeated calls harmless: a second hold would find the timer stopped and replace
        // its saved interval with 0.
        if (timer->held == hold)
            continue;
        // A held timer whose owner is gone belongs to no window: let go of it with any.
        auto* component = timer->owner.getComponent();
        const bool below = component != nullptr && (component == &root || root.isParentOf(component));
        if (!below && (hold || component != nullptr))
            continue;
        if (hold)
        {
            // Read before the stop, which clears the interval. A timer running at 33 ms resumes at
            // 33; an idle one stores 0 and stays idle.
            const int interval = timer->isTimerRunning() ? timer->getTimerInterval() : 0;
            timer->juce::Timer::stopTimer();
            timer->resumeIntervalMs = interval;
            timer->held = true;
        }
        else
        {
            timer->held = false;
            const int interval = std::exchange(timer->resumeIntervalMs, 0);
            if (interval > 0)
                timer->juce::Timer::startTimer(interval);
        }
    }
}

int QXVTimer::getNumAlive()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    return static_cast<int>(r.timers.size());
}

int QXVTimer::getNumRunning()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    int running = 0;
    for (const auto* timer : r.timers)
        running += timer->isTimerRunning() ? 1 : 0;
    return running;
}

std::vector<const void*> QXVTimer::getRunningTimerObjects()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    std::vector<const void*> objects;
    for (const auto* timer : r.timers)
        if (timer->isTimerRunning())
            objects.push_back(dynamic_cast<const void*>(timer));
    return objects;
}

int QXVFrameCallbacks::getNumAttached() noexcept
{
    return numFrameCallbacks.load();
}

void QXVFrameCallbacks::attached() noexcept
{
    // Needs one detached() for each call, or the count drifts.
    ++numFrameCallbacks;
}

void QXVFrameCallbacks::detached() noexcept
{
    --numFrameCallbacks;
}
