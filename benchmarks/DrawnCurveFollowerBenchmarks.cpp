// The drawn curve and the envelope follower at 48 kHz: their per-voice
// callbacks once per control period (8 and 64 samples) over 40 voices, each
// beside a plain loop doing the same arithmetic; compiling a curve of 16 and
// 256 points (message thread) beside sampling the same quadratic segments
// directly. The frame with every LFO and curve routed to the synth is
// BM_ModulatorFrame40Voices (routed).

#include "BenchmarkTiming.h"
#include "core/QXVRealtime.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/SlotModulatorRig.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int voices = 40;
using Curve = QXVClickableWavetable;
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::reportRatio;

// A slot-1 modulator node with its rows, 41 voices and 40 started notes.
template <typename Node> struct NodeBench : tessaly::test::SlotModulatorRig<Node>
{
    NodeBench(int module, int firstRow) : tessaly::test::SlotModulatorRig<Node>(module, firstRow, sampleRate)
    {
        this->block();
        for (int v = 0; v < voices; ++v)
            this->noteOn(v);
    }
};

// One control period's callback on each of the 40 voices; `reference` does the same work plainly.
template <typename Node, typename Reference>
void runPerVoice(benchmark::State& state, NodeBench<Node>& bench, Reference&& reference)
{
    const int period = static_cast<int>(state.range(0));
    auto& mods = *bench.node.voicedModsHandler;
    QXVNoteLevelModulationInfo info;
    info.numSamples = period;
    info.followerLeft = 0.5f;
    info.followerRight = 0.25f;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        for (int v = 0; v < voices; ++v)
            mods.onAdvanceVoice(v, info);
        benchmark::DoNotOptimize(mods.voiceValues[0]);
    }
    const auto measured = Clock::now() - start;
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        reference(period);
    reportRatio(state, measured, Clock::now() - referenceStart);
    state.counters["ns_per_voice"] = nanosecondsPer(measured, state.iterations()) / voices;
}

void BM_DrawnCurvePerVoiceCallback(benchmark::State& state)
{
    NodeBench<QXVSynthClickableEnvelopeNode> bench(10, tessaly::test::slotRow(1, 13));
    bench.set(0, 3.0f, 0);
    bench.block();
    // Plain: a phase step and a linear table read per voice.
    const auto& table = bench.node.getCurve().getLiveTable();
    std::array<double, voices> phases{};
    float sum = 0.0f;
    runPerVoice(state, bench,
                [&](int period)
                {
                    for (auto& phase : phases)
                    {
                        phase += period * 3.0 / sampleRate;
                        phase -= std::floor(phase);
                        const float p = static_cast<float>(phase * Curve::tableLength);
                        const int i = static_cast<int>(p);
                        const float f = p - static_cast<float>(i);
                        sum += table[static_cast<size_t>(i)] +
                               f * (table[static_cast<size_t>(std::min(i + 1, Curve::tableLength - 1))] -
                                    table[static_cast<size_t>(i)]);
                    }
                    benchmark::DoNotOptimize(sum);
                });
}
BENCHMARK(BM_DrawnCurvePerVoiceCallback)->Arg(8)->Arg(64)->ArgName("period")->Unit(benchmark::kMicrosecond);

void BM_EnvelopeFollowerPerVoiceCallback(benchmark::State& state)
{
    NodeBench<QXVSynthEnvelopeFollowerNode> bench(11, tessaly::test::slotRow(1, 15));
    // Plain: a peak-hold detector step with fixed coefficients per voice, on
    // inputs the compiler cannot see.
    std::array<float, voices> peaks{}, envelopes{}, inputs{};
    inputs.fill(0.5f);
    const float attack = 0.26f, release = 0.99f;
    runPerVoice(state, bench,
                [&](int)
                {
                    benchmark::DoNotOptimize(inputs.data());
                    benchmark::ClobberMemory();
                    for (int v = 0; v < voices; ++v)
                    {
                        auto& peak = peaks[static_cast<size_t>(v)];
                        auto& envelope = envelopes[static_cast<size_t>(v)];
                        peak = std::max(release * peak, inputs[static_cast<size_t>(v)]);
                        envelope = attack * envelope + (1.0f - attack) * peak;
                    }
                    benchmark::DoNotOptimize(envelopes.data());
                    benchmark::ClobberMemory();
                });
}
BENCHMARK(BM_EnvelopeFollowerPerVoiceCallback)
    ->Arg(8)
    ->Arg(64)
    ->ArgName("period")
    ->Unit(benchmark::kMicrosecond);

// A wavy curve of n points across the unit square.
Curve::Points wavyCurve(int n)
{
    Curve::Points points;
    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        const float y = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 1.7f);
        const float px = i == 0 ? 0.0f : (static_cast<float>(i) - 0.5f) / static_cast<float>(n - 1);
        points.add({x, y, px, 1.0f - y, 0});
    }
    return points;
}

// Compiling a curve (validation, path, flattening, table, hand-over) beside
// evaluating the same quadratic segments at the 2048 table positions.
void BM_DrawnCurveCompile(benchmark::State& state)
{
    const auto points = wavyCurve(static_cast<int>(state.range(0)));
    Curve curve;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        curve.setPoints(points);
        benchmark::DoNotOptimize(curve.getPublishedSequence());
    }
    const auto measured = Clock::now() - start;

    Curve::Table table{};
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount it = 0; it < state.iterations(); ++it)
    {
        int segment = 1;
        for (int i = 0; i < Curve::tableLength; ++i)
        {
            const float x = static_cast<float>(i) / Curve::tableLength;
            while (segment < points.size() - 1 && x > points[segment].endX)
                ++segment;
            const auto& a = points.getReference(segment - 1);
            const auto& b = points.getReference(segment);
            // The parameter of x on the segment's x quadratic, then its y.
            const float ax = a.endX - 2.0f * b.controlX + b.endX, bx = 2.0f * (b.controlX - a.endX),
                        cx = a.endX - x;
            float t = 0.0f;
            if (std::abs(ax) < 1e-9f)
                t = bx != 0.0f ? -cx / bx : 0.0f;
            else
                t = (-bx + std::sqrt(std::max(0.0f, bx * bx - 4.0f * ax * cx))) / (2.0f * ax);
            t = std::clamp(t, 0.0f, 1.0f);
            const float u = 1.0f - t;
            const float y = u * u * a.endY + 2.0f * u * t * b.controlY + t * t * b.endY;
            table[static_cast<size_t>(i)] = std::clamp(1.0f - y, 0.0f, 1.0f);
        }
        benchmark::DoNotOptimize(table[100]);
    }
    reportRatio(state, measured, Clock::now() - referenceStart);
}
BENCHMARK(BM_DrawnCurveCompile)->Arg(16)->Arg(256)->ArgName("points")->Unit(benchmark::kMicrosecond);

} // namespace
