#include "QXVThreadPoolManager.h"

#include "core/QXVCrashHandler.h"
#include "core/QXVMessageThread.h"
#include "core/QXVProcessExit.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <mutex>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define QXV_HAS_VALGRIND_HEADER 1
#else
#define QXV_HAS_VALGRIND_HEADER 0
#endif

QXVThreadPoolJobLambda::QXVThreadPoolJobLambda(const juce::String& name, std::function<void()> work,
                                               QXVThreadPoolType type)
    : QXVThreadPoolJobBase(name, type), function(std::move(work))
{
}

juce::ThreadPoolJob::JobStatus QXVThreadPoolJobLambda::runJob()
{
    function();
    return jobHasFinished;
}

// The threads of one pool, as its introduction jobs (one per thread) found them.
struct QXVPoolThreads
{
    std::mutex lock;
    std::vector<juce::Thread*> threads; // distinct; owned by the pool
    std::atomic<int> started{0};

    size_t known()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return threads.size();
    }
};

namespace
{
// The first job of every thread of a new pool: it notes its thread (and gives
// it a signal stack for crash reports), then waits until every thread of the
// pool runs one, so that each thread is met once. Never removed by a stop.
class PoolThreadIntroduction : public juce::ThreadPoolJob
{
public:
    PoolThreadIntroduction(std::shared_ptr<QXVPoolThreads> record, int total, bool crashReports)
        : juce::ThreadPoolJob("Pool Thread Introduction"), threads(std::move(record)), expected(total),
          prepareCrashReports(crashReports)
    {
    }

