#pragma once

#include "managers/jobs/QXVThreadPoolManager.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tessaly::test
{
// Waits on the calling thread (without running the message loop) until the
// condition holds or the time is up; true when it held.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Returns at once.
class QuickJob : public QXVThreadPoolJobBase
{
public:
    explicit QuickJob(const juce::String& name, QXVThreadPoolType type = 0) : QXVThreadPoolJobBase(name, type)
    {
    }

    JobStatus runJob() override
    {
        finishedAt = std::chrono::steady_clock::now();
        finished = true;
        return jobHasFinished;
    }

    std::atomic<bool> finished{false};
    std::chrono::steady_clock::time_point finishedAt;
};

// Runs until it is asked to stop, checking every millisecond.
class PollingJob : public QXVThreadPoolJobBase
{
public:
    explicit PollingJob(const juce::String& name, QXVThreadPoolType type = 0)
        : QXVThreadPoolJobBase(name, type)
    {
    }

    JobStatus runJob() override
    {
        started = true;
        while (!shouldExit())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStopRequest = true;
        finished = true;
        return jobHasFinished;
    }

    std::atomic<bool> started{false}, sawStopRequest{false}, finished{false};
};

// Ignores the stop request: runs until released or until ignoreForMs have passed.
class StubbornJob : public QXVThreadPoolJobBase
{
public:
    StubbornJob(const juce::String& name, QXVThreadPoolType type, int ignoreForMs)
        : QXVThreadPoolJobBase(name, type), ignoreFor(ignoreForMs)
    {
    }

    JobStatus runJob() override
    {
        started = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ignoreFor);
        while (!released && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
        return jobHasFinished;
    }

    std::atomic<bool> started{false}, released{false}, finished{false};

private:
    int ignoreFor;
};

// Holds every thread of the given pools with jobs that wait until the gate is
// opened or goes out of scope; jobs added meanwhile queue behind them. A test
// shows that work is handed to a pool (and the caller is not held) by seeing
// the caller return, and the message thread answer, while the work waits here.
class PoolGate
{
public:
    PoolGate(QXVThreadPoolManager& manager, std::initializer_list<QXVThreadPoolType> types)
    {
        for (const auto type : types)
        {
            hold(manager, type);
            for (int i = 1; i < manager.getNumThreadsOfPool(type); ++i)
                hold(manager, type);
        }
        holding = waitFor(
            [this]
            {
                for (const auto& job : jobs)
                    if (!job->started)
                        return false;
                return true;
            },
            20000);
    }
    ~PoolGate() { open(); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;

    // Every thread of the pools is held.
    bool isHolding() const { return holding; }
    void open()
    {
        for (const auto& job : jobs)
            job->released = true;
    }

private:
    void hold(QXVThreadPoolManager& manager, QXVThreadPoolType type)
    {
        // Released by the gate only (ten minutes is no bound any test reaches).
        jobs.push_back(std::make_shared<StubbornJob>("PoolGate", type, 600000));
        manager.addJob(jobs.back(), {}, {});
    }

    std::vector<std::shared_ptr<StubbornJob>> jobs;
    bool holding = false;
};
} // namespace tessaly::test
