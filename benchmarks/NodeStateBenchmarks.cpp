// The node state binding and the built-in content manager on the constructed
// engine: the per-block refresh of the synth node's 125 rows with 0, 8 and 47
// active routings per modulatable row, of a reverb and a shifter, and of the
// eight effect classes with settings of their own with 0 and 4; the
// binding of every node's cached state with its range sync (a preset load's
// share); and the embedding of a 4 MiB wavetable and a 50 MiB sample into a
// written state, with its XML text. Each against a plain reference in the
// same run.

#include "BenchmarkFolders.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// The node's inputs as the graph hands them over: every channel one block of a constant.
struct ChannelTable
{
    explicit ChannelTable(QXVProcessorNodeBase& node)
    {
        channel.assign(blockSize, 0.3f);
        pointers.assign(static_cast<size_t>(juce::jmax(2, node.getTotalNumInputChannels())), channel.data());
        buffer.setDataToReferTo(pointers.data(), 2, blockSize);
    }
    std::vector<float> channel;
    std::vector<float*> pointers;
    juce::AudioBuffer<float> buffer;
};

// The plain work of a refresh: per row one value and, per active routing, one
// multiply-add of an input by an amount, into the row's element.
double referenceRefreshNs(int rows, int routingsPerRow, benchmark::IterationCount iterations)
{
    std::vector<float> values(static_cast<size_t>(rows)), amounts(static_cast<size_t>(rows * 47), 0.25f),
        inputs(static_cast<size_t>(rows * 47), 0.3f);
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        for (int r = 0; r < rows; ++r)
        {
            float v = 0.5f;
            for (int k = 0; k < routingsPerRow; ++k)
                v += amounts[static_cast<size_t>(r * 47 + k)] * inputs[static_cast<size_t>(r * 47 + k)];
            values[static_cast<size_t>(r)] = v;
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

void refreshCounters(benchmark::State& state, QXVProcessorNodeBase& node, int routingsPerRow)
{
    ChannelTable inputs(node);
    node.setChannelTable(inputs.pointers.data(), static_cast<int>(inputs.pointers.size()));
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audio;
        node.refreshParameterValuesForBlock(inputs.buffer);
        benchmark::ClobberMemory();
    }
    const double refreshNs = nanosecondsPer(Clock::now() - start, state.iterations());
    node.setChannelTable(nullptr, 0);
    const int rows = node.parameterHandler->getNumRows();
    const double referenceNs = referenceRefreshNs(rows, routingsPerRow, state.iterations());
    state.counters["refresh_ns"] = refreshNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = refreshNs / referenceNs;
    state.counters["ns_per_row"] = refreshNs / rows;
}

// Routes the first n sources into every modulatable row of a module; returns those rows.
int routeFirstSources(QXVAudioGraphManager& graph, int module, int routings)
{
    auto* node = graph.getNode(module);
    graph.setRebuildEnabled(false);
    int modulated = 0;
    for (auto* p : node->parameterHandler->parameters)
    {
        if (p == nullptr || !p->isModulatable())
            continue;
        ++modulated;
        for (int k = 0; k < routings; ++k)
        {
            graph.addConnection(k + 3, 0, module, p->getModInputChannel() + k, false);
            node->nodeState.setProperty(p->getModulationPropertyId(0, k), 0.25f, nullptr);
        }
    }
    graph.setRebuildEnabled(true);
    node->parameterHandler->prepare();
    return modulated;
}

// Node 52 with the first n sources routed into every modulatable row.
void BM_SynthRefreshForBlock(benchmark::State& state)
{
    const int routings = static_cast<int>(state.range(0));
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto& graph = *processor.getGraph();
    const int modulated = routeFirstSources(graph, 52, routings);
    refreshCounters(state, *graph.getNode(52), routings);
    state.counters["modulatable_rows"] = modulated;
    processor.releaseResources();
}
BENCHMARK(BM_SynthRefreshForBlock)
    ->ArgName("routings")
    ->Arg(0)
    ->Arg(8)
    ->Arg(47)
    ->Unit(benchmark::kMicrosecond);

// The reverb (17 rows) and the shifter (19 rows) of slot A.
void BM_EffectRefreshForBlock(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto* node = processor.getGraph()->getNode(static_cast<int>(state.range(0)));
    refreshCounters(state, *node, 0);
    processor.releaseResources();
}
BENCHMARK(BM_EffectRefreshForBlock)->ArgName("module")->Arg(62)->Arg(64)->Unit(benchmark::kNanosecond);

// Slot A's delay, chorus, compressor, filter, EQ, distortion, flanger and
// phaser with the first n sources routed into every modulatable row.
void BM_EffectClassRefreshForBlock(benchmark::State& state)
{
    const int module = static_cast<int>(state.range(0));
    const int routings = static_cast<int>(state.range(1));
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    auto& graph = *processor.getGraph();
    const int modulated = routeFirstSources(graph, module, routings);
    refreshCounters(state, *graph.getNode(module), routings);
    state.counters["rows"] = graph.getNode(module)->parameterHandler->getNumRows();
    state.counters["modulatable_rows"] = modulated;
    processor.releaseResources();
}
BENCHMARK(BM_EffectClassRefreshForBlock)
    ->ArgsProduct({{57, 56, 63, 58, 59, 60, 65, 61}, {0, 4}})
    ->ArgNames({"module", "routings"})
    ->Unit(benchmark::kNanosecond);

// What a preset load does to every node whose state the preset lacks: the
// cached state bound anew, then the ranges synced from the state; against
// setting the same number of properties on a tree nobody listens to.
void BM_BindAndSyncAllNodes(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    const auto nodes = processor.getGraph()->getAllNodes();
    int keys = 0;
    for (auto* node : nodes)
        if (auto* engineNode = dynamic_cast<QXVEngineNode*>(node))
            keys += engineNode->getCachedState().size();

    const auto start = Clock::now();
    for (auto _ : state)
        for (auto* node : nodes)
        {
            node->bindCachedState();
            node->_syncParameterRangesFromState();
        }
    const double bindNs = nanosecondsPer(Clock::now() - start, state.iterations());

    juce::ValueTree plain("Plain");
    std::vector<juce::Identifier> names;
    for (int k = 0; k < 64; ++k)
        names.emplace_back("K" + juce::String(k));
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        for (int k = 0; k < keys; ++k)
            plain.setProperty(names[static_cast<size_t>(k % 64)], i % 2 == 0 ? k : -k, nullptr);
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());

    state.counters["bind_us"] = bindNs / 1000.0;
    state.counters["keys"] = keys;
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["reference_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = bindNs / referenceNs;
    processor.releaseResources();
}
BENCHMARK(BM_BindAndSyncAllNodes)->Unit(benchmark::kMicrosecond);

using tessaly::bench::ScopedBenchmarkFolders;

// bundleContent with a user wavetable of 4 MiB (arg 4) or a user sample of
// 50 MiB (arg 50), and the written state as XML text: what the thread that
// writes the host's state waits for. Reference: one copy of the bytes.
void BM_BundleContent(benchmark::State& state)
{
    const auto mebibytes = static_cast<size_t>(state.range(0));
    const bool isSample = mebibytes > 4;
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;

    juce::MemoryBlock bytes(mebibytes * 1024 * 1024);
    juce::Random random(52);
    auto* data = static_cast<juce::uint32*>(bytes.getData());
    for (size_t i = 0; i < bytes.getSize() / 4; ++i)
        data[i] = static_cast<juce::uint32>(random.nextInt());
    const auto file = juce::File(std::getenv("TESSALY_SUPPORT_DIR"))
                          .getChildFile("WaveSlicer_Wavetables")
                          .getChildFile(isSample ? "big.rz_wav" : "table.rz_table");
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.getData(), bytes.getSize());

    auto& content = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52))->getContentHandler();
    if (isSample)
    {
        QXVDBSample record;
        record.uuid = "bench-sample";
        record.factory = false;
        record.path = file.getFullPathName().toStdString();
        auto records = content.getRecords();
        records.samplerSample = record;
        content.setRecordsForTesting(records);
    }
    else
    {
        QXVDBWavetable record;
        record.uuid = "bench-table";
        record.factory = false;
        record.path = file.getFullPathName().toStdString();
        auto records = content.getRecords();
        records.wavetable1 = record;
        content.setRecordsForTesting(records);
    }

    auto& bundler = *processor.getBundledContentManager();
    Clock::duration bundling{}, xml{};
    size_t textBytes = 0;
    for (auto _ : state)
    {
        juce::ValueTree root("Tessaly");
        const auto start = Clock::now();
        bundler.bundleContent(root);
        const auto bundled = Clock::now();
        const auto text = root.toXmlString();
        xml += Clock::now() - bundled;
        bundling += bundled - start;
        textBytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize(text.toRawUTF8());
    }

    juce::MemoryBlock copy(bytes.getSize());
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        std::memcpy(copy.getData(), bytes.getData(), bytes.getSize());
        benchmark::ClobberMemory();
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    const double bundleNs = nanosecondsPer(bundling, state.iterations());
    const double xmlNs = nanosecondsPer(xml, state.iterations());
    state.counters["bundle_ms"] = bundleNs / 1.0e6;
    state.counters["xml_ms"] = xmlNs / 1.0e6;
    state.counters["blocked_ms"] = (bundleNs + xmlNs) / 1.0e6;
    state.counters["text_mib"] = static_cast<double>(textBytes) / (1024.0 * 1024.0);
    state.counters["copy_ms"] = referenceNs / 1.0e6;
    state.counters["ratio"] = (bundleNs + xmlNs) / referenceNs;
}
BENCHMARK(BM_BundleContent)->ArgName("mib")->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