    JobStatus runJob() override
    {
        if (prepareCrashReports)
            crashHandlerPrepareThread();
        qxv::markWorkerThread();
        if (auto* thread = juce::Thread::getCurrentThread())
        {
            const std::lock_guard<std::mutex> guard(threads->lock);
            if (std::find(threads->threads.begin(), threads->threads.end(), thread) == threads->threads.end())
                threads->threads.push_back(thread);
        }
        threads->started.fetch_add(1);
        // No time limit: a thread that finished its introduction early could
        // take a second one, and a thread that starts late (a slow or loaded
        // machine) would then never be met, so its pool could never be known to
        // have ended. Every thread of the pool does start; a thread told to end
        // leaves at once.
        while (threads->started.load() < expected && !shouldExit() &&
               !juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep(1);
        return jobHasFinished;
    }

private:
    std::shared_ptr<QXVPoolThreads> threads;
    int expected;
    bool prepareCrashReports;
};

// Selects this manager's own jobs: a stop never removes a pool's introductions.
struct OwnJobs : juce::ThreadPool::JobSelector
{
    bool isJobSuitable(juce::ThreadPoolJob* job) override
    {
        return dynamic_cast<QXVThreadPoolJobBase*>(job) != nullptr;
    }
};
} // namespace

namespace
{
// Under a memory checker every thread runs many times slower, and a thread left
// running keeps the library loaded: the threads' wait grows there.
int underMemoryChecker(int milliseconds)
{
#if QXV_HAS_VALGRIND_HEADER
    if (RUNNING_ON_VALGRIND != 0)
        return 20 * milliseconds;
#endif
    return milliseconds;
}
} // namespace

QXVThreadPoolManager::QXVThreadPoolManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVThreadPoolManager::Pool QXVThreadPoolManager::makePool(int numThreads)
{
    Pool made;
    made.numThreads = numThreads;
    made.threads = std::make_shared<QXVPoolThreads>();
    made.pool = std::make_shared<juce::ThreadPool>(numThreads, 0, juce::Thread::Priority::normal);
    const bool crashReports = isCrashHandlerInstalled();
    for (int i = 0; i < numThreads; ++i)
        made.pool->addJob(new PoolThreadIntroduction(made.threads, numThreads, crashReports), true);
    return made;
}

void QXVThreadPoolManager::signalThreadsToEnd(const Pool& pool)
{
    const std::lock_guard<std::mutex> guard(pool.threads->lock);
    for (auto* thread : pool.threads->threads)
    {
        thread->signalThreadShouldExit();
        thread->notify();
    }
}

bool QXVThreadPoolManager::haveThreadsEnded(const Pool& pool)
{
    const std::lock_guard<std::mutex> guard(pool.threads->lock);
    if (static_cast<int>(pool.threads->threads.size()) < pool.numThreads)
        return false;
    return std::none_of(pool.threads->threads.begin(), pool.threads->threads.end(),
                        [](juce::Thread* thread) { return thread->isThreadRunning(); });
}

bool QXVThreadPoolManager::stopPoolThreads(juce::uint32 deadline)
{
    std::vector<Pool> all;
    {
        const juce::ScopedLock sl(lock);
        for (auto& pool : pools)
            if (pool.pool != nullptr)
                all.push_back(std::move(pool));
        for (auto& pool : retired)
            all.push_back(std::move(pool));
        retired.clear();
    }
    const auto beforeDeadline = [deadline] { return juce::Time::getMillisecondCounter() < deadline; };

    // Every thread must be known before it can be told to end: a new pool's
    // introductions may still be running.
    for (auto& pool : all)
        while (static_cast<int>(pool.threads->known()) < pool.numThreads && beforeDeadline())
            juce::Thread::sleep(1);
    for (auto& pool : all)
        signalThreadsToEnd(pool);

    // Threads that are still ending (a slow machine, a memory checker) extend
    // the wait, by the bound from the last one that ended, up to a cap; threads
    // that make no progress for the bound are left.
    const auto cap =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(underMemoryChecker(threadExitCapMs));
    int lastRunning = -1;
    const auto stillWaiting = [&]
    {
        int running = 0;
        for (auto& pool : all)
        {
            // A pool already left running (below) has handed its record over.
            if (pool.threads == nullptr)
                continue;
            const std::lock_guard<std::mutex> guard(pool.threads->lock);
            for (auto* thread : pool.threads->threads)
                running += thread->isThreadRunning() ? 1 : 0;
        }
        const auto now = juce::Time::getMillisecondCounter();
        if (lastRunning >= 0 && running < lastRunning)
            deadline = juce::jmin(
                cap, juce::jmax(deadline,
                                now + static_cast<juce::uint32>(underMemoryChecker(threadExitTimeoutMs))));
        lastRunning = running;
        return now < deadline;
    };

    bool allDeleted = true;
    for (auto& pool : all)
    {
        while (!haveThreadsEnded(pool) && stillWaiting())
            juce::Thread::sleep(1);
        if (haveThreadsEnded(pool))
        {
            // Its threads have ended: the framework's own stop finds nothing to kill.
            pool.pool.reset();
            {
                // The thread objects went with the pool.
                const std::lock_guard<std::mutex> guard(pool.threads->lock);
                pool.threads->threads.clear();
            }
            pool.numThreads = 0;
            continue;
        }
        allDeleted = false;
        writeLogLineDirect(
            "A thread pool's threads did not end in time; the pool was left running at shutdown",
            QXVLogLevel::WARN);
        const juce::ScopedLock sl(lock);
        abandonPool(pool);
    }
    return allDeleted;
}

QXVThreadPoolManager::~QXVThreadPoolManager()
{
    {
        // From here no job is added and the watch leaves the pools alone, so
        // only this thread touches them (a plug-in may be destroyed off the
        // message thread while that thread still runs the watch).
        const juce::ScopedLock sl(lock);
        destroying = true;
        closing = true;
    }
    stopTimer();
    // A pool still running a job after the wait is abandoned, never destroyed:
    // destroying it would kill the job's thread by force. So is one whose
    // threads do not end within the bound.
    stopAllJobs();
    stopPoolThreads(juce::Time::getMillisecondCounter() +
                    static_cast<juce::uint32>(underMemoryChecker(threadExitTimeoutMs)));
}

int QXVThreadPoolManager::threadCountFor(QXVThreadPoolType type, int logicalProcessors)
{
    const int n = juce::jmin(logicalProcessors, 8);
    return type == 0 ? juce::jmax(n, 4) : juce::jmax(n, 1);
}

void QXVThreadPoolManager::addJob(std::shared_ptr<QXVThreadPoolJobBase> job, const juce::String& startMessage,
                                  const juce::String& finishMessage)
{
    if (job == nullptr)
        return;
    const auto type = static_cast<size_t>(juce::jlimit(0, numThreadPoolTypes - 1, job->poolType));
    const auto refuse = [&job]
    {
        writeLogLineDirect("Job not started: the thread pools are being destroyed: " + job->getJobName(),
                           QXVLogLevel::WARN);
    };

    // The start message goes out before the pool has the job (so it comes
    // before anything the job itself posts), but never under the job lock: on
    // the message thread the bus delivers at once under its own lock, and a
    // receiver may ask for the job list.
    if (startMessage.isNotEmpty())
    {
        {
            const juce::ScopedLock sl(lock);
            if (destroying)
                return refuse();
        }
        if (processorInterface != nullptr)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(startMessage, {}, {}, {}, {});
    }

    const juce::ScopedLock sl(lock);
    if (destroying)
        return refuse();
    jobs.push_back({job, finishMessage});

    if (pools[type].pool == nullptr)
    {
        const int threads = threadCountOverrides[type] > 0
                                ? threadCountOverrides[type]
                                : threadCountFor(static_cast<int>(type), juce::SystemStats::getNumCpus());
        pools[type] = makePool(threads);
        poolThreadCounts[type] = threads;
    }
    pools[type].pool->addJob(job.get(), false);

    // The timer belongs to the message thread; from elsewhere start it there.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && qxv::isMessageThreadOrLocked())
    {
        startTimer(100);
    }
    else
    {
        juce::WeakReference<QXVThreadPoolManager> weak(this);
        juce::MessageManager::callAsync(
            [weak]
            {
                if (auto* self = weak.get())
                    self->startTimer(100);
            });
    }
}

void QXVThreadPoolManager::setPoolThreadCount(QXVThreadPoolType type, int threads)
{
    if (type < 0 || type >= numThreadPoolTypes)
        return;
    const juce::ScopedLock sl(lock);
    threadCountOverrides[static_cast<size_t>(type)] = juce::jmax(0, threads);
}

bool QXVThreadPoolManager::containsJob(const std::shared_ptr<QXVThreadPoolJobBase>& job)
{
    // addJob may create a pool on another thread meanwhile.
    const juce::ScopedLock sl(lock);
    for (auto& pool : pools)
        if (pool.pool != nullptr && pool.pool->contains(job.get()))
            return true;
    return false;
}

void QXVThreadPoolManager::removeJobs(QXVThreadPoolType type,
                                      const std::vector<std::shared_ptr<QXVThreadPoolJobBase>>& selected,
                                      int timeoutMs)
{
    if (type < 0 || type >= numThreadPoolTypes)
        return;
    // Held, not borrowed: the wait below runs without the lock.
    std::shared_ptr<juce::ThreadPool> pool;
    {
        const juce::ScopedLock sl(lock);
        pool = pools[static_cast<size_t>(type)].pool;
    }
    if (pool == nullptr)
        return;

    struct Selector : juce::ThreadPool::JobSelector
    {
        explicit Selector(const std::vector<std::shared_ptr<QXVThreadPoolJobBase>>& list) : jobs(list) {}
        bool isJobSuitable(juce::ThreadPoolJob* job) override
        {
            auto* ours = dynamic_cast<QXVThreadPoolJobBase*>(job);
            if (ours == nullptr)
                return false;
            for (auto& j : jobs)
                if (j.get() == ours)
                    return true;
            return false;
        }
        const std::vector<std::shared_ptr<QXVThreadPoolJobBase>>& jobs;
    } selector(selected);

    pool->removeAllJobs(true, timeoutMs, &selector);
}

void QXVThreadPoolManager::removeAllJobs()
{
    // Held, not borrowed: the waits below run without the lock.
    std::array<std::shared_ptr<juce::ThreadPool>, numThreadPoolTypes> current{};
    {
        const juce::ScopedLock sl(lock);
        for (size_t type = 0; type < pools.size(); ++type)
            current[type] = pools[type].pool;
    }
    OwnJobs own;
    for (auto& pool : current)
        if (pool != nullptr)
            pool->removeAllJobs(true, 5500, &own);

    const juce::ScopedLock sl(lock);
    jobs.clear();
    jobs.shrink_to_fit();
}

bool QXVThreadPoolManager::stopAllJobs(int timeoutMs)
{
    // The pools as they are now, taken under the lock; from here the watch
    // deletes no pool, so each stays valid until this thread abandons it or
    // the destructor deletes it.
    std::array<juce::ThreadPool*, numThreadPoolTypes> current{};
    {
        const juce::ScopedLock sl(lock);
        closing = true;
        for (size_t type = 0; type < pools.size(); ++type)
            current[type] = pools[type].pool.get();
    }

    // Signal every running job of every pool first, so all of them wind down in parallel.
    OwnJobs own;
    for (auto* pool : current)
        if (pool != nullptr)
            pool->removeAllJobs(true, 0, &own);

    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, timeoutMs));
    bool allStopped = true;
    for (size_t type = 0; type < current.size(); ++type)
    {
        auto* pool = current[type];
        if (pool == nullptr)
            continue;
        const auto now = juce::Time::getMillisecondCounter();
        const int remaining = now < deadline ? static_cast<int>(deadline - now) : 0;
        if (!pool->removeAllJobs(true, remaining, &own))
        {
            allStopped = false;
            for (auto& name : pool->getNamesOfAllJobs(true))
                writeLogLineDirect("Job did not stop in time and was abandoned at shutdown: " + name,
                                   QXVLogLevel::ERROR);
            const juce::ScopedLock sl(lock);
            abandonPool(pools[type]);
        }
    }

    const juce::ScopedLock sl(lock);
    jobs.clear();
    jobs.shrink_to_fit();
    return allStopped;
}

