// Teardown of many thread pools on a loaded machine: no pool thread is ever
// killed (the framework kills a thread that has not ended 500 ms after its
// stop, which aborts the process), and the teardown ends within its bound.
// The load is spinning threads; in the starved case the pool threads run at
// the idle scheduling class on the spinners' processor, so that they get
// almost no time until the spinners stop.

#include "managers/jobs/QXVThreadPoolManager.h"
#include "support/FakeProcessorInterface.h"
#include "support/ScopedTestFolders.h"
#include "support/TestJobs.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessaly::test;

namespace
{
constexpr int threadsPerPool = 3;

// Catches what the framework logs, its "killing thread by force" included.
struct CapturingLogger : juce::Logger
{
    CapturingLogger() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(previous); }
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        lines.add(message);
    }
    bool saw(const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& line : lines)
            if (line.contains(text))
                return true;
        return false;
    }
    juce::Logger* previous;
    std::mutex lock;
    juce::StringArray lines;
};

// Threads that spin until stopped: a busy machine.
struct Spinners
{
    explicit Spinners(int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back(
                [this]
                {
                    volatile unsigned long sink = 0;
                    while (!stop.load(std::memory_order_relaxed))
                        sink = sink + 1;
                });
    }
    ~Spinners() { finish(); }
    void finish()
    {
        stop = true;
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

// Managers with all six pools of three threads each, every thread having run
// `onEachThread` once (the pools' jobs wait for one another, so each thread
// runs one), then left idle.
std::vector<std::unique_ptr<QXVThreadPoolManager>> idlePools(FakeProcessorInterface& processor, int managers,
                                                             const std::function<void()>& onEachThread)
{
    std::vector<std::unique_ptr<QXVThreadPoolManager>> made;
    std::vector<std::shared_ptr<std::atomic<int>>> counters;
    for (int m = 0; m < managers; ++m)
    {
        auto manager = std::make_unique<QXVThreadPoolManager>(&processor);
        for (int type = 0; type < numThreadPoolTypes; ++type)
        {
            manager->setPoolThreadCount(type, threadsPerPool);
            auto ran = std::make_shared<std::atomic<int>>(0);
            counters.push_back(ran);
            for (int i = 0; i < threadsPerPool; ++i)
                manager->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                                    "Meet",
                                    [ran, onEachThread]
                                    {
                                        onEachThread();
                                        ran->fetch_add(1);
                                        waitFor([&] { return ran->load() >= threadsPerPool; }, 5000);
                                    },
                                    type),
                                {}, {});
        }
        made.push_back(std::move(manager));
    }
    EXPECT_TRUE(waitFor(
        [&]
        {
            for (auto& counter : counters)
                if (counter->load() < threadsPerPool)
                    return false;
            for (auto& manager : made)
                for (int type = 0; type < numThreadPoolTypes; ++type)
                    if (!manager->hasPool(type))
                        return false;
            return true;
        },
        10000));
    return made;
}

// The processor this thread may run on first, and all it may run on.
bool firstAllowedProcessor(cpu_set_t& all, int& first)
{
    CPU_ZERO(&all);
    if (pthread_getaffinity_np(pthread_self(), sizeof(all), &all) != 0)
        return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
        {
            first = cpu;
            return true;
        }
    return false;
}
} // namespace

TEST(ThreadPoolTeardown, BusyPoolsOnABusyMachineStopWithinTheBoundAndEveryPoolGoes)
{
    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    CapturingLogger logger;
    Spinners load(static_cast<int>(2 * std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<QXVThreadPoolManager>> managers;
    std::vector<std::shared_ptr<PollingJob>> jobs;
    for (int m = 0; m < 8; ++m)
    {
        managers.push_back(std::make_unique<QXVThreadPoolManager>(&processor));
        for (int type = 0; type < numThreadPoolTypes; ++type)
        {
            managers.back()->setPoolThreadCount(type, threadsPerPool);
            for (int i = 0; i < threadsPerPool; ++i)
            {
                jobs.push_back(std::make_shared<PollingJob>("Busy", type));
                managers.back()->addJob(jobs.back(), {}, {});
            }
        }
    }
    ASSERT_TRUE(waitFor(
        [&]
        {
            for (auto& job : jobs)
                if (!job->started)
                    return false;
            return true;
        },
        10000));

    for (auto& manager : managers)
    {
        const auto start = std::chrono::steady_clock::now();
        manager.reset();
        // The jobs stop at once; the threads' wait has its own bound.
        EXPECT_LT(millisecondsSince(start), 1000.0);
    }
    load.finish();
    for (auto& job : jobs)
        EXPECT_TRUE(job->finished);
    EXPECT_FALSE(logger.saw("killing thread"));
    EXPECT_FALSE(ScopedTestFolders::readLog().contains("left running at shutdown"))
        << "on a busy machine idle threads still end in time";
}

// Pool threads that get almost no processor time do not end in time: their
// pools are left alive, never killed, and each teardown ends within its bound.
TEST(ThreadPoolTeardown, StarvedPoolThreadsAreLeftRunningNeverKilledAndTheTeardownStaysBounded)
{
    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    CapturingLogger logger;
    cpu_set_t all;
    int cpu = 0;
    ASSERT_TRUE(firstAllowedProcessor(all, cpu));
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);

    // Made while this thread runs on one processor: the pool threads and the spinners inherit it.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
    auto managers = idlePools(processor, 4,
                              []
                              {
                                  sched_param none{};
                                  pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
                              });
    Spinners load(4);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(all), &all), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    for (auto& manager : managers)
    {
        const auto start = std::chrono::steady_clock::now();
        manager.reset();
        // Threads that keep ending extend the wait, up to its cap.
        EXPECT_LT(millisecondsSince(start), QXVThreadPoolManager::threadExitCapMs + 500.0);
    }
    load.finish();
    EXPECT_FALSE(logger.saw("killing thread"));
    // Whether the load kept the threads from ending in time (the case that killed a thread before).
    RecordProperty("pools_left_running",
                   linesContaining(ScopedTestFolders::readLog(), "left running at shutdown").size());
}
