// The parameter handler, the graph and node states and the effect rack on the
// engine-shaped graph of test nodes: the registration pass over the 1,533
// parameters (cold, and with the names already pooled), the block refresh of
// the synth-sized node against a plain reference, the reset and load of an
// 18,000-property node state, a save and load of the 200-routing graph with
// its rebuild, and a full-rack sub-preset load. Runs on the message thread.

#include "../tests/graph/GraphServices.h"
#include "core/QXVRealtime.h"
#include "support/MessageLoop.h"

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
    size_t routingBytes = 0, recordBytes = 0, routings = 0;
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
        routingBytes = recordBytes = routings = 0;
        for (auto* node : services->graph->getAllNodes())
        {
            routingBytes += node->parameterHandler->getRoutingMemoryBytes();
            for (const auto& row : node->parameterHandler->routings)
                routings += row.size();
        }
        recordBytes =
            routings * (sizeof(QXVModulationRouting) + sizeof(std::unique_ptr<QXVModulationRouting>));
        services.reset();
        state.ResumeTiming();
    }
    // All the handlers' routing storage, and the part the 47-entry records take.
    state.counters["routing_bytes"] = static_cast<double>(routingBytes);
    state.counters["record_bytes"] = static_cast<double>(recordBytes);
    state.counters["routings"] = static_cast<double>(routings);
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
// A full-rack sub-preset of nine slots, each with an effect and its settings,
// on the prepared graph: the rewiring of every slot and the chain, nine node
// loads and the one rebuild.
void BM_LoadFullRackSubPreset(benchmark::State& state)
{
    GraphServices services;
    services.buildEngine(200);
    auto& graph = *services.graph;
    graph.buildEngineProcessorGroups();
    graph.prepareToPlay(48000.0, 256);
    juce::ValueTree presets[2];
    for (int variant = 0; variant < 2; ++variant)
    {
        juce::ValueTree rack("Full_Bank_SubPreset");
        juce::ValueTree settings("Bank_Settings");
        settings.setProperty("FullRackSubPresetName", "Rack", nullptr);
        settings.setProperty("GloballyBypassed", false, nullptr);
        settings.setProperty("Routing",
                             variant == 0 ? "[9, 10, 11, 12, 13, 14, 15, 16, 17]"
                                          : "[17, 16, 15, 14, 13, 12, 11, 10, 9]",
                             nullptr);
        rack.appendChild(settings, nullptr);
        for (int position = 0; position < 9; ++position)
        {
            const int active = 1 + (position + variant) % 10;
            juce::ValueTree slot("Processor_Group_" + juce::String(position));
            juce::ValueTree groupSettings("Processor_Group_Settings");
            groupSettings.setProperty("Bypassed", false, nullptr);
            groupSettings.setProperty("ActiveSlot", active, nullptr);
            slot.appendChild(groupSettings, nullptr);
            const int module = 54 + 13 * position + 1 + active;
            juce::ValueTree node("Node_Settings");
            node.copyPropertiesAndChildrenFrom(services.presets.actions->createSubPresetTree(module, "Rack"),
                                               nullptr);
            slot.appendChild(node, nullptr);
            rack.appendChild(slot, nullptr);
        }
        presets[variant] = rack;
    }
    auto& bank = *graph.getProcessorGroupBank(0);
    int i = 0;
    for (auto _ : state)
    {
        bank.loadFullRackSubPreset(presets[++i % 2]);
        state.PauseTiming();
        tessaly::test::runMessageLoopFor(0); // the bus deliveries
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFullRackSubPreset)->Unit(benchmark::kMillisecond);
} // namespace