void QXVThreadPoolManager::abandonPool(Pool& pool)
{
    // A job that ignores the stop request, or a thread that does not end,
    // cannot be joined or killed safely. The pool, its thread record and the
    // job objects it still runs are left alive on purpose, so the thread never
    // touches freed memory and teardown waits no longer.
    // Nor may the library be unloaded under the thread that goes on running.
    qxv::keepLibraryLoaded();
    static auto* keptJobs = new std::vector<std::shared_ptr<QXVThreadPoolJobBase>>();
    static auto* keptThreads = new std::vector<std::shared_ptr<QXVPoolThreads>>();
    static auto* keptPools = new std::vector<std::shared_ptr<juce::ThreadPool>>();
    static std::mutex keptLock;
    const std::lock_guard<std::mutex> guard(keptLock);
    for (auto& entry : jobs)
        if (pool.pool->contains(entry.job.get()))
            keptJobs->push_back(entry.job);
    keptThreads->push_back(pool.threads);
    keptPools->push_back(pool.pool);
    pool = Pool();
}

void QXVThreadPoolManager::timerCallback()
{
    // Finish messages are posted once the job lock is released (see addJob).
    juce::StringArray finished;
    {
        const juce::ScopedLock sl(lock);
        if (closing)
        {
            // Teardown owns the pools now.
            stopTimer();
            return;
        }

        for (auto i = jobs.size(); i-- > 0;)
        {
            if (containsJob(jobs[i].job))
                continue;
            if (jobs[i].finishMessage.isNotEmpty())
                finished.add(jobs[i].finishMessage);
            jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
        }

        // An idle pool is told to end and retired; it is deleted once its threads
        // have ended (the message thread never waits for them).
        bool busyPoolRemains = false;
        for (size_t type = 0; type < pools.size(); ++type)
        {
            auto& pool = pools[type];
            if (pool.pool == nullptr)
                continue;
            if (pool.pool->getNumJobs() == 0 && static_cast<int>(pool.threads->known()) == pool.numThreads)
            {
                signalThreadsToEnd(pool);
                retired.push_back(std::move(pool));
                pool = Pool();
            }
            else
                busyPoolRemains = true;
        }
        for (auto i = retired.size(); i-- > 0;)
            if (haveThreadsEnded(retired[i]))
                retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(i));

        if (jobs.empty() && !busyPoolRemains && retired.empty())
            stopTimer();
    }
    if (processorInterface != nullptr)
        for (const auto& finish : finished)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(finish, {}, {}, {}, {});
}

