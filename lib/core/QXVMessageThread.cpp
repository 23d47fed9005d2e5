#include "QXVMessageThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace qxv
{
namespace
{
thread_local bool workerThread = false;
thread_local int boundedLocksHeld = 0;
} // namespace

void markWorkerThread() noexcept
{
    workerThread = true;
}

bool isMessageThreadOrLocked() noexcept
{
    // A worker thread is never the message thread and holds its lock only
    // through a bounded lock, so it need not read the framework's record of
    // the message thread, which the framework rewrites without a lock a
    // reader shares when a message thread starts.
    if (workerThread && boundedLocksHeld == 0)
        return false;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

// The framework's lock of one bounded wait, carried by a message of its own.
// The framework's delivery of the lock's message marks the lock as gained and
// only then wakes the waiting thread. A wait whose time runs out just then is
// woken by its abort instead, finds the lock gained and takes it, and its
// thread may let the lock go while that delivery still writes to it (the wake
// it signals). So the thread that got the lock never destroys it: it posts this
// message once it has let the lock go, and the message thread, which ends one
// delivery before it starts the next, drops the message (and the lock) only
// after the delivery that named the lock. A lock that was not gained is no
// longer named by its message (the framework clears that under the delivery's
// own lock) and goes with its wait. Any thread; dropped on the message thread.
class QXVBoundedMessageLock::WaitLock final : public juce::MessageManager::MessageBase
{
public:
    void messageCallback() override {}

    juce::MessageManager::Lock lock;
};

namespace
{
using SteadyClock = std::chrono::steady_clock;

// Ends the bounded waits for the message thread's lock whose time is up, with
// the lock's own abort (the framework's way to give up a waiting acquisition).
// One thread for every wait, started when a wait needs it and ended after a
// second without one: a thread of its own per wait costs far more than the
// wait for a message thread that answers.
//
// The watcher itself is never destroyed: exit handlers that run after this
// file's statics are gone (the process exit's own) still take bounded locks.
// Its thread ends when the library is unloaded or the process exits; waits
// after that have a thread of their own. Any thread; the aborts run on the
// watcher's own.
class LockWaitWatcher
{
public:
    static LockWaitWatcher& instance()
    {
        // In the library's own storage, not on the heap: an unloaded library leaves nothing behind.
        alignas(LockWaitWatcher) static unsigned char storage[sizeof(LockWaitWatcher)];
        static auto* watcher = new (storage) LockWaitWatcher();
        static const Stopper stopper{*watcher};
        return *watcher;
    }

    // 0 when the watcher has stopped.
    std::uint64_t watch(juce::MessageManager::Lock& lock, SteadyClock::time_point deadline)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (stopping)
            return 0;
        const auto id = ++lastId;
        waits.push_back({id, &lock, deadline});
        if (!running)
        {
            // A thread that ended by itself no longer needs the mutex.
            if (thread.joinable())
                thread.join();
            running = true;
            thread = std::thread([this] { run(); });
        }
        else
        {
            wake.notify_all();
        }
        return id;
    }

    // Once this returns, the watcher no longer touches the wait's lock.
    void withdraw(std::uint64_t id)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        waits.erase(std::remove_if(waits.begin(), waits.end(), [id](const Wait& w) { return w.id == id; }),
                    waits.end());
    }

    // A gained lock whose message could not be posted (the message loop has
    // quit): kept until the library goes, when no delivery runs any more.
    void keepUntilUnload(juce::MessageManager::MessageBase::Ptr lock)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        unposted.push_back(std::move(lock));
    }

private:
    struct Wait
    {
        std::uint64_t id;
        juce::MessageManager::Lock* lock;
        SteadyClock::time_point deadline;
    };

    struct Stopper
    {
        LockWaitWatcher& watcher;
        ~Stopper() { watcher.stop(); }
    };

    void stop()
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
            // Waits still under way end at once rather than never.
            for (auto& w : waits)
                w.lock->abort();
            waits.clear();
            waits.shrink_to_fit();
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        const std::lock_guard<std::mutex> guard(mutex);
        unposted.clear();
        unposted.shrink_to_fit();
    }

    void run()
    {
        static constexpr auto idleLimit = std::chrono::seconds(1);
        std::unique_lock<std::mutex> guard(mutex);
        auto idleSince = SteadyClock::now();
        while (!stopping)
        {
            const auto now = SteadyClock::now();
            for (auto it = waits.begin(); it != waits.end();)
            {
                if (it->deadline <= now)
                {
                    it->lock->abort();
                    it = waits.erase(it);
                }
                else
                {
                    ++it;
                }
            }
            if (waits.empty())
            {
                if (now - idleSince >= idleLimit)
                    break;
                wake.wait_until(guard, idleSince + idleLimit);
                continue;
            }
            auto next = waits.front().deadline;
            for (const auto& w : waits)
                next = std::min(next, w.deadline);
            wake.wait_until(guard, next);
            idleSince = SteadyClock::now();
        }
        running = false;
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Wait> waits;
    std::vector<juce::MessageManager::MessageBase::Ptr> unposted;
    std::thread thread;
    std::uint64_t lastId = 0;
    bool running = false;
    bool stopping = false;
};

// The wait with a thread of its own, once the shared watcher has stopped.
bool tryEnterWithOwnWatcher(juce::MessageManager::Lock& lock, int timeoutMs)
{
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
    return gained;
}
} // namespace

QXVBoundedMessageLock::QXVBoundedMessageLock(int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;
    if (isMessageThreadOrLocked())
    {
        held = true;
        ++boundedLocksHeld;
        return;
    }

    timeoutMs = std::max(0, timeoutMs);
    waitLock = new WaitLock();
    auto& lock = waitLock->lock;
    auto& watcher = LockWaitWatcher::instance();
    const auto ticket = watcher.watch(lock, SteadyClock::now() + std::chrono::milliseconds(timeoutMs));
    bool gained = false;
    if (ticket == 0)
    {
        gained = tryEnterWithOwnWatcher(lock, timeoutMs);
    }
    else
    {
        gained = lock.tryEnter();
        watcher.withdraw(ticket);
    }
    entered = held = gained;
    if (held)
        ++boundedLocksHeld;
}

QXVBoundedMessageLock::~QXVBoundedMessageLock()
{
    if (held)
        --boundedLocksHeld;
    if (!entered)
        return;
    waitLock->lock.exit();
    // The message thread drops the lock after the delivery that named it (see WaitLock).
    if (!waitLock->post())
        LockWaitWatcher::instance().keepUntilUnload(waitLock.get());
}
} // namespace qxv
