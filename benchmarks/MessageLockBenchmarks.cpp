// The message thread's lock taken from a host thread, as a state restore or
// read from a host's worker takes it: the bounded lock against the framework's
// own unbounded lock (the plain reference), while this (the message) thread
// runs its loop and has nothing else to do.

#include "BenchmarkTiming.h"

#include "core/QXVMessageThread.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
constexpr int locksPerIteration = 200;

// `locksPerIteration` acquisitions on a host thread; the seconds they took.
template <typename Take> double takeFromAHostThread(Take take)
{
    const auto taken = tessaly::bench::timeOnAHostThread(
        [&]
        {
            for (int i = 0; i < locksPerIteration; ++i)
                take();
        });
    return std::chrono::duration<double>(taken).count();
}

// 0: the framework's lock; 1: the bounded lock.
void BM_MessageLockFromAHostThread(benchmark::State& state)
{
    const bool bounded = state.range(0) == 1;
    for (auto _ : state)
    {
        const auto seconds = bounded ? takeFromAHostThread(
                                           []
                                           {
                                               const qxv::QXVBoundedMessageLock lock(250);
                                               benchmark::DoNotOptimize(lock.isLocked());
                                           })
                                     : takeFromAHostThread(
                                           []
                                           {
                                               const juce::MessageManagerLock lock;
                                               benchmark::DoNotOptimize(lock.lockWasGained());
                                           });
        state.SetIterationTime(seconds / locksPerIteration);
    }
    state.SetLabel(bounded ? "bounded lock" : "framework lock (reference)");
}
BENCHMARK(BM_MessageLockFromAHostThread)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
} // namespace
