// The flanger node at 48 kHz in blocks of 512 with 1, 4 and 8 voices, in
// classic mode (LFO sweep) and in scale mode (notes on a 1/16 grid), beside a
// plain flanger of as many voices: per voice and channel a delay line read
// with linear interpolation, swept by a sine LFO, with feedback. The voicing
// table's rebuild (a scale change) per call. Each ratio is against its
// reference in the same run.

#include "EffectNodeTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVSarnetFlangerNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::setPlain;
using tessaly::bench::SourceBlock;
using tessaly::bench::timeNode;

// Per voice two lines of 4,096 samples; the delay sweeps 1..6 ms.
double plainFlangerNs(int voices, benchmark::IterationCount iterations)
{
    constexpr int size = 4096;
    std::vector<float> lines(static_cast<size_t>(2 * voices * size), 0.0f);
    int write = 0;
    double phase = 0.0;
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount it = 0; it < iterations; ++it)
    {
        block.refill();
        for (int s = 0; s < blockSize; ++s)
        {
            const float lfo = static_cast<float>(0.5 + 0.5 * std::sin(phase));
            phase += 2.0 * pi * 0.25 / sampleRate;
            for (int c = 0; c < 2; ++c)
            {
                float* channel = block.work.getWritePointer(c);
                const float in = channel[s];
                float sum = 0.0f;
                for (int v = 0; v < voices; ++v)
                {
                    float* line = lines.data() + (2 * v + c) * size;
                    const float delay =
                        (0.001f + 0.005f * lfo) * static_cast<float>(sampleRate) * (1.0f + 0.1f * v);
                    const float p = static_cast<float>(write) - delay + size;
                    const int j = static_cast<int>(p);
                    const float f = p - static_cast<float>(j);
                    const float a = line[j & (size - 1)], b = line[(j + 1) & (size - 1)];
                    const float tap = a + f * (b - a);
                    line[write] = in + 0.7f * tap;
                    sum += tap;
                }
                channel[s] = 0.5f * in + 0.5f * sum / static_cast<float>(voices);
            }
            write = (write + 1) & (size - 1);
        }
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

} // namespace

// Voices 1, 4 or 8; mode 0 classic, 1 scale; feedback 0.8, depth 0.5, damping 0.3.
void BM_FlangerNode(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const bool scaleMode = state.range(1) != 0;
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVSarnetFlangerNode*>(processor.getGraph()->getNode(65));
    using Row = QXVSarnetFlangerNode::Row;
    node.nodeState.setProperty("ScaleModeBypassed", !scaleMode, nullptr);
    setPlain(node, Row::numVoices, static_cast<float>(voices));
    setPlain(node, Row::feedback, 0.8f);
    setPlain(node, Row::damping, 0.3f);
    setPlain(node, Row::voiceSpread, 0.5f);
    setPlain(node, Row::noteRate, 8.0f);
    node.prepareToPlay(sampleRate, blockSize);

    const double n = timeNode(node, state);
    const double reference = plainFlangerNs(voices, state.iterations());
    state.counters["node_us"] = n / 1000.0;
    state.counters["reference_us"] = reference / 1000.0;
    state.counters["ratio"] = n / reference;
    state.counters["realtime_share"] = n / (1.0e9 * blockSize / sampleRate);
    node.releaseResources();
}
BENCHMARK(BM_FlangerNode)
    ->ArgsProduct({{1, 4, 8}, {0, 1}})
    ->ArgNames({"voices", "scale"})
    ->Unit(benchmark::kMicrosecond);

// One rebuild of the scale and its twelve voicing columns, alternating two scales.
void BM_FlangerVoicingRebuild(benchmark::State& state)
{
    QXVSarnetFlanger flanger;
    int k = 0;
    for (auto _ : state)
    {
        flanger.updateScale((k & 1) != 0 ? 0 : 3, k % 12);
        ++k;
        benchmark::DoNotOptimize(flanger.voicingTable[60][6]);
    }
}
BENCHMARK(BM_FlangerVoicingRebuild)->Unit(benchmark::kMicrosecond);
