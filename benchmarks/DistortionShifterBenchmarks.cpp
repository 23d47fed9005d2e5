// The distortion and shifter nodes at 48 kHz in blocks of 512. The distortion
// with one and two stages of the first algorithm of each family and in
// three-band mode, beside the framework's tanh wave shaper at 2x
// oversampling; the alias products of a 5 kHz sine driven by +24 dB, node and
// reference; the display record per call. The shifter in each shift mode and
// with each modulation source, beside a 2x-oversampled plain ring modulator.
// Each ratio is against its reference in the same run.

#include "EffectNodeTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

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

struct Reference
{
    Reference() : oversampling(2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true)
    {
        oversampling.initProcessing(static_cast<size_t>(blockSize));
        shaper.functionToUse = [](float x) { return std::tanh(x); };
    }
    void process(juce::AudioBuffer<float>& buffer, float gain)
    {
        juce::dsp::AudioBlock<float> block(buffer);
        auto up = oversampling.processSamplesUp(block);
        up.multiplyBy(gain);
        shaper.process(juce::dsp::ProcessContextReplacing<float>(up));
        oversampling.processSamplesDown(block);
    }
    juce::dsp::Oversampling<float> oversampling;
    juce::dsp::WaveShaper<float> shaper;
};

double referenceNs(benchmark::IterationCount iterations)
{
    Reference reference;
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        reference.process(block.work, 2.0f);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

void report(benchmark::State& state, double node, double reference)
{
    state.counters["node_us"] = node / 1000.0;
    state.counters["reference_us"] = reference / 1000.0;
    state.counters["ratio"] = node / reference;
    state.counters["realtime_share"] = node / (1.0e9 * blockSize / sampleRate);
}

// Hann-windowed single-frequency amplitude of x at f.
double tone(const std::vector<float>& x, size_t begin, double f)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const size_t n = x.size() - begin;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double phase = 2.0 * pi * f * static_cast<double>(i) / sampleRate;
        re += w * x[begin + i] * std::cos(phase);
        im -= w * x[begin + i] * std::sin(phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

// The folded harmonics 5..40 of a 5 kHz line (none on a multiple of 5 kHz),
// summed in power, in dB under the fundamental.
double aliasDecibels(const std::vector<float>& x, size_t begin)
{
    double power = 0.0;
    for (int k = 5; k <= 40; ++k)
    {
        double f = std::fmod(5000.0 * k, sampleRate);
        if (f > sampleRate / 2)
            f = sampleRate - f;
        if (std::fmod(f, 5000.0) == 0.0)
            continue;
        const double a = tone(x, begin, f);
        power += a * a;
    }
    return 10.0 * std::log10(power + 1e-30) - 20.0 * std::log10(tone(x, begin, 5000.0));
}

std::vector<float> sine5k(int length)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * pi * 5000.0 * i / sampleRate));
    return x;
}

template <typename Process> std::vector<float> renderSine(Process&& process)
{
    const auto in = sine5k(blockSize * 32);
    std::vector<float> out(in.size());
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (size_t start = 0; start < in.size(); start += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, in.data() + start, blockSize);
        process(buffer);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize,
                  out.begin() + static_cast<long>(start));
    }
    return out;
}
} // namespace

// Family f (0 waveshape, 6 fold, 12 noise, 18 bit, 24 sample rate) on both
// sides at amount 0.7, drive +12 dB, one or two stages, one band or three.
void BM_DistortionNode(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(state.range(1));
    const bool bands = state.range(2) != 0;
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVMultiJorvinDistortionNode*>(processor.getGraph()->getNode(60));
    node.nodeState.setProperty("PositiveDistType", algorithm, nullptr);
    node.nodeState.setProperty("NegativeDistType", algorithm, nullptr);
    node.nodeState.setProperty("NumberOfStages", stages - 1, nullptr);
    node.nodeState.setProperty("MultiBandActive", bands, nullptr);
    setPlain(node, QXVMultiJorvinDistortionNode::positiveShape, 0.7f);
    setPlain(node, QXVMultiJorvinDistortionNode::negativeShape, 0.7f);
    setPlain(node, QXVMultiJorvinDistortionNode::driveGain, 12.0f);
    node.prepareToPlay(sampleRate, blockSize);
    const double n = timeNode(node, state);
    report(state, n, referenceNs(state.iterations()));
    node.releaseResources();
}
BENCHMARK(BM_DistortionNode)
    ->ArgsProduct({{0, 6, 12, 18, 24}, {1, 2}, {0}})
    ->Args({0, 1, 1})
    ->ArgNames({"algorithm", "stages", "bands"})
    ->Unit(benchmark::kMicrosecond);

