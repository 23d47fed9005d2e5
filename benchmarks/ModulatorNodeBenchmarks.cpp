// The macro, MIDI modulator and morphing LFO nodes at 48 kHz: each MIDI
// modulator's and the LFO's per-voice callback once per control period (8
// and 64 samples), beside juce::SmoothedValue and juce::dsp::Oscillator doing
// the plain work of the same period; and the LFO beside juce::dsp::Oscillator
// for the frequency at the sync rates and the phase after a relocation
// (counters). The block of 40 voices with every modulator routed to the synth
// is the modulator frame's benchmark.

#include "BenchmarkTiming.h"
#include "core/QXVRealtime.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// A modulator node of its own with its rows (global indexes), 41 voices, prepared.
template <typename Node> struct NodeBench
{
    explicit NodeBench(int module, std::vector<int> rows = {}) : node(module, &processor)
    {
        for (size_t r = 0; r < rows.size(); ++r)
        {
            parameters.push_back(
                std::make_unique<QXVParameter>(&processor, rows[r], getParameterDefinition(rows[r])));
            node.parameterHandler->registerParameter(static_cast<int>(r), parameters.back().get(), cache);
        }
        node.voicedModsHandler->setVoiceCount(QXVNodeHandler_VoicedMods::maxVoices);
        node.prepareToPlay(sampleRate, blockSize);
        audio.setSize(std::max(1, node.getTotalNumInputChannels()), blockSize);
        node.processBlock(audio, midi);
        auto& mods = *node.voicedModsHandler;
        mods.activeVoices.set(0);
        mods.voiceOrder.moveToEnd(0);
        note = juce::MPENote(2, 64, juce::MPEValue::from7BitInt(90), juce::MPEValue::centreValue(),
                             juce::MPEValue::from7BitInt(40), juce::MPEValue::from7BitInt(70));
        QXVVoiceNoteOnState start;
        start.mpeKeyModsActive = true;
        mods.onNoteStarted(0, note, start);
    }

    tessaly::test::FakeProcessorInterface processor;
    QXVModulationIdCache cache;
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    Node node;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    juce::MPENote note;
};

// ns per control period of n samples: a linear juce::SmoothedValue skipped by n.
double smoothedValueNs(benchmark::IterationCount iterations, int n)
{
    juce::SmoothedValue<float> value;
    value.reset(sampleRate, 0.0125);
    float sum = 0.0f;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        if (!value.isSmoothing())
            value.setTargetValue(value.getTargetValue() > 0.5f ? 0.1f : 0.9f);
        sum += value.skip(n);
        benchmark::DoNotOptimize(sum);
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

// ns per control period of n samples: a juce::dsp::Oscillator (sine) stepped n samples.
double oscillatorNs(benchmark::IterationCount iterations, int n)
{
    juce::dsp::Oscillator<float> oscillator([](float x) { return std::sin(x); });
    oscillator.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});
    oscillator.setFrequency(2.0f, true);
    float sum = 0.0f;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        for (int s = 0; s < n; ++s)
            sum += oscillator.processSample(0.0f);
        benchmark::DoNotOptimize(sum);
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

template <typename Node> void runMidiCallback(benchmark::State& state, int module)
{
    const int period = static_cast<int>(state.range(0));
    NodeBench<Node> bench(module);
    auto& mods = *bench.node.voicedModsHandler;
    QXVNoteLevelModulationInfo info;
    info.numSamples = period;
    info.note = bench.note;
    int calls = 0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        // A moving input: the bend, timbre and pressure step every call.
        ++calls;
        info.note.totalPitchbendInSemitones = (calls % 97) * 0.02;
        info.note.timbre = juce::MPEValue::from7BitInt(calls % 128);
        info.note.pressure = juce::MPEValue::from7BitInt((calls * 7) % 128);
        mods.onAdvanceVoice(0, info);
        benchmark::DoNotOptimize(mods.voiceValues[0]);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = smoothedValueNs(state.iterations(), period);
    state.counters["ns_per_call"] = ns;
    state.counters["juce_smoothed_value_ns"] = reference;
    state.counters["ratio"] = ns / reference;
}

