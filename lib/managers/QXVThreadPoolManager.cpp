#include "QXVThreadPoolManager.h"

#include "core/QXVCrashHandler.h"
#include "managers/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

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

QXVThreadPoolManager::QXVThreadPoolManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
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
    // destroying it would kill the job's thread by force.
    stopAllJobs();
    for (int type = numThreadPoolTypes; --type >= 0;)
    {
        std::unique_ptr<juce::ThreadPool> idle;
        {
            const juce::ScopedLock sl(lock);
            idle = std::move(pools[static_cast<size_t>(type)]);
        }
        idle.reset();
    }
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

    const juce::ScopedLock sl(lock);
    if (destroying)
    {
        writeLogLineDirect("Job not started: the thread pools are being destroyed: " + job->getJobName(),
                           QXVLogLevel::WARN);
        return;
    }
    jobs.push_back({job, finishMessage});

    if (startMessage.isNotEmpty() && processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(startMessage, {}, {}, {}, {});

    if (pools[type] == nullptr)
    {
        const int threads = threadCountOverrides[type] > 0
                                ? threadCountOverrides[type]
                                : threadCountFor(static_cast<int>(type), juce::SystemStats::getNumCpus());
        pools[type] = std::make_unique<juce::ThreadPool>(threads, 0, juce::Thread::Priority::normal);
        poolThreadCounts[type] = threads;
        if (isCrashHandlerInstalled())
            prepareThreadsForCrashReports(*pools[type], threads);
    }
    pools[type]->addJob(job.get(), false);

    // The timer belongs to the message thread; from elsewhere start it there.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->currentThreadHasLockedMessageManager())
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

void QXVThreadPoolManager::prepareThreadsForCrashReports(juce::ThreadPool& pool, int numThreads)
{
    // One short job per thread, each waiting until all have started, so that every
    // thread of the new pool gets its own signal stack before real work arrives.
    struct Preparation : juce::ThreadPoolJob
    {
        explicit Preparation(std::shared_ptr<std::atomic<int>> counter, int total)
            : juce::ThreadPoolJob("Prepare Pool Thread"), started(std::move(counter)), expected(total)
        {
        }
        JobStatus runJob() override
        {
            crashHandlerPrepareThread();
            started->fetch_add(1);
            const auto end = juce::Time::getMillisecondCounter() + 200;
            while (started->load() < expected && juce::Time::getMillisecondCounter() < end && !shouldExit())
                juce::Thread::sleep(1);
            return jobHasFinished;
        }
        std::shared_ptr<std::atomic<int>> started;
        int expected;
    };

    auto counter = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < numThreads; ++i)
        pool.addJob(new Preparation(counter, numThreads), true);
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
        if (pool != nullptr && pool->contains(job.get()))
            return true;
    return false;
}

void QXVThreadPoolManager::removeJobs(QXVThreadPoolType type,
                                      const std::vector<std::shared_ptr<QXVThreadPoolJobBase>>& selected,
                                      int timeoutMs)
{
    if (type < 0 || type >= numThreadPoolTypes)
        return;
    juce::ThreadPool* pool = nullptr;
    {
        const juce::ScopedLock sl(lock);
        pool = pools[static_cast<size_t>(type)].get();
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
    for (auto& pool : pools)
        if (pool != nullptr)
            pool->removeAllJobs(true, 5500);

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
            current[type] = pools[type].get();
    }

    // Signal every running job of every pool first, so all of them wind down in parallel.
    for (auto* pool : current)
        if (pool != nullptr)
            pool->removeAllJobs(true, 0);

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
        if (!pool->removeAllJobs(true, remaining))
        {
            allStopped = false;
            for (auto& name : pool->getNamesOfAllJobs(true))
                writeLogLineDirect("Job did not stop in time and was abandoned at shutdown: " + name,
                                   QXVLogLevel::ERROR);
            abandonPool(pools[type]);
        }
    }

    const juce::ScopedLock sl(lock);
    jobs.clear();
    jobs.shrink_to_fit();
    return allStopped;
}

void QXVThreadPoolManager::abandonPool(std::unique_ptr<juce::ThreadPool>& pool)
{
    // A job that ignores the stop request cannot be joined or killed safely. Its
    // pool and the job objects it still runs are left alive on purpose, so the
    // thread never touches freed memory and teardown waits no longer.
    static auto* keptAlive = new std::vector<std::shared_ptr<QXVThreadPoolJobBase>>();
    const juce::ScopedLock sl(lock);
    for (auto& entry : jobs)
        if (pool->contains(entry.job.get()))
            keptAlive->push_back(entry.job);
    juce::ignoreUnused(pool.release());
}

void QXVThreadPoolManager::timerCallback()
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
        const auto finish = jobs[i].finishMessage;
        jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
        if (finish.isNotEmpty() && processorInterface != nullptr)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(finish, {}, {}, {}, {});
    }

    bool busyPoolRemains = false;
    for (size_t type = 0; type < pools.size(); ++type)
    {
        if (pools[type] == nullptr)
            continue;
        if (pools[type]->getNumJobs() == 0)
            pools[type].reset();
        else
            busyPoolRemains = true;
    }

    if (jobs.empty() && !busyPoolRemains)
        stopTimer();
}

int QXVThreadPoolManager::getNumJobs() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(jobs.size());
}

bool QXVThreadPoolManager::hasPool(QXVThreadPoolType type) const
{
    const juce::ScopedLock sl(lock);
    return type >= 0 && type < numThreadPoolTypes && pools[static_cast<size_t>(type)] != nullptr;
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
