#pragma once

// Wall-clock timing of a benchmark's own loops (a reference measured beside
// the benchmarked code in the same run).

#include <benchmark/benchmark.h>

#include <chrono>

namespace tessaly::bench
{
using Clock = std::chrono::steady_clock;

// Nanoseconds per iteration of a loop that ran `iterations` times in `total`.
inline double nanosecondsPer(Clock::duration total, benchmark::IterationCount iterations)
{
    return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(iterations);
}
} // namespace tessaly::bench
