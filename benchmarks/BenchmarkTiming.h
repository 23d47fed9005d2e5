#pragma once

// Wall-clock timing of a benchmark's own loops (a reference measured beside
// the benchmarked code in the same run).

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tessaly::bench
{
using Clock = std::chrono::steady_clock;

// The seconds of audio a long render benchmark measures: 10, or
// TESSALY_BENCH_SECONDS (a profiler's shorter run).
inline double benchSeconds()
{
    static const double seconds = []
    {
        const char* text = std::getenv("TESSALY_BENCH_SECONDS");
        const double value = text != nullptr ? std::atof(text) : 10.0;
        return value > 0.0 ? value : 10.0;
    }();
    return seconds;
}

// The calling thread's CPU time in seconds.
inline double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

// Nanoseconds per iteration of a loop that ran `iterations` times in `total`.
inline double nanosecondsPer(Clock::duration total, benchmark::IterationCount iterations)
{
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(iterations);
}

// The counters of a benchmark timed beside its reference: both loops' times
// per iteration in microseconds and their ratio.
inline void reportRatio(benchmark::State& state, Clock::duration measured, Clock::duration reference)
{
    const double measuredNs = nanosecondsPer(measured, state.iterations());
    const double referenceNs = nanosecondsPer(reference, state.iterations());
    state.counters["measured_us"] = measuredNs / 1000.0;
    state.counters["reference_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = measuredNs / referenceNs;
}

// Runs `work` on a host thread of its own while this (the message) thread
// keeps its loop running; the host thread's own time for the work.
template <typename Work> Clock::duration timeOnAHostThread(Work work)
{
    std::atomic<bool> done{false};
    Clock::duration taken{};
    std::thread worker(
        [&]
        {
            const auto start = Clock::now();
            work();
            taken = Clock::now() - start;
            done = true;
        });
    while (!done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    worker.join();
    return taken;
}

inline double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The value at a fraction (0 to 1) of the sorted values, to the nearest
// index (0.5 the median, 0.95 the 95th percentile); 0 for none.
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace tessaly::bench
