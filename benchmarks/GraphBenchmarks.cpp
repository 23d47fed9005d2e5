// The processing graph on a graph shaped like the engine (175 nodes with the
// engine's channel counts and fixed wiring): a rebuild with more or fewer
// modulation links, a block at 48 kHz rendered in 256-sample sub-blocks, and
// wiring 200 modulation links with and without a rebuild hold. Runs on the
// message thread, where edits rebuild at once.

#include "../tests/graph/GraphTestSupport.h"
#include "core/QXVRealtime.h"

#include <benchmark/benchmark.h>

namespace
{
using tessaly::test::buildEngineShapedGraph;

constexpr double sampleRate = 48000.0;
constexpr int subBlock = 256;

// Order, builder, buffer preparation and install; the nodes stay prepared.
void BM_GraphRebuild(benchmark::State& state)
{
    QXVAudioGraphManager graph(nullptr);
    buildEngineShapedGraph(graph, static_cast<int>(state.range(0)));
    graph.prepareToPlay(sampleRate, subBlock);
    for (auto _ : state)
        graph.handleAsyncUpdate();
    state.counters["buffers"] = graph.getRenderSequence()->numBuffersNeeded;
    state.counters["ops"] = static_cast<double>(graph.getRenderSequence()->renderOps.size());
}
BENCHMARK(BM_GraphRebuild)->Arg(0)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// One block with 200 modulation links and a few MIDI events, as the audio thread runs it.
void BM_GraphProcessBlock(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QXVAudioGraphManager graph(nullptr);
    buildEngineShapedGraph(graph, 200);
    graph.prepareToPlay(sampleRate, subBlock);

    juce::AudioBuffer<float> buffer(2, n);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    juce::Random random(99);
    const QXVRealtimeScope audio;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample(ch, i, random.nextFloat() - 0.5f);
        midi.clear();
        for (int e = 0; e < 4; ++e)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + e, 0.5f), e * n / 4);
        graph.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double budgetNs = 1.0e9 * n / sampleRate;
    state.counters["budget_ns"] = budgetNs;
}
BENCHMARK(BM_GraphProcessBlock)->Arg(512)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 200 modulation links made one by one on a prepared graph: without a hold
// every link rebuilds, with one the hold's end rebuilds once.
void BM_GraphWire200Links(benchmark::State& state)
{
    const bool hold = state.range(0) != 0;
    QXVAudioGraphManager graph(nullptr);
    buildEngineShapedGraph(graph, 0);
    graph.prepareToPlay(sampleRate, subBlock);

    std::vector<std::array<int, 4>> links;
    for (int i = 0; i < 200; ++i)
    {
        const int k = i % 47;
        const int target = 56 + 13 * (i % 9); // the chorus of each effect slot, 11 modulatable parameters
        links.push_back({k + 3, 0, target, 2 + 94 * (i / 47 % 11) + k});
    }

    for (auto _ : state)
    {
        if (hold)
            graph.setRebuildEnabled(false);
        for (const auto& l : links)
            graph.addConnection(l[0], l[1], l[2], l[3], false);
        if (hold)
            graph.setRebuildEnabled(true);

        state.PauseTiming();
        graph.setRebuildEnabled(false);
        for (const auto& l : links)
            graph.removeConnection(l[0], l[1], l[2], l[3], false);
        graph.setRebuildEnabled(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GraphWire200Links)->ArgName("hold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
