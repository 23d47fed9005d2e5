// The frame warps of the wavetable rebuild. Compare the rows of one run as ratios:
// - FW_Rebuild (time mode, spectral mode): one rebuild's warp work on a saw
//   frame at amount 0.7 (frame copy, time warp with a fade, spectral warp with
//   its band limit), against pair (0, 0), the plain band limit;
// - FW_AllPairs: every pair of time modes 0 to 22 and spectral modes 0 to 27
//   timed in one run (the fastest of four batches each) against pair (0, 0)
//   measured beside them. Counters:
//   rankNN_tT_sS = the ratio of the NN-th costliest pair; referenceMicroseconds;
//   worstMicroseconds; worstBudgetShare = the share of one core's real time that
//   32 voices x 2 oscillators plus the display voice take when each rebuilds
//   through the costliest pair once per 256-sample interval at 44.1 kHz.

#include "BenchmarkTiming.h"
#include "dsp/wavetables/QXVSpectralWarp.h"
#include "dsp/wavetables/QXVTimeWarp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int frameSize = 2048;

std::vector<float> sawFrame()
{
    std::vector<float> x(frameSize);
    for (int i = 0; i < frameSize; ++i)
        x[static_cast<size_t>(i)] = 2.0f * static_cast<float>(i) / frameSize - 1.0f;
    return x;
}

struct WarpBench
{
    WarpBench()
    {
        spectral.prepare(44100.0f, 44100.0f);
        frame.setSize(1, QXVSpectralWarp::frameFloats);
    }

    void rebuild(int timeMode, int spectralMode) noexcept
    {
        std::copy(input.begin(), input.end(), frame.buffer.getWritePointer(0));
        applyTimeWarp(fade, frame.buffer, timeMode, 0.7f, 0.2f);
        spectral.process(frame, spectralMode, 0.7f, 0.0f, 220.0f, true);
        benchmark::DoNotOptimize(frame.buffer.getReadPointer(0));
    }

    // Nanoseconds of one rebuild through a pair: the fastest of a few batches,
    // so that other work on the machine does not count.
    double time(int timeMode, int spectralMode, int repetitions) noexcept
    {
        for (int n = 0; n < 8; ++n)
            rebuild(timeMode, spectralMode);
        double fastest = 1.0e300;
        for (int batch = 0; batch < 4; ++batch)
        {
            const auto start = tessaly::bench::Clock::now();
            for (int n = 0; n < repetitions; ++n)
                rebuild(timeMode, spectralMode);
            fastest = std::min(
                fastest, tessaly::bench::nanosecondsPer(tessaly::bench::Clock::now() - start, repetitions));
        }
        return fastest;
    }

    QXVSpectralWarp spectral;
    QXVFrameFadeWindow fade;
    QXVAlignedChannelBuffer frame;
    std::vector<float> input = sawFrame();
};

void BM_FW_Rebuild(benchmark::State& state)
{
    WarpBench bench;
    const auto timeMode = static_cast<int>(state.range(0));
    const auto spectralMode = static_cast<int>(state.range(1));
    for (auto _ : state)
        bench.rebuild(timeMode, spectralMode);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FW_Rebuild)
    ->Args({0, 0})
    ->Args({7, 22})
    ->Args({7, 0})
    ->Args({5, 0})
    ->Args({13, 0})
    ->Args({22, 0})
    ->Args({0, 22})
    ->Args({0, 23})
    ->Args({0, 16})
    ->Args({0, 14})
    ->ArgNames({"time", "spectral"})
    ->Unit(benchmark::kMicrosecond);

void BM_FW_AllPairs(benchmark::State& state)
{
    struct Pair
    {
        int timeMode;
        int spectralMode;
        double nanoseconds;
    };
    constexpr int repetitions = 30;
    WarpBench bench;
    std::vector<Pair> pairs;
    double reference = 0.0;
    for (auto _ : state)
    {
        pairs.clear();
        double referenceSum = 0.0;
        int referenceRuns = 0;
        for (int t = 0; t <= 22; ++t)
        {
            // The reference is timed beside every row, so that drifts in clock speed cancel.
            referenceSum += bench.time(0, 0, repetitions);
            ++referenceRuns;
            for (int s = 0; s <= 27; ++s)
                pairs.push_back({t, s, bench.time(t, s, repetitions)});
        }
        reference = referenceSum / referenceRuns;
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.nanoseconds > b.nanoseconds; });
    for (size_t i = 0; i < std::min<size_t>(10, pairs.size()); ++i)
    {
        char name[48];
        std::snprintf(name, sizeof(name), "rank%02zu_t%d_s%d", i + 1, pairs[i].timeMode,
                      pairs[i].spectralMode);
        state.counters[name] = pairs[i].nanoseconds / reference;
    }
    const double worst = pairs.empty() ? 0.0 : pairs.front().nanoseconds;
    constexpr double oscillators = 32.0 * 2.0 + 1.0;
    constexpr double rebuildsPerSecond = 44100.0 / 256.0;
    state.counters["referenceMicroseconds"] = reference / 1000.0;
    state.counters["worstMicroseconds"] = worst / 1000.0;
    state.counters["worstBudgetShare"] = oscillators * rebuildsPerSecond * worst * 1.0e-9;
}
BENCHMARK(BM_FW_AllPairs)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