// A 5 kHz sine at +24 dB (input +12 dB and drive +12 dB, the drive's top) through
// the soft clip at full amount, beside tanh of 16 x the sine at 2x.
void BM_DistortionAliasing(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVMultiJorvinDistortionNode*>(processor.getGraph()->getNode(60));
    setPlain(node, QXVMultiJorvinDistortionNode::positiveShape, 1.0f);
    setPlain(node, QXVMultiJorvinDistortionNode::negativeShape, 1.0f);
    setPlain(node, QXVMultiJorvinDistortionNode::inputGain, 12.0f);
    setPlain(node, QXVMultiJorvinDistortionNode::driveGain, 12.0f);
    setPlain(node, QXVMultiJorvinDistortionNode::dryWet, 1.0f);
    node.nodeState.setProperty("AutoGainCompActive", false, nullptr);
    node.prepareToPlay(sampleRate, blockSize);
    juce::MidiBuffer midi;
    const auto nodeOut = renderSine([&](juce::AudioBuffer<float>& b) { node.processBlock(b, midi); });
    Reference reference;
    const auto refOut = renderSine([&](juce::AudioBuffer<float>& b) { reference.process(b, 16.0f); });
    for (auto _ : state)
        benchmark::DoNotOptimize(nodeOut.data());
    state.counters["node_alias_dB"] = aliasDecibels(nodeOut, blockSize * 8);
    state.counters["reference_alias_dB"] = aliasDecibels(refOut, blockSize * 8);
    node.releaseResources();
}
BENCHMARK(BM_DistortionAliasing)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_DistortionDisplayRecord(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVMultiJorvinDistortionNode*>(processor.getGraph()->getNode(60));
    node.prepareToPlay(sampleRate, blockSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(node.makeDisplayRecord());
    node.releaseResources();
}
BENCHMARK(BM_DistortionDisplayRecord);

//==============================================================================
// A plain 2x-oversampled ring modulator (std::sin per sample): the shifter's reference.
double ringReferenceNs(benchmark::IterationCount iterations)
{
    juce::dsp::Oversampling<float> oversampling(
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampling.initProcessing(static_cast<size_t>(blockSize));
    SourceBlock block;
    double phase = 0.0;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        juce::dsp::AudioBlock<float> audio(block.work);
        auto up = oversampling.processSamplesUp(audio);
        for (size_t s = 0; s < up.getNumSamples(); ++s)
        {
            const auto m = static_cast<float>(std::sin(phase));
            phase = std::fmod(phase + 2.0 * pi * 250.0 / (2.0 * sampleRate), 2.0 * pi);
            up.setSample(0, static_cast<int>(s), up.getSample(0, static_cast<int>(s)) * m);
            up.setSample(1, static_cast<int>(s), up.getSample(1, static_cast<int>(s)) * m);
        }
        oversampling.processSamplesDown(audio);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

// Shift mode 0..2 and modulation source 0..6 with FM amount 1, feedback 0.5, shift 250 Hz.
void BM_ShifterNode(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVGraddoShifterNode*>(processor.getGraph()->getNode(64));
    node.nodeState.setProperty("ShiftMode", static_cast<int>(state.range(0)), nullptr);
    node.nodeState.setProperty("FMSource", static_cast<int>(state.range(1)), nullptr);
    setPlain(node, QXVGraddoShifterNode::frequency, 250.0f);
    setPlain(node, QXVGraddoShifterNode::fmAmount, 1.0f);
    setPlain(node, QXVGraddoShifterNode::feedback, 0.5f);
    setPlain(node, QXVGraddoShifterNode::delayTime, 0.1f);
    node.prepareToPlay(sampleRate, blockSize);
    const double n = timeNode(node, state);
    report(state, n, ringReferenceNs(state.iterations()));
    node.releaseResources();
}
BENCHMARK(BM_ShifterNode)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5, 6}})
    ->ArgNames({"mode", "source"})
    ->Unit(benchmark::kMicrosecond);
