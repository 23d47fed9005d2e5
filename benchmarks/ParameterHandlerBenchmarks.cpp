// The parameter handler and the graph and node states on the engine-shaped
// graph of test nodes: the registration pass over the 1,533 parameters (cold,
// and with the names already pooled), the block refresh of the synth-sized
// node against a plain reference, the reset and load of an 18,000-property
// node state, and a save and load of the 200-routing graph with its rebuild.
// Runs on the message thread.

#include "../tests/graph/GraphServices.h"
#include "core/QXVRealtime.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using tessaly::test::GraphServices;
using tessaly::test::TestNode;

// The registration pass. Cold: nothing else holds the 66,035 routings' names,
// and the string pool has dropped them; pooled: another engine holds them.
void BM_RegistrationPass(benchmark::State& state)
{
    const bool pooled = state.range(0) != 0;
    std::unique_ptr<GraphServices> holder;
    if (pooled)
    {
        holder = std::make_unique<GraphServices>();
        holder->buildEngine(0);
    }
    size_t routingBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto services = std::make_unique<GraphServices>();
        tessaly::test::buildEngineShapedGraph(*services->graph, 0, services.get());
        if (!pooled)
            juce::StringPool::getGlobalPool().garbageCollect();
        state.ResumeTiming();
        services->registerParameters();
        state.PauseTiming();
        routingBytes = 0;
        for (auto* node : services->graph->getAllNodes())
            routingBytes += node->parameterHandler->getRoutingMemoryBytes();
        services.reset();
        state.ResumeTiming();
    }
    state.counters["routing_bytes"] = static_cast<double>(routingBytes);
}
BENCHMARK(BM_RegistrationPass)->ArgName("pooled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Node 52 (125 rows) with 20 modulated rows, its inputs read through a channel
// table as inside the graph; 512 samples per block.
struct SynthSizedNode
{
    SynthSizedNode()
    {
        services.buildEngine(0);
        node = tessaly::test::testNode(*services.graph, 52);
        node->computeParameterValues = true;
        node->setRateAndBufferSizeDetails(48000.0, 512);
        node->parameterHandler->prepare();
        int made = 0;
        for (int row = 0; row < node->parameterHandler->getNumRows() && made < 20; ++row)
        {
            auto* p = node->parameterHandler->parameters[static_cast<size_t>(row)];
            if (p == nullptr || !p->isModulatable())
                continue;
            const int k = (made * 7) % 47;
            services.modulation.addModulation(p->getGlobalIndex(), k, false);
            services.modulation.setModBiPolar(p->getGlobalIndex(), k, made % 2 == 0);
            services.modulation.setModRemapSkew(p->getGlobalIndex(), k, 0.1f * static_cast<float>(made % 5));
            ++made;
        }
        channel.assign(512, 0.3f);
        table.assign(static_cast<size_t>(node->getTotalNumInputChannels()), channel.data());
        buffer.setDataToReferTo(table.data(), 2, 512);
    }

    GraphServices services;
    TestNode* node = nullptr;
    std::vector<float> channel;
    std::vector<float*> table;
    juce::AudioBuffer<float> buffer;
};

void BM_RefreshBlock125Rows20Modulated(benchmark::State& state)
{
    SynthSizedNode s;
    s.node->setChannelTable(s.table.data(), static_cast<int>(s.table.size()));
    const QXVRealtimeScope audio;
    for (auto _ : state)
    {
        s.node->refreshParameterValuesForBlock(s.buffer);
        benchmark::DoNotOptimize(s.node->parameterValues.data());
    }
    s.node->setChannelTable(nullptr, 0);
}
BENCHMARK(BM_RefreshBlock125Rows20Modulated)->Unit(benchmark::kMicrosecond);

// The plain reference: the same arithmetic on plain arrays (125 clamped sums,
// 20 of them over 47 linear contributions).
void BM_RefreshBlockReference(benchmark::State& state)
{
    std::vector<float> base(125, 0.4f), amounts(20 * 47, 0.01f), inputs(20 * 47, 0.3f), out(125);
    for (auto _ : state)
    {
        for (size_t row = 0; row < 125; ++row)
        {
            float sum = 0.0f;
            if (row < 20)
                for (size_t k = 0; k < 47; ++k)
                    sum += inputs[row * 47 + k] * amounts[row * 47 + k];
            out[row] = juce::jlimit(0.0f, 1.0f, base[row] + sum);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RefreshBlockReference)->Unit(benchmark::kMicrosecond);

// An 18,000-property state of node 52: routing settings with values that
// differ between the two trees, so that every property changes.
juce::ValueTree bigState(GraphServices& services, float value)
{
    auto& node = *services.graph->getNode(52);
    juce::ValueTree tree(node.nodeState.getType());
    int written = 0;
    for (auto* p : node.parameterHandler->parameters)
    {
        if (p == nullptr || !p->isModulatable())
            continue;
        for (int k = 0; k < 47 && written < 18000; ++k)
            for (int kind = 0; kind < 5 && written < 18000; ++kind, ++written)
                tree.setProperty(p->getModulationPropertyId(kind, k),
                                 kind == 1 || kind == 2 ? juce::var(k % 2 == 0) : juce::var(value), nullptr);
    }
    return tree;
}

void BM_LoadState18000Properties(benchmark::State& state)
{
    GraphServices services;
    services.buildEngine(0);
    const juce::ValueTree trees[] = {bigState(services, 0.25f), bigState(services, 0.5f)};
    auto& node = *services.graph->getNode(52);
    int i = 0;
    for (auto _ : state)
        node.loadState(trees[++i % 2].createCopy(), false);
}
BENCHMARK(BM_LoadState18000Properties)->Unit(benchmark::kMillisecond);

void BM_ResetState18000Properties(benchmark::State& state)
{
    GraphServices services;
    services.buildEngine(0);
    const auto tree = bigState(services, 0.25f);
    auto& node = *services.graph->getNode(52);
    for (auto _ : state)
    {
        state.PauseTiming();
        node.loadState(tree.createCopy(), true);
        state.ResumeTiming();
        node.resetState();
    }
}
BENCHMARK(BM_ResetState18000Properties)->Unit(benchmark::kMillisecond);

// getGraphState, then setGraphState of it on the prepared graph: every
// connection removed and made again by name, the bypass step and one rebuild.
void BM_GraphStateSaveAndLoad200Routings(benchmark::State& state)
{
    GraphServices services;
    services.buildEngine(200);
    services.graph->prepareToPlay(48000.0, 256);
    for (auto _ : state)
    {
        const auto tree = services.graph->getGraphState("Connections");
        services.graph->setGraphState(tree);
    }
    state.counters["connections"] = services.graph->getNumConnections();
}
BENCHMARK(BM_GraphStateSaveAndLoad200Routings)->Unit(benchmark::kMillisecond);
} // namespace
