#pragma once

#include "managers/jobs/QXVThreadPoolManager.h"

#include <atomic>
#include <chrono>
#include <thread>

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
} // namespace tessaly::test