void BM_KeyTrackPerPeriod(benchmark::State& s)
{
    runMidiCallback<QXVMidiModKeyTrackNode>(s, 44);
}
void BM_StrikePerPeriod(benchmark::State& s)
{
    runMidiCallback<QXVMidiModStrikeVelocityNode>(s, 45);
}
void BM_GlidePerPeriod(benchmark::State& s)
{
    runMidiCallback<QXVMidiModGlidePitchNode>(s, 46);
}
void BM_SlidePerPeriod(benchmark::State& s)
{
    runMidiCallback<QXVMidiModSlideModWheelNode>(s, 47);
}
void BM_PressurePerPeriod(benchmark::State& s)
{
    runMidiCallback<QXVMidiModPressureAfterTouchNode>(s, 48);
}
void BM_LiftPerPeriod(benchmark::State& s)
{
    runMidiCallback<QXVMidiModLiftNoteOffNode>(s, 49);
}
BENCHMARK(BM_KeyTrackPerPeriod)->Arg(8)->Arg(64)->ArgName("period");
BENCHMARK(BM_StrikePerPeriod)->Arg(8)->Arg(64)->ArgName("period");
BENCHMARK(BM_GlidePerPeriod)->Arg(8)->Arg(64)->ArgName("period");
BENCHMARK(BM_SlidePerPeriod)->Arg(8)->Arg(64)->ArgName("period");
BENCHMARK(BM_PressurePerPeriod)->Arg(8)->Arg(64)->ArgName("period");
BENCHMARK(BM_LiftPerPeriod)->Arg(8)->Arg(64)->ArgName("period");

// The LFO's callback (retriggered, morphing shape with randomize) once per period.
void BM_MorphingLfoPerPeriod(benchmark::State& state)
{
    const int period = static_cast<int>(state.range(0));
    NodeBench<QXVSynthMorphingLFONode> bench(9, {22, 23, 24, 25});
    bench.parameters[QXVSynthMorphingLFONode::shapeRow]->selectRange(0);
    bench.parameters[QXVSynthMorphingLFONode::shapeRow]->setPlainValue(0.45f);
    bench.parameters[QXVSynthMorphingLFONode::randomizeRow]->setPlainValue(0.3f);
    bench.node.processBlock(bench.audio, bench.midi);
    auto& mods = *bench.node.voicedModsHandler;
    QXVNoteLevelModulationInfo info;
    info.numSamples = period;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        mods.onAdvanceVoice(0, info);
        benchmark::DoNotOptimize(mods.voiceValues[0]);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = oscillatorNs(state.iterations(), period);
    state.counters["ns_per_call"] = ns;
    state.counters["juce_oscillator_period_ns"] = reference;
    state.counters["ratio"] = ns / reference;
}
BENCHMARK(BM_MorphingLfoPerPeriod)->Arg(8)->Arg(64)->ArgName("period");

// Rising crossings of 0.5 (our LFO, 0..1) or 0 (the oscillator, -1..1) over
// `seconds`, one sample at a time: the measured frequency.
template <typename Next> double crossingHz(Next&& next, double threshold, double seconds)
{
    const int samples = static_cast<int>(seconds * sampleRate);
    double last = next();
    int first = -1, lastCrossing = -1, count = 0;
    for (int s = 1; s < samples; ++s)
    {
        const double x = next();
        if (last < threshold && x >= threshold)
        {
            if (first < 0)
                first = s;
            else
                ++count;
            lastCrossing = s;
        }
        last = x;
    }
    return count > 0 ? count / ((lastCrossing - first) / sampleRate) : 0.0;
}

struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setTimeInSamples(time);
        return info;
    }
    juce::int64 time = 0;
};

