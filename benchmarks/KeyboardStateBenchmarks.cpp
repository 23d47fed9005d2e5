// The keyboard-state node's block at 48 kHz and 512 samples, without MIDI and
// with a block of notes, pitch bends and mod-wheel moves, beside the
// framework's keyboard state processing the same MIDI (its lock included);
// and the parameter table's rows of the macros, envelopes, slot-1 modulators,
// keyboard and MIDI manipulator (indexes 0..30 and 175..182), per row, beside
// building a juce::AudioParameterFloat with the same ID, name and range.

#include "BenchmarkTiming.h"
#include "core/QXVRealtime.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVRootKeyboardStateNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// At these settings a block lasts 512 / 48000 s, about 10.67 ms, the time against which
// realtime_share is measured.
constexpr int blockSize = 512;
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// The MIDI of one busy block: eight notes on and off, four pitch bends and four mod-wheel moves.
void fillBusyBlock(juce::MidiBuffer& midi, int block)
{
    // Clearing keeps the storage the callers reserved, so a refill needn't allocate.
    midi.clear();
    for (int i = 0; i < 8; ++i)
    {
        // Eight neighbouring notes from 48 to 71, wrapping at the top: block 20 gives 68 to 71,
        // then 48 to 51.
        const int note = 48 + (block + i) % 24;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), i * 60);
        // Notes last 30 samples and the last one ends at 7 * 60 + 30 = 450, so none is held into
        // the next block.
        midi.addEvent(juce::MidiMessage::noteOff(1, note), i * 60 + 30);
    }
    for (int i = 0; i < 4; ++i)
    {
        // The modulo keeps the bend in MIDI's 14-bit range, 0 to 16383. Values shift with the
        // block number, so successive blocks bring new positions, and the last event falls at 3 *
        // 128 + 9 = 393, inside the block.
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 301 + i * 997) % 16384), i * 128 + 5);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, (block + i * 17) % 128), i * 128 + 9);
    }
}

double frameworkKeyboardStateNs(benchmark::IterationCount iterations, bool withMidi)
{
    juce::MidiKeyboardState state;
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    int block = 0;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        // Filling the buffer is timed here as it is in the node's loop; this shared cost draws the
        // ratio toward 1.
        if (withMidi)
            fillBusyBlock(midi, block++);
        else
            midi.clear();
        state.processNextMidiBuffer(midi, 0, blockSize, true);
        benchmark::DoNotOptimize(midi.data.begin());
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

// Argument: 0 without MIDI, 1 with the busy block.
void BM_KeyboardStateNodeBlock(benchmark::State& state)
{
    const bool withMidi = state.range(0) != 0;
    tessaly::test::FakeProcessorInterface processor;
    // The flag is declared before the parameters that get its address, and these before the node
    // they are registered with, so the objects pointed to outlive those that point to them.
    std::atomic<bool> pending{false};
    QXVParameter pitchbend(&processor, 175, getParameterDefinition(175));
    QXVParameter modWheel(&processor, 176, getParameterDefinition(176));
    pitchbend.attachChangeFlag(&pending);
    modWheel.attachChangeFlag(&pending);
    QXVModulationIdCache cache;
    auto node = std::make_unique<QXVRootKeyboardStateNode>(50, &processor);
    node->parameterHandler->registerParameter(0, &pitchbend, cache);
    node->parameterHandler->registerParameter(1, &modWheel, cache);
    node->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> audio(node->getTotalNumInputChannels(), blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    int block = 0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        // Ends with the iteration, so the counters and the reference run below are outside it. Its
        // own cost is part of the node's time and has no counterpart in the reference.
        const QXVRealtimeScope audioThread;
        if (withMidi)
            fillBusyBlock(midi, block++);
        else
            midi.clear();
        node->processBlock(audio, midi);
        benchmark::DoNotOptimize(midi.data.begin());
    }
    const double nodeNs = nanosecondsPer(Clock::now() - start, state.iterations());
    // Runs after the timed loop, with the same number of blocks and the same MIDI, since both
    // block counts start at 0.
    const double referenceNs = frameworkKeyboardStateNs(state.iterations(), withMidi);
    state.counters["node_us"] = nodeNs / 1000.0;
    state.counters["juce_keyboard_state_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = nodeNs / referenceNs;
    // The divisor is about 10,666,667 ns, so a node that needs 10,667 ns per block scores about
    // 0.001.
    state.counters["realtime_share"] = nodeNs / (1.0e9 * blockSize / sampleRate);
    node.reset();
}
BENCHMARK(BM_KeyboardStateNodeBlock)->Arg(0)->Arg(1)->ArgName("midi")->Unit(benchmark::kMicrosecond);

std::vector<int> modulatorRowIndexes()
{
    // Both ends of the two ranges are included: 31 rows and 8 rows, 39 in all.
    std::vector<int> indexes;
    for (int i = 0; i <= 30; ++i)
        indexes.push_back(i);
    for (int i = 175; i <= 182; ++i)
        indexes.push_back(i);
    return indexes;
}

double frameworkParameterNs(benchmark::IterationCount iterations, const std::vector<int>& indexes)
{
    // Fetched before the clock starts, so the reference times the parameters alone and not the
    // table lookup.
    std::vector<QXVParameterDefinition> definitions;
    for (int index : indexes)
        definitions.push_back(getParameterDefinition(index));
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        for (const auto& d : definitions)
        {
            const auto& m = d.mappings.getReference(d.defaultMappingIndex);
            juce::NormalisableRange<float> range(m.start, m.end, m.interval, m.skew);
            // Built and destroyed within the pass, as the definition is in the table's loop, so
            // both figures include the clean-up.
            juce::AudioParameterFloat parameter(juce::ParameterID(d.parameterID, 1), d.displayName, range,
                                                m.defaultValue);
            benchmark::DoNotOptimize(&parameter);
        }
    }
    return nanosecondsPer(Clock::now() - start, iterations) / static_cast<double>(definitions.size());
}

void BM_GetParameterDefinitionModulatorRows(benchmark::State& state)
{
    const auto indexes = modulatorRowIndexes();
    const auto start = Clock::now();
    for (auto _ : state)
        for (int index : indexes)
        {
            auto definition = getParameterDefinition(index);
            benchmark::DoNotOptimize(definition.mappings.size());
        }
    // Divided by passes and then by rows: a pass of 78 us over 39 rows is 2 us per row.
    const double perRowNs =
        nanosecondsPer(Clock::now() - start, state.iterations()) / static_cast<double>(indexes.size());
    const double referenceNs = frameworkParameterNs(state.iterations(), indexes);
    state.counters["rows"] = static_cast<double>(indexes.size());
    state.counters["per_row_us"] = perRowNs / 1000.0;
    state.counters["juce_parameter_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = perRowNs / referenceNs;
}
BENCHMARK(BM_GetParameterDefinitionModulatorRows)->Unit(benchmark::kMicrosecond);
} // namespace
