// The drawn curve and the envelope follower at 48 kHz: their per-voice
// callbacks once per control period (8 and 64 samples) over 40 voices, each
// beside a plain loop doing the same arithmetic; compiling a curve of 16 and
// 256 points (message thread) beside sampling the same quadratic segments
// directly; and the whole modulator frame, 40 voices with every LFO and curve
// routed to the synth, at control settings 0 and 3.

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/QXVParameter.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int voices = 40;
using Curve = QXVClickableWavetable;
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::reportRatio;

// A slot-1 modulator node with its rows, 41 voices and 40 started notes.
template <typename Node> struct NodeBench
{
    NodeBench(int module, int firstRow) : node(module, &processor)
    {
        for (int r = 0; r < Node::numRows; ++r)
        {
            parameters.push_back(
                std::make_unique<QXVParameter>(&processor, firstRow + r, getParameterDefinition(firstRow + r)));
            node.parameterHandler->registerParameter(r, parameters.back().get(), cache);
        }
        node.voicedModsHandler->setVoiceCount(QXVNodeHandler_VoicedMods::maxVoices);
        node.prepareToPlay(sampleRate, blockSize);
        audio.setSize(node.getTotalNumInputChannels(), blockSize);
        node.processBlock(audio, midi);
        QXVVoiceNoteOnState state;
        for (int v = 0; v < voices; ++v)
        {
            node.voicedModsHandler->activeVoices.set(static_cast<size_t>(v));
            node.voicedModsHandler->onNoteStarted(v, juce::MPENote(), state);
        }
    }

    tessaly::test::FakeProcessorInterface processor;
    QXVModulationIdCache cache;
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    Node node;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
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
    NodeBench<QXVSynthClickableEnvelopeNode> bench(10, 13 + 13);
    bench.parameters[0]->setTessalyMappingSkipModel(0);
    bench.parameters[0]->setPlainValue(3.0f);
    bench.node.processBlock(bench.audio, bench.midi);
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
    NodeBench<QXVSynthEnvelopeFollowerNode> bench(11, 13 + 15);
    // Plain: a peak-hold detector step with fixed coefficients per voice.
    std::array<float, voices> peaks{}, envelopes{};
    const float attack = 0.26f, release = 0.99f;
    runPerVoice(state, bench,
                [&](int)
                {
                    for (int v = 0; v < voices; ++v)
                    {
                        auto& peak = peaks[static_cast<size_t>(v)];
                        auto& envelope = envelopes[static_cast<size_t>(v)];
                        peak = std::max(release * peak, 0.5f);
                        envelope = attack * envelope + (1.0f - attack) * peak;
                    }
                    benchmark::DoNotOptimize(envelopes[0]);
                });
}
BENCHMARK(BM_EnvelopeFollowerPerVoiceCallback)->Arg(8)->Arg(64)->ArgName("period")->Unit(benchmark::kMicrosecond);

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

// The frame with 40 sounding voices and every LFO and drawn curve wired into
// the synth node, beside the same frame with nothing routed.
void BM_ModulatorFrameCurvesAndLfosRouted(benchmark::State& state)
{
    const int setting = static_cast<int>(state.range(0));
    TessalyAudioProcessor processor;
    auto* graph = processor.getGraph();
    for (int module = 3; module <= 49; ++module)
        graph->getNode(module)->prepareToPlay(sampleRate, blockSize);
    auto& synth = *dynamic_cast<QXVTessalyNode*>(graph->getNode(52));
    synth.nodeState.setProperty("VoiceControlRate", setting, nullptr);
    synth.nodeState.setProperty("MaxNumVoices", 40, nullptr);
    synth.prepareToPlay(sampleRate, blockSize);
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int module = 3; module <= 49; ++module)
        buffers.emplace_back(std::max(graph->getNode(module)->getTotalNumInputChannels(), 1), blockSize);
    juce::AudioBuffer<float> out(synth.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi, none;
    for (int i = 0; i < voices; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(2 + i % 15, 36 + i, 0.8f), 0);
    synth.processBlock(out, midi);

    const auto frame = [&]
    {
        for (int module = 3; module <= 49; ++module)
            graph->getNode(module)->processBlock(buffers[static_cast<size_t>(module - 3)], none);
        synth.processBlock(out, none);
        benchmark::DoNotOptimize(out.getReadPointer(0)[0]);
    };
    int input = -1;
    for (auto* parameter : synth.parameterHandler->parameters)
        if (parameter != nullptr && parameter->isModulatable())
        {
            input = parameter->getModInputChannel();
            break;
        }

    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        const QXVRealtimeScope audioThread;
        frame();
    }
    const auto reference = Clock::now() - referenceStart;

    for (int slot = 1; slot <= 9; ++slot)
        for (const int module : {4 * slot + 5, 4 * slot + 6})
            graph->addConnection(module, 0, 52, input, false);
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        frame();
    }
    const auto measured = Clock::now() - start;
    reportRatio(state, measured, reference);
    state.counters["realtime_share"] = nanosecondsPer(measured, state.iterations()) / (1.0e9 * blockSize / sampleRate);
}
BENCHMARK(BM_ModulatorFrameCurvesAndLfosRouted)
    ->Arg(0)
    ->Arg(3)
    ->ArgName("control_setting")
    ->Unit(benchmark::kMicrosecond);
} // namespace
