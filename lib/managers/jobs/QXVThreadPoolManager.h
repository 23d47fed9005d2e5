#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// Pool types 0 to 5; each selects one worker pool.
using QXVThreadPoolType = int;
constexpr int numThreadPoolTypes = 6;

// A thread-pool job with the pool type it runs on.
class QXVThreadPoolJobBase : public juce::ThreadPoolJob
{
public:
    explicit QXVThreadPoolJobBase(const juce::String& name, QXVThreadPoolType type = 0)
        : juce::ThreadPoolJob(name), poolType(type)
    {
    }

    QXVThreadPoolType poolType = 0;
};

// A job that runs one stored function.
class QXVThreadPoolJobLambda : public QXVThreadPoolJobBase
{
public:
    QXVThreadPoolJobLambda(const juce::String& name, std::function<void()> work, QXVThreadPoolType type);
    JobStatus runJob() override;

private:
    std::function<void()> function;
};

class QXVThreadPoolManagerInterface
{
public:
    virtual ~QXVThreadPoolManagerInterface() = default;
    virtual void addJob(std::shared_ptr<QXVThreadPoolJobBase> job, const juce::String& startMessage,
                        const juce::String& finishMessage) = 0;
    virtual void removeAllJobs() = 0;
    virtual bool containsJob(const std::shared_ptr<QXVThreadPoolJobBase>& job) = 0;
    virtual void removeJobs(QXVThreadPoolType type,
                            const std::vector<std::shared_ptr<QXVThreadPoolJobBase>>& jobs,
                            int timeoutMs) = 0;
    // The queued and running jobs that pass the test, copied under the
    // job-list lock in order of addition; a job that has ended is left out.
    // The test must be quick and take no other lock of the manager's.
    virtual std::vector<std::shared_ptr<QXVThreadPoolJobBase>>
    getLiveJobs(const std::function<bool(const QXVThreadPoolJobBase& job)>& test) = 0;

    // The queued and running jobs of one job type J.
    template <typename J> std::vector<std::shared_ptr<J>> getJobsOfType()
    {
        std::vector<std::shared_ptr<J>> found;
        for (auto& job :
             getLiveJobs([](const QXVThreadPoolJobBase& j) { return dynamic_cast<const J*>(&j) != nullptr; }))
            if (auto typed = std::dynamic_pointer_cast<J>(job))
                found.push_back(std::move(typed));
        return found;
    }
};

// Keeps one worker pool per pool type, keeps jobs alive until they finish and
// announces their start and finish on the bus.
//
// Pools are stopped by this manager, never by the framework's fixed stop
// (which kills a thread that has not ended within 500 ms, and a killed thread
// aborts the process): each pool's threads are known from its first jobs,
// told to end, and waited for against one deadline. A pool whose threads have
// all ended is deleted; one whose threads have not is left alive (with a log
// line), so that no thread is ever killed. The watch retires an idle pool
// without waiting and deletes it once its threads have ended.
class QXVThreadPoolManager : public QXVThreadPoolManagerInterface,
                             public QXVProcessorAccess,
                             private juce::Timer
{
public:
    explicit QXVThreadPoolManager(QXVProcessorInterface* processorInterface);
    ~QXVThreadPoolManager() override;

    void addJob(std::shared_ptr<QXVThreadPoolJobBase> job, const juce::String& startMessage,
                const juce::String& finishMessage) override;
    void removeAllJobs() override;
    bool containsJob(const std::shared_ptr<QXVThreadPoolJobBase>& job) override;
    void removeJobs(QXVThreadPoolType type, const std::vector<std::shared_ptr<QXVThreadPoolJobBase>>& jobs,
                    int timeoutMs) override;
    std::vector<std::shared_ptr<QXVThreadPoolJobBase>>
    getLiveJobs(const std::function<bool(const QXVThreadPoolJobBase& job)>& test) override;

    // Teardown: tells every job of every pool to stop, waits for all of them
    // against one deadline, logs the jobs that did not stop, and drops the job list.
    // Returns true when every job stopped in time. From then on the watch
    // deletes no pool; the destructor deletes the idle ones.
    bool stopAllJobs(int timeoutMs = 5500);

    int getNumJobs() const;
    bool hasPool(QXVThreadPoolType type) const;
    int getNumThreadsOfPool(QXVThreadPoolType type) const;

    // Name and pool type of every job record still kept, in order of addition.
    struct JobInfo
    {
        juce::String name;
        QXVThreadPoolType poolType = 0;
    };
    std::vector<JobInfo> getJobInfos() const;

    // Whether any kept job passes the test, run in order of addition under the
    // job-list lock; each job's shared ownership is held only during its test.
    // The test must be quick and take no other lock of this manager or the
    // request manager's.
    bool anyJob(const std::function<bool(const QXVThreadPoolJobBase& job)>& test) const;

    // Whether the 100 ms watch over the jobs and pools is running.
    bool isWatchingJobs() const { return isTimerRunning(); }

    // The bound of the wait for the pools' threads to end at teardown (after
    // their jobs have stopped), for all pools together; while threads go on
    // ending it is counted anew from the last one, up to the cap.
    static constexpr int threadExitTimeoutMs = 250;
    static constexpr int threadExitCapMs = 2000;
    // Tells every pool's threads to end and waits for them until the deadline
    // (getMillisecondCounter); deletes the pools whose threads all ended and
    // leaves the others alive. True when every pool was deleted. Teardown only.
    bool stopPoolThreads(juce::uint32 deadline);

    // Thread count for a pool type on a machine with the given logical processor count.
    static int threadCountFor(QXVThreadPoolType type, int logicalProcessors);
    // Gives pools of the type created from now on this many threads (0: the
    // machine's count again). For tests and benchmarks.
    void setPoolThreadCount(QXVThreadPoolType type, int threads);

private:
    // A pool with the threads it runs on, as its first jobs found them. The
    // pool is shared so that a caller that took it under the lock keeps it
    // alive while it uses it after the lock is released (the watch may retire
    // and delete an idle pool meanwhile).
    struct Pool
    {
        std::shared_ptr<juce::ThreadPool> pool;
        int numThreads = 0;
        std::shared_ptr<struct QXVPoolThreads> threads;
    };

    void timerCallback() override;
    // Under the lock.
    void abandonPool(Pool& pool);
    // Makes a pool and learns its threads (and prepares them for crash reports).
    static Pool makePool(int numThreads);
    // Tells the pool's threads to end (without waiting); whether they all have.
    static void signalThreadsToEnd(const Pool& pool);
    static bool haveThreadsEnded(const Pool& pool);

    struct JobEntry
    {
        std::shared_ptr<QXVThreadPoolJobBase> job;
        juce::String finishMessage;
    };

    juce::CriticalSection lock;
    std::vector<JobEntry> jobs;
    std::array<Pool, numThreadPoolTypes> pools;
    // Idle pools the watch told to end, deleted once their threads have.
    std::vector<Pool> retired;
    std::array<int, numThreadPoolTypes> poolThreadCounts{};
    std::array<int, numThreadPoolTypes> threadCountOverrides{};
    bool closing = false;    // under the lock: stopAllJobs ran; the watch leaves the pools alone
    bool destroying = false; // under the lock: the destructor runs; no job is added

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVThreadPoolManager)
};
