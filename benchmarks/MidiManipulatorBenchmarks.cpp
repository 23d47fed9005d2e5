// The MIDI manipulator node of the constructed engine at 48 kHz and 120 bpm,
// one 512-sample block: each engine alone and both chained either way
// (chords into the arpeggiator, the arpeggiator into chords) with 1, 4 and 16
// held keys, and the worst case (16 keys, "Stacked" voicing, Steps 8, Rate
// "1/128", strum 0). The keys are released and pressed again every 16th
// block, so chords are voiced and patterns built inside the timed loop. The
// reference beside each: copying the block's MIDI into another buffer event
// by event.
//
// Beside it, the framework's example arpeggiator (the "Arpeggiator" of its
// plug-in examples, reduced to its block processing below): its block time on
// the same input, and a step-timing comparison. Both play three keys held from
// absolute 612 in blocks of 1, 64, 512, 4096, 8192 and random lengths; the
// counters give the largest distance of a step from its place on an even grid
// from the first step, and the notes left sounding after the processor is
// bypassed mid-note and after the transport stops and the keys are released.

#include "BenchmarkTiming.h"
#include "EffectNodeTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "parameters/QXVValueConversions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int manipulatorModule = 51;

using tessaly::bench::Clock;
using tessaly::bench::reportRatio;
using tessaly::bench::setPlain;

enum Route
{
    chordsOnly,
    arpOnly,
    chordsIntoArp,
    arpIntoChords,
};

// The rate control's value for a step of `seconds` at 120 bpm, searched over its whole steps.
float rateFor(QXVMidiManipulatorNode& node, double seconds)
{
    const auto* rate = node.parameterHandler->parameters[0];
    const auto& range = rate->getActiveRange();
    for (int v = static_cast<int>(range.start); v <= static_cast<int>(range.end); ++v)
        if (std::abs(mappedValueToSeconds(v, range.converterName, 120.0) - seconds) < 1.0e-9)
            return static_cast<float>(v);
    return range.end;
}

QXVMidiManipulatorNode& manipulatorOf(TessalyAudioProcessor& processor)
{
    return *dynamic_cast<QXVMidiManipulatorNode*>(processor.getGraph()->getNode(manipulatorModule));
}

void configure(QXVMidiManipulatorNode& node, int route, bool worst)
{
    node.nodeState.setProperty("ChordActive", route != arpOnly, nullptr);
    node.nodeState.setProperty("ArpActive", route != chordsOnly, nullptr);
    node.nodeState.setProperty("RouteArpIntoChord", route == arpIntoChords, nullptr);
    if (!worst)
        return;
    setPlain(node, 0, rateFor(node, 60.0 / 120.0 / 32.0)); // "1/128"
    setPlain(node, 2, 8.0f);                               // Steps
    setPlain(node, 5, 0.0f);                               // Strum
    auto settings = QXVChordGenSettings::writeToValueTree(node.getChordGenerator());
    for (int i = 0; i < settings.getNumChildren(); ++i)
        settings.getChild(i).setProperty("VOICING_TYPE", 7, nullptr); // "Stacked"
    QXVChordGenSettings::fromValueTree(node.getChordGenerator(), settings);
}

// Block b's input: a controller every 64 samples; the keys pressed in block 0
// and, every 16th block, released on its first sample and pressed again on the next.
void fillInput(juce::MidiBuffer& midi, int block, int keys)
{
    midi.clear();
    for (int i = 0; i < blockSize; i += 64)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, i / 8), i);
    if (block % 16 != 0)
        return;
    for (int k = 0; k < keys; ++k)
    {
        const int note = 40 + 3 * k;
        if (block > 0)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 1);
    }
}

// The reference: the same input copied event by event, as each engine passes the block once.
Clock::duration referenceTime(benchmark::IterationCount iterations, int keys)
{
    juce::MidiBuffer midi, copy;
    midi.ensureSize(65536);
    copy.ensureSize(65536);
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        fillInput(midi, static_cast<int>(i), keys);
        copy.clear();
        for (const auto m : midi)
            copy.addEvent(m.data, m.numBytes, m.samplePosition);
        benchmark::DoNotOptimize(copy.data.getRawDataPointer());
    }
    return Clock::now() - start;
}

// The node's block, timed over the iterations after 64 blocks of warm-up.
Clock::duration nodeTime(benchmark::State& state, QXVMidiManipulatorNode& node, int keys)
{
    juce::AudioBuffer<float> audio(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(65536);
    int block = 0;
    for (; block < 64; ++block)
    {
        fillInput(midi, block, keys);
        node.processBlock(audio, midi);
    }
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        fillInput(midi, block++, keys);
        node.processBlock(audio, midi);
        benchmark::DoNotOptimize(midi.data.getRawDataPointer());
    }
    return Clock::now() - start;
}