int QXVThreadPoolManager::getNumJobs() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(jobs.size());
}

bool QXVThreadPoolManager::hasPool(QXVThreadPoolType type) const
{
    const juce::ScopedLock sl(lock);
    return type >= 0 && type < numThreadPoolTypes && pools[static_cast<size_t>(type)].pool != nullptr;
}

int QXVThreadPoolManager::getNumThreadsOfPool(QXVThreadPoolType type) const
{
    const juce::ScopedLock sl(lock);
    if (!hasPool(type))
        return 0;
    return poolThreadCounts[static_cast<size_t>(type)];
}

std::vector<QXVThreadPoolManager::JobInfo> QXVThreadPoolManager::getJobInfos() const
{
    const juce::ScopedLock sl(lock);
    std::vector<JobInfo> infos;
    infos.reserve(jobs.size());
    for (const auto& entry : jobs)
        infos.push_back({entry.job->getJobName(), entry.job->poolType});
    return infos;
}

std::vector<std::shared_ptr<QXVThreadPoolJobBase>>
QXVThreadPoolManager::getLiveJobs(const std::function<bool(const QXVThreadPoolJobBase& job)>& test)
{
    std::vector<std::shared_ptr<QXVThreadPoolJobBase>> found;
    if (test == nullptr)
        return found;
    const juce::ScopedLock sl(lock);
    for (const auto& entry : jobs)
    {
        const auto& job = entry.job;
        if (job == nullptr || !test(*job))
            continue;
        // A record stays until the watch sees its job gone; an ended job is
        // no longer in its pool. (The start message is posted before the pool
        // has the job: its receivers ask again once it has.)
        const auto type = static_cast<size_t>(juce::jlimit(0, numThreadPoolTypes - 1, job->poolType));
        const auto& pool = pools[type].pool;
        if (pool != nullptr && pool->contains(job.get()))
            found.push_back(job);
    }
    return found;
}

bool QXVThreadPoolManager::anyJob(const std::function<bool(const QXVThreadPoolJobBase& job)>& test) const
{
    if (test == nullptr)
        return false;
    const juce::ScopedLock sl(lock);
    for (const auto& entry : jobs)
    {
        const auto held = entry.job;
        if (held != nullptr && test(*held))
            return true;
    }
    return false;
}
