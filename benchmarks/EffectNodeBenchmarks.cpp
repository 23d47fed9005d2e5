// The effect nodes at 48 kHz in blocks of 512: the chorus node in both modes
// with 2, 8 and 24 voices beside the framework's chorus, with the node's
// resident memory; and the frame alone on a node whose effect leaves the
// signal alone, beside a plain gain, copy and mix. Each ratio is against its
// reference in the same run (the effect classes' refresh is with the node
// state benchmarks).

#include "BenchmarkBlocks.h"
#include "BenchmarkMemory.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVEffectNode.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "support/FakeProcessorInterface.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::SourceBlock;

// The framework's chorus over the same block: the plain reference.
double juceChorusNs(benchmark::IterationCount iterations)
{
    juce::dsp::Chorus<float> chorus;
    chorus.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    chorus.setRate(0.25f);
    chorus.setDepth(0.5f);
    chorus.setCentreDelay(7.0f);
    chorus.setFeedback(0.2f);
    chorus.setMix(0.5f);
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        juce::dsp::AudioBlock<float> audio(block.work);
        chorus.process(juce::dsp::ProcessContextReplacing<float>(audio));
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

// Chorus A with 2, 8 or 24 voices (options 0, 2, 5) in the voice-feedback
// (1) or shared-line (0) mode, feedback 0.3, mix 0.5.
void BM_ChorusNode(benchmark::State& state)
{
    const int option = static_cast<int>(state.range(0));
    const bool smooth = state.range(1) != 0;
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVTarvoChorusNode*>(processor.getGraph()->getNode(56));
    node.nodeState.setProperty("VoiceCountOption", option, nullptr);
    node.nodeState.setProperty("SmoothModeActive", smooth, nullptr);
    auto* feedback = node.parameterHandler->parameters[QXVTarvoChorusNode::feedback];
    feedback->setPlainValue(0.3f);
    feedback->jumpSmootherToValue();

    const double before = tessaly::bench::residentMiB();
    node.prepareToPlay(sampleRate, blockSize);
    SourceBlock block;
    juce::MidiBuffer midi;
    // A second of audio first: the lines' pages are touched as they are written.
    for (int b = 0; b < 100; ++b)
    {
        block.refill();
        node.processBlock(block.work, midi);
    }
    const double resident = tessaly::bench::residentMiB() - before;

    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audio;
        block.refill();
        node.processBlock(block.work, midi);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    const double nodeNs = nanosecondsPer(Clock::now() - start, state.iterations());
    const double referenceNs = juceChorusNs(state.iterations());
    state.counters["voices"] = node.getChorus()->getVoiceCount();
    state.counters["node_us"] = nodeNs / 1000.0;
    state.counters["juce_chorus_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = nodeNs / referenceNs;
    state.counters["realtime_share"] = nodeNs / (1.0e9 * blockSize / sampleRate);
    state.counters["resident_MiB"] = resident;
    node.releaseResources();
}
BENCHMARK(BM_ChorusNode)
    ->ArgsProduct({{0, 2, 5}, {1, 0}})
    ->ArgNames({"option", "smooth"})
    ->Unit(benchmark::kMicrosecond);

//==============================================================================
class SettingsProcessor : public tessaly::test::FakeProcessorInterface
{
public:
    QXVGlobalInfo* getGlobalInfo() override { return &settings; }
    QXVGlobalInfo settings{this};
};

// The frame with nothing in it: -3 dB in, +2 dB out, mix 0.5.
class FrameOnlyNode final : public QXVEffectNode
{
public:
    explicit FrameOnlyNode(QXVProcessorInterface* processor) : QXVEffectNode(56, 4, processor, {}) {}
    void refreshParameterValues() override { setValues(); }
    void refreshParameterValuesForBlock(const juce::AudioBuffer<float>&) override { setValues(); }

protected:
    void processEffect(float*, float*, int, bool) noexcept override {}

private:
    void setValues() noexcept
    {
        parameterValues[inputGainRow] = -3.0f;
        parameterValues[outputGainRow] = 2.0f;
        parameterValues[mixRow] = 0.5f;
    }
};

// What the frame does at its least: input gain, a dry copy, a blend, output gain.
double plainFrameNs(benchmark::IterationCount iterations)
{
    SourceBlock block;
    juce::AudioBuffer<float> dry(2, blockSize);
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        for (int c = 0; c < 2; ++c)
        {
            auto* data = block.work.getWritePointer(c);
            juce::FloatVectorOperations::multiply(data, 0.70794576f, blockSize);
            juce::FloatVectorOperations::copy(dry.getWritePointer(c), data, blockSize);
            juce::FloatVectorOperations::multiply(data, 0.75f, blockSize);
            juce::FloatVectorOperations::addWithMultiply(data, dry.getReadPointer(c), 0.75f, blockSize);
            juce::FloatVectorOperations::multiply(data, 1.2589254f, blockSize);
        }
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

void BM_EffectFrameAlone(benchmark::State& state)
{
    SettingsProcessor processor;
    FrameOnlyNode node(&processor);
    node.prepareToPlay(sampleRate, blockSize);
    SourceBlock block;
    juce::MidiBuffer midi;
    block.refill();
    node.processBlock(block.work, midi);

    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audio;
        block.refill();
        node.processBlock(block.work, midi);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    const double frameNs = nanosecondsPer(Clock::now() - start, state.iterations());
    const double referenceNs = plainFrameNs(state.iterations());
    state.counters["frame_ns"] = frameNs;
    state.counters["plain_ns"] = referenceNs;
    state.counters["ratio"] = frameNs / referenceNs;
}
BENCHMARK(BM_EffectFrameAlone)->Unit(benchmark::kNanosecond);

} // namespace