void BM_MidiManipulatorNode(benchmark::State& state)
{
    const int route = static_cast<int>(state.range(0));
    const int keys = static_cast<int>(state.range(1));
    const bool worst = state.range(2) != 0;
    TessalyAudioProcessor processor;
    auto& node = manipulatorOf(processor);
    configure(node, route, worst);
    node.prepareToPlay(sampleRate, blockSize);
    const auto measured = nodeTime(state, node, keys);
    reportRatio(state, measured, referenceTime(state.iterations(), keys));
    node.releaseResources();
}
BENCHMARK(BM_MidiManipulatorNode)
    ->ArgsProduct({{chordsOnly, arpOnly, chordsIntoArp, arpIntoChords}, {1, 4, 16}, {0}})
    ->Args({chordsIntoArp, 16, 1})
    ->Args({arpIntoChords, 16, 1})
    ->ArgNames({"route", "keys", "worst"})
    ->Unit(benchmark::kMicrosecond);

//==============================================================================
// The framework's example arpeggiator: the held notes in a sorted set; when a
// step falls in the block, the previous step's note-off and the next note-on
// on channel 1 at the step's offset (at most one step per block, the offset
// limited to the block); the step length from its speed control (0.5 here);
// its time counter runs from the start of playback and wraps at the step
// length. The framework's default bypass passes the MIDI through.
struct FrameworkExampleArpeggiator
{
    void prepare(double rate)
    {
        sampleRate = static_cast<float>(rate);
        notes.clear();
        currentNote = 0;
        lastNoteValue = -1;
        time = 0;
    }

    int stepLength() const
    {
        return static_cast<int>(std::ceil(sampleRate * 0.25f * (0.1f + (1.0f - speed))));
    }

    void process(int numSamples, juce::MidiBuffer& midi)
    {
        const int noteDuration = stepLength();
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn())
                notes.add(message.getNoteNumber());
            else if (message.isNoteOff())
                notes.removeValue(message.getNoteNumber());
        }
        midi.clear();
        if (time + numSamples >= noteDuration)
        {
            const int offset = juce::jmax(0, juce::jmin(noteDuration - time, numSamples - 1));
            if (lastNoteValue > 0)
            {
                midi.addEvent(juce::MidiMessage::noteOff(1, lastNoteValue), offset);
                lastNoteValue = -1;
            }
            if (notes.size() > 0)
            {
                currentNote = (currentNote + 1) % notes.size();
                lastNoteValue = notes[currentNote];
                midi.addEvent(juce::MidiMessage::noteOn(1, lastNoteValue, static_cast<juce::uint8>(127)),
                              offset);
            }
        }
        time = (time + numSamples) % noteDuration;
    }

    float speed = 0.5f;
    float sampleRate = 48000.0f;
    juce::SortedSet<int> notes;
    int currentNote = 0;
    int lastNoteValue = -1;
    int time = 0;
};

// The node with the arpeggiator alone and the example, on the same input.
void BM_ArpeggioAgainstFrameworkExample(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    TessalyAudioProcessor processor;
    auto& node = manipulatorOf(processor);
    configure(node, arpOnly, false);
    node.prepareToPlay(sampleRate, blockSize);
    const auto measured = nodeTime(state, node, keys);

    FrameworkExampleArpeggiator example;
    example.prepare(sampleRate);
    juce::MidiBuffer midi;
    midi.ensureSize(65536);
    for (int block = 0; block < 64; ++block)
    {
        fillInput(midi, block, keys);
        example.process(blockSize, midi);
    }
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        fillInput(midi, 64 + static_cast<int>(i), keys);
        example.process(blockSize, midi);
        benchmark::DoNotOptimize(midi.data.getRawDataPointer());
    }
    reportRatio(state, measured, Clock::now() - start);
    node.releaseResources();
}
BENCHMARK(BM_ArpeggioAgainstFrameworkExample)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("keys")
    ->Unit(benchmark::kMicrosecond);

//==============================================================================
// Step timing. One run plays 60, 64 and 67 from absolute 612 for `steps`
// steps in blocks from `nextSize`, then either bypasses the processor in the
// middle of a step (the node is released and given its bypassed blocks, as
// the render sequence does; the example's MIDI passes through) or stops the
// transport and releases the keys, and plays 2 s more.
struct TimingResult
{
    std::vector<long> onsets; // note-on positions before the bypass or release
    int stuck = 0;            // notes left sounding downstream at the end
    int unmatchedOffs = 0;    // note-offs of notes that did not sound
};

