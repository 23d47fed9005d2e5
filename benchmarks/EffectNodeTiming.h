#pragma once

// Timing an effect node of the constructed engine over the source block.

#include "BenchmarkBlocks.h"
#include "BenchmarkTiming.h"
#include "core/QXVRealtime.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVEngineNode.h"

#include <benchmark/benchmark.h>

namespace tessaly::bench
{
inline void setPlain(QXVEngineNode& node, int row, float value)
{
    auto* parameter = node.parameterHandler->parameters[static_cast<size_t>(row)];
    parameter->setPlainValue(value);
    parameter->jumpSmootherToValue();
}

// Nanoseconds per block of the node, after 50 blocks of warm-up.
template <typename Node> double timeNode(Node& node, benchmark::State& state)
{
    SourceBlock block;
    juce::MidiBuffer midi;
    for (int b = 0; b < 50; ++b)
    {
        block.refill();
        node.processBlock(block.work, midi);
    }
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audio;
        block.refill();
        node.processBlock(block.work, midi);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, state.iterations());
}
} // namespace tessaly::bench