// Frequency error at the three sync lists' one-bar rates (120 BPM) of our LFO
// node and of juce::dsp::Oscillator set to the same frequency; and the phase
// error after a relocation to sample 1,234,567 of both (the oscillator run
// there sample by sample).
void BM_LfoBesideJuceOscillator(benchmark::State& state)
{
    const struct
    {
        const char* name;
        int range;
        float index;
        double hz;
    } rates[] = {{"whole_1_bar", 2, 8.0f, 0.5},
                 {"triplet_1_bar", 3, 0.0f, 0.75},
                 {"dotted_1_bar", 4, 0.0f, 1.0 / 3.0}};
    for (const auto& r : rates)
    {
        NodeBench<QXVSynthMorphingLFONode> bench(9, {22, 23, 24, 25});
        bench.parameters[QXVSynthMorphingLFONode::rateRow]->selectRange(r.range);
        bench.parameters[QXVSynthMorphingLFONode::rateRow]->setPlainValue(r.index);
        bench.parameters[QXVSynthMorphingLFONode::shapeRow]->selectRange(1);
        bench.parameters[QXVSynthMorphingLFONode::shapeRow]->setPlainValue(0.0f);
        bench.node.processBlock(bench.audio, bench.midi);
        auto& lfo = bench.node.globalLfo;
        const double ours = crossingHz([&] { return lfo.advance(1.0); }, 0.5, 30.0);
        juce::dsp::Oscillator<float> oscillator([](float x) { return std::sin(x); });
        oscillator.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});
        oscillator.setFrequency(static_cast<float>(r.hz), true);
        const double theirs = crossingHz([&] { return oscillator.processSample(0.0f); }, 0.0, 30.0);
        state.counters[std::string("ours_rel_error_") + r.name] = std::abs(ours - r.hz) / r.hz;
        state.counters[std::string("juce_rel_error_") + r.name] = std::abs(theirs - r.hz) / r.hz;
    }

    // Relocation in free running at 1.5 Hz.
    FixedPlayHead playHead;
    playHead.time = 1234567;
    NodeBench<QXVSynthMorphingLFONode> bench(9, {22, 23, 24, 25});
    bench.node.setPlayHead(&playHead);
    bench.node.nodeState.setProperty("TriggerMode", 0, nullptr);
    bench.parameters[QXVSynthMorphingLFONode::rateRow]->selectRange(0);
    bench.parameters[QXVSynthMorphingLFONode::rateRow]->setPlainValue(1.5f);
    bench.node.processBlock(bench.audio, bench.midi);
    bench.node.onReset(true);
    // The rate as the Hz range holds 1.5 Hz, for both.
    const double hz = bench.node.getRateHz();
    const double exact = std::fmod(1234567.0 * hz / sampleRate, 1.0);
    state.counters["ours_relocated_phase_error"] = std::abs(bench.node.globalLfo.phase - exact);
    juce::dsp::Oscillator<float> oscillator([](float x) { return std::sin(x); });
    oscillator.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});
    oscillator.setFrequency(static_cast<float>(hz), true);
    float last = 0.0f;
    for (int s = 0; s <= 1234567; ++s)
        last = oscillator.processSample(0.0f);
    // The oscillator starts at -pi: its output at sample n is sin(2 pi f n / sr - pi).
    const double expected =
        std::sin(2.0 * juce::MathConstants<double>::pi * exact - juce::MathConstants<double>::pi);
    state.counters["juce_relocated_output_error"] = std::abs(last - expected);

    float sum = 0.0f;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        sum += bench.node.globalLfo.advance(1.0);
        benchmark::DoNotOptimize(sum);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = oscillatorNs(state.iterations(), 1);
    state.counters["ours_ns_per_sample"] = ns;
    state.counters["juce_ns_per_sample"] = reference;
    state.counters["ratio"] = ns / reference;
}
BENCHMARK(BM_LfoBesideJuceOscillator);
} // namespace