template <typename Block, typename Bypassed, typename Stop>
TimingResult playSteps(long stepLength, int steps, const std::function<int()>& nextSize, bool bypass,
                       Block&& block, Bypassed&& bypassedBlock, Stop&& stopTransport)
{
    TimingResult result;
    std::map<int, int> sounding;
    juce::MidiBuffer midi;
    midi.ensureSize(65536);
    const long keyAt = 612;
    const long endAt = keyAt + stepLength * steps + stepLength / 4; // a quarter into a step
    const long finalAt = endAt + 2 * static_cast<long>(sampleRate);
    bool pressed = false, ended = false;
    for (long now = 0; now < finalAt;)
    {
        const int n = now == 0 ? 512 : nextSize();
        midi.clear();
        if (!pressed && keyAt < now + n)
        {
            for (int note : {60, 64, 67})
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)),
                              static_cast<int>(keyAt - now));
            pressed = true;
        }
        if (!ended && endAt < now + n)
        {
            ended = true;
            if (!bypass)
            {
                stopTransport();
                for (int note : {60, 64, 67})
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), static_cast<int>(endAt - now));
            }
        }
        const bool isBypassed = bypass && ended;
        if (isBypassed)
            bypassedBlock(n, midi);
        else
            block(n, midi);
        for (const auto m : midi)
        {
            const auto message = m.getMessage();
            if (message.isNoteOn())
            {
                ++sounding[message.getNoteNumber()];
                if (!ended)
                    result.onsets.push_back(now + m.samplePosition);
            }
            else if (message.isNoteOff())
            {
                auto& count = sounding[message.getNoteNumber()];
                if (count > 0)
                    --count;
                else
                    ++result.unmatchedOffs;
            }
        }
        now += n;
    }
    for (const auto& entry : sounding)
        result.stuck += entry.second;
    return result;
}

// The largest distance of a step from first + k * step, in samples.
long gridError(const std::vector<long>& onsets, long stepLength)
{
    long worst = 0;
    for (size_t k = 0; k < onsets.size(); ++k)
        worst = std::max(worst, std::abs(onsets[k] - (onsets.front() + static_cast<long>(k) * stepLength)));
    return worst;
}

void BM_StepTimingAgainstFrameworkExample(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0)); // 0: random lengths from 1 to 4096
    const bool bypass = state.range(1) != 0;
    const auto sizes = [size](std::mt19937& random)
    {
        return std::function<int()>([size, &random]
                                    { return size > 0 ? size : 1 + static_cast<int>(random() % 4096); });
    };
    const int maxBlock = size > 0 ? std::max(size, 512) : 4096;
    TimingResult node, example;
    long exampleStep = 0;
    for (auto _ : state)
    {
        TessalyAudioProcessor processor;
        auto& manipulator = manipulatorOf(processor);
        configure(manipulator, arpOnly, false);
        manipulator.prepareToPlay(sampleRate, maxBlock);
        juce::AudioBuffer<float> audio(2, maxBlock);
        std::mt19937 random(38);
        node = playSteps(
            12000, 50, sizes(random), bypass,
            [&](int n, juce::MidiBuffer& midi)
            {
                juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, n);
                manipulator.processBlock(view, midi);
            },
            [&, released = false](int n, juce::MidiBuffer& midi) mutable
            {
                if (!released)
                    manipulator.releaseResources();
                released = true;
                juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, n);
                midi.clear();
                manipulator.processBlockBypassed(view, midi);
            },
            [&] { manipulator.setTransportPlaying(0); });

        FrameworkExampleArpeggiator reference;
        reference.prepare(sampleRate);
        exampleStep = reference.stepLength();
        std::mt19937 sameRandom(38);
        example = playSteps(
            exampleStep, 50, sizes(sameRandom), bypass,
            [&](int n, juce::MidiBuffer& midi) { reference.process(n, midi); }, [](int, juce::MidiBuffer&) {},
            [] {});
    }
    state.counters["node_steps"] = static_cast<double>(node.onsets.size());
    state.counters["node_grid_error"] =
        static_cast<double>(node.onsets.empty() ? -1 : gridError(node.onsets, 12000));
    state.counters["node_first_step"] = node.onsets.empty() ? -1.0 : static_cast<double>(node.onsets.front());
    state.counters["node_stuck"] = node.stuck;
    state.counters["node_unmatched_offs"] = node.unmatchedOffs;
    state.counters["example_steps"] = static_cast<double>(example.onsets.size());
    state.counters["example_grid_error"] =
        static_cast<double>(example.onsets.empty() ? -1 : gridError(example.onsets, exampleStep));
    state.counters["example_first_step"] =
        example.onsets.empty() ? -1.0 : static_cast<double>(example.onsets.front());
    state.counters["example_stuck"] = example.stuck;
    state.counters["example_unmatched_offs"] = example.unmatchedOffs;
}
BENCHMARK(BM_StepTimingAgainstFrameworkExample)
    ->ArgsProduct({{1, 64, 512, 4096, 8192, 0}, {0, 1}})
    ->ArgNames({"block", "bypass"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace
