// The synth output stage's block at 48 kHz, blocks of 64 and 512, with the
// direct-out pair added and each limiter option, against a plain stereo
// stage written here (add the direct pair, a fixed gain, a hard clip and a
// peak search) in the same run.

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyOutputNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// The sample depends only on the channel, the index and the offset, so two buffers filled with one
// offset hold the same input. Channels 0 and 2 lie 14 samples (0.14 rad) apart, so their sum peaks
// near 1.2; after the plain stage's gain of 0.9 that is about 1.08, which gives its clip real
// work.
void fillBlock(juce::AudioBuffer<float>& buffer, int offset)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, 0.6f * std::sin(0.01f * static_cast<float>(i + offset + 7 * c)));
}

// args: block size, limiter option.
void BM_OutputNodeBlock(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const int option = static_cast<int>(state.range(1));
    TessalyAudioProcessor processor;
    auto* graph = processor.getGraph();
    auto& output = *dynamic_cast<QXVTessalyOutputNode*>(graph->getNode(172));
    auto& synth = *dynamic_cast<QXVTessalyNode*>(graph->getNode(52));
    synth.nodeState.setProperty("Wavetable1DirectOutActive", true, nullptr);
    output.nodeState.setProperty("LimitingOption", option, nullptr);
    // Only this node is prepared, for the block size under test; the loop calls it directly and
    // never runs the graph.
    output.prepareToPlay(48000.0, block);

    // Channels 0 and 1 are the main pair, 2 and 3 the direct pair that the plain stage adds to
    // them.
    juce::AudioBuffer<float> buffer(4, block);
    juce::AudioBuffer<float> plain(4, block);
    juce::MidiBuffer midi;
    Clock::duration node{}, reference{};
    int offset = 0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        // The plain stage adds into its own input, so without a refill each pass would build on
        // the last one's result. The fills stay outside the three time stamps.
        fillBlock(buffer, offset);
        fillBlock(plain, offset);
        offset += block;

        const auto t0 = Clock::now();
        output.processBlock(buffer, midi);
        const auto t1 = Clock::now();
        float* left = plain.getWritePointer(0);
        float* right = plain.getWritePointer(1);
        juce::FloatVectorOperations::add(left, plain.getReadPointer(2), block);
        juce::FloatVectorOperations::add(right, plain.getReadPointer(3), block);
        juce::FloatVectorOperations::multiply(left, 0.9f, block);
        juce::FloatVectorOperations::multiply(right, 0.9f, block);
        juce::FloatVectorOperations::clip(left, left, -1.0f, 1.0f, block);
        juce::FloatVectorOperations::clip(right, right, -1.0f, 1.0f, block);
        // Summing the peaks into a value that is kept after the loop stops the compiler from
        // dropping the search.
        sink += plain.getMagnitude(0, 0, block) + plain.getMagnitude(1, 0, block);
        const auto t2 = Clock::now();
        node += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    benchmark::DoNotOptimize(sink);
    // A sample here is one frame of the block, whatever the channel count: 5120 ns for a block of
    // 512 reports 10.
    const double samples = static_cast<double>(block);
    state.counters["node_ns_per_sample"] = nanosecondsPer(node, state.iterations()) / samples;
    state.counters["plain_ns_per_sample"] = nanosecondsPer(reference, state.iterations()) / samples;
    state.counters["ratio"] = std::chrono::duration<double>(node).count() /
                              std::max(1e-12, std::chrono::duration<double>(reference).count());
}
BENCHMARK(BM_OutputNodeBlock)->ArgsProduct({{64, 512}, {0, 1, 2}});
} // namespace
