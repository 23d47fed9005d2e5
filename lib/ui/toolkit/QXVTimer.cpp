#include "QXVTimer.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace
{
struct Registry
{
    std::mutex lock;
    std::unordered_set<const QXVTimer*> timers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

std::atomic<int> numFrameCallbacks{0};
} // namespace

QXVTimer::QXVTimer()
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
    ++numFrameCallbacks;
}

void QXVFrameCallbacks::detached() noexcept
{
    --numFrameCallbacks;
}
