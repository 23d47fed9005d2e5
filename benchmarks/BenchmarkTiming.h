#pragma once

// Wall-clock timing of a benchmark's own loops (a reference measured beside
// the benchmarked code in the same run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tessaly::bench
{
using Clock = std::chrono::steady_clock;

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

inline double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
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
