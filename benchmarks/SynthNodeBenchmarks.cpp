// The synth node on the constructed engine: one read of a cached setting (a
// relaxed load, through the value and through the set's row lookup) against
// a plain int read; the binding of its 96 settings on a tree that holds them
// at their defaults and on one whose every setting differs; and the
// construction of the node with its voice engine, handlers and 41 voices.

#include "TessalyAudioProcessor.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double nanosecondsPer(Clock::duration total, double count)
{
    return std::chrono::duration<double, std::nano>(total).count() / count;
}

QXVTessalyNode& synthOf(TessalyAudioProcessor& processor)
{
    return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
}

// 4096 reads per iteration: through the cached value, through the set's row, and of a plain int.
void BM_SynthCachedRead(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    const auto& cached = synthOf(processor).getCachedState();
    const auto* value = cached.intValue(QXVSynthKeys::MaxNumVoices);
    int plain = 8;
    benchmark::DoNotOptimize(plain);
    constexpr int reads = 4096;
    Clock::duration direct{}, byRow{}, reference{};
    long long sink = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        for (int i = 0; i < reads; ++i)
        {
            sink += value->get();
            benchmark::ClobberMemory();
        }
        auto t1 = Clock::now();
        for (int i = 0; i < reads; ++i)
        {
            sink += cached.getInt(QXVSynthKeys::MaxNumVoices);
            benchmark::ClobberMemory();
        }
        auto t2 = Clock::now();
        for (int i = 0; i < reads; ++i)
        {
            benchmark::DoNotOptimize(plain);
            sink += plain;
            benchmark::ClobberMemory();
        }
        auto t3 = Clock::now();
        direct += t1 - t0;
        byRow += t2 - t1;
        reference += t3 - t2;
    }
    benchmark::DoNotOptimize(sink);
    const double count = static_cast<double>(state.iterations()) * reads;
    state.counters["value_ns"] = nanosecondsPer(direct, count);
    state.counters["by_row_ns"] = nanosecondsPer(byRow, count);
    state.counters["plain_int_ns"] = nanosecondsPer(reference, count);
    state.counters["ratio"] = nanosecondsPer(direct, count) / nanosecondsPer(reference, count);
}
BENCHMARK(BM_SynthCachedRead);

// arg 0: the tree holds every setting at its default (nothing changes, no
// notice); 1: every setting differs and is written back with its notices.
void BM_SynthBindCachedState(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& synth = synthOf(processor);
    const bool changed = state.range(0) != 0;
    const auto& keys = QXVSynthKeys::get().stateKeys;
    for (auto _ : state)
    {
        if (changed)
        {
            state.PauseTiming();
            for (const auto& key : keys)
                synth.nodeState.setProperty(
                    key.id, key.readType == QXVValueType::Text ? juce::var("x") : juce::var(7), nullptr);
            state.ResumeTiming();
        }
        synth.bindCachedState();
    }
    state.counters["settings"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_SynthBindCachedState)->ArgName("all_changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A second synth node built beside the engine's (its lookups find the engine's nodes).
void BM_SynthNodeConstruction(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto* processorInterface = synthOf(processor).getProcessorInterface();
    for (auto _ : state)
    {
        auto node = std::make_unique<QXVTessalyNode>(processorInterface);
        benchmark::DoNotOptimize(node.get());
        state.PauseTiming();
        node.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SynthNodeConstruction)->Unit(benchmark::kMillisecond);
} // namespace
