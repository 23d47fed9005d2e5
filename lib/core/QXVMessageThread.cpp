#include "QXVMessageThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qxv
{
bool isMessageThreadOrLocked() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

QXVBoundedMessageLock::QXVBoundedMessageLock(int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;
    if (mm->currentThreadHasLockedMessageManager())
    {
        held = true;
        return;
    }

    // A watcher ends the wait once the time is up; the lock's own abort is the
    // framework's way to give up a waiting acquisition.
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::thread watcher(
        [&]
        {
            std::unique_lock<std::mutex> guard(mutex);
            if (!wake.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return finished; }))
                lock.abort();
        });
    const bool gained = lock.tryEnter();
    {
        const std::lock_guard<std::mutex> guard(mutex);
        finished = true;
    }
    wake.notify_all();
    watcher.join();
    entered = held = gained;
}

QXVBoundedMessageLock::~QXVBoundedMessageLock()
{
    if (entered)
        lock.exit();
}
} // namespace qxv
