// The constructed engine (175 modules, 1,533 parameters, 66,035 routings):
// its first prepare, a property change on the synth node's state, a slot
// switch of an effect slot with its rebuild, and one 512-sample block of the
// idle engine (and with one note held on the synth's stand-in) at 48 kHz
// against a plain reference in the same run. Runs on the message thread.

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// The memory the engine's parameter handlers take for their routings and
// name tables (a table shared by the nodes of one type counts once).
void BM_EngineRoutingMemory(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = 0;
        for (auto* node : processor.getGraph()->getAllNodes())
            bytes += node->parameterHandler->getRoutingMemoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["routing_mib"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EngineRoutingMemory)->Unit(benchmark::kMicrosecond)->Iterations(1);

// The first prepare of a fresh processor, where the nodes' handlers bind their routings.
void BM_EngineFirstPrepare(benchmark::State& state)
{
    Clock::duration total{};
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<TessalyAudioProcessor>();
        state.ResumeTiming();
        const auto start = Clock::now();
        processor->prepareToPlay(sampleRate, blockSize);
        total += Clock::now() - start;
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["prepare_ms"] = nanosecondsPer(total, state.iterations()) / 1.0e6;
}
BENCHMARK(BM_EngineFirstPrepare)->Unit(benchmark::kMillisecond)->Iterations(5);

// One change of a routing setting on the synth node's state after prepare:
// the tree's listeners, the handler's dispatch by name among them.
void BM_EngineSynthStatePropertyChange(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto tree = processor.getGraph()->getNode(52)->nodeState;
    const juce::Identifier property("GranularLevelModAmount12");
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.5f ? 0.1f : value + 0.01f;
        tree.setProperty(property, value, nullptr);
    }
    state.counters["listeners_properties"] = tree.getNumProperties();
    processor.releaseResources();
}
BENCHMARK(BM_EngineSynthStatePropertyChange)->Unit(benchmark::kMicrosecond);

// An effect slot switching its selected member (empty <-> chorus) on a
// prepared engine: the group's rewiring, bypass switches and one rebuild.
void BM_EngineEffectSlotSwitch(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto* slot = processor.getGraph()->getProcessorGroup(9);
    slot->setBypassed(false);
    int position = 0;
    for (auto _ : state)
    {
        position = 1 - position;
        slot->setActiveSlot(position);
    }
    processor.releaseResources();
}
BENCHMARK(BM_EngineEffectSlotSwitch)->Unit(benchmark::kMicrosecond);

// One 512-sample block of the constructed engine in its default state (arg 0)
// and with one note held on the synth's stand-in, which then sounds (arg 1),
// against a reference that restores the input and scales both channels.
void BM_EngineBlock512(benchmark::State& state)
{
    const bool noteHeld = state.range(0) != 0;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
    synth->setTestSignal(QXVTessalyNode::TestSignal::sineWhileNoteOn, 0.25f, 440.0f);

    juce::AudioBuffer<float> input(2, blockSize), buffer(2, blockSize);
    input.clear();
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    const auto restore = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, input, ch, 0, blockSize);
        midi.clear();
    };

    // Every node prepared and past its first blocks; the note, when asked for, on.
    for (int b = 0; b < 20; ++b)
    {
        restore();
        if (b == 0 && noteHeld)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        processor.processBlock(buffer, midi);
    }

    const auto start = Clock::now();
    for (auto _ : state)
    {
        restore();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const auto processed = Clock::now() - start;

    const auto iterations = state.iterations();

    // The graph alone, as the processor runs it (one 512-sample call, which
    // the graph renders in sub-blocks of its prepared size).
    auto& graph = *processor.getGraph();
    const auto graphStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        restore();
        const QXVRealtimeScope audio;
        graph.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const auto graphOnly = Clock::now() - graphStart;

    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        restore();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(ch), 0.5f, blockSize);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const auto reference = Clock::now() - referenceStart;

    const double processNs = nanosecondsPer(processed, iterations);
    const double referenceNs = nanosecondsPer(reference, iterations);
    state.counters["block_us"] = processNs / 1000.0;
    state.counters["graph_us"] = nanosecondsPer(graphOnly, iterations) / 1000.0;
    state.counters["graph_block"] = graph.getPrepareSettings().blockSize;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = processNs / referenceNs;
    state.counters["cpu_ms_per_s"] = processNs * (sampleRate / blockSize) / 1.0e6;
    state.counters["held_notes"] = synth->getNumHeldNotes();
    processor.releaseResources();
}
BENCHMARK(BM_EngineBlock512)->ArgName("note")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
