// The engine's node kinds: building their channel maps (what the first use at
// load costs), mixed lookups through the four channel lookups, and one save of
// the global settings file. None of this runs per block.

#include "constants/QXVEngineNodeKeys.h"
#include "managers/session/QXVGlobalInfo.h"
#include "parameters/QXVChannelLookup.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using LayoutFunction = QXVChannelLayout (*)();

struct KindLayouts
{
    LayoutFunction inputs;
    LayoutFunction outputs;
};

const std::vector<KindLayouts>& engineKindLayouts()
{
    static const std::vector<KindLayouts> kinds{
        {&QXVKeyboardStateKeys::inputLayout, &QXVKeyboardStateKeys::outputLayout},
        {&QXVStereoSendKeys::inputLayout, &QXVStereoSendKeys::outputLayout},
        {&QXVReverbKeys::inputLayout, &QXVReverbKeys::outputLayout},
        {&QXVDrawnEnvelopeKeys::inputLayout, &QXVDrawnEnvelopeKeys::outputLayout},
        {&QXVFollowerKeys::inputLayout, &QXVFollowerKeys::outputLayout},
        {&QXVMorphingLfoKeys::inputLayout, &QXVMorphingLfoKeys::outputLayout},
        {&QXVShifterKeys::inputLayout, &QXVShifterKeys::outputLayout},
    };
    return kinds;
}

// Both maps of the seven kinds, built from their descriptions.
void BM_EngineKindsChannelMapBuild(benchmark::State& state)
{
    std::vector<std::pair<QXVChannelLayout, QXVChannelLayout>> layouts;
    for (const auto& kind : engineKindLayouts())
        layouts.emplace_back(kind.inputs(), kind.outputs());
    std::size_t inputPairs = 0;
    for (auto _ : state)
    {
        inputPairs = 0;
        for (const auto& [inputs, outputs] : layouts)
        {
            auto in = makeChannelMaps(inputs);
            auto out = makeChannelMaps(outputs);
            inputPairs += in.names.size();
            benchmark::DoNotOptimize(in);
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["input_pairs"] = static_cast<double>(inputPairs);
}
BENCHMARK(BM_EngineKindsChannelMapBuild)->Unit(benchmark::kMillisecond);

// 10,000 lookups over the engine kinds' modules: names by index and indexes by
// name, inputs and outputs, hits and misses.
void BM_EngineKindsMixedLookups(benchmark::State& state)
{
    struct Query
    {
        int module;
        int kind; // 0 input name, 1 input index, 2 output name, 3 output index
        int index;
        juce::String name;
    };
    const int modules[] = {50, 53, 54, 55, 66, 171, 9, 10, 11, 41, 42, 43, 62, 166, 64, 168};
    std::mt19937 random(7);
    std::vector<Query> queries;
    queries.reserve(10000);
    for (int i = 0; i < 10000; ++i)
    {
        const int module = modules[random() % std::size(modules)];
        const int kind = static_cast<int>(random() % 4);
        const int index = static_cast<int>(random() % 1800);
        auto name = kind < 2 ? getInputChannelName(module, index) : getOutputChannelName(module, index % 3);
        if (random() % 8 == 0)
            name += "x"; // a miss
        queries.push_back({module, kind, index, name});
    }
    for (auto _ : state)
        for (const auto& q : queries)
            switch (q.kind)
            {
            case 0:
                benchmark::DoNotOptimize(getInputChannelName(q.module, q.index));
                break;
            case 1:
                benchmark::DoNotOptimize(getInputChannelIndex(q.module, q.name));
                break;
            case 2:
                benchmark::DoNotOptimize(getOutputChannelName(q.module, q.index % 3));
                break;
            default:
                benchmark::DoNotOptimize(getOutputChannelIndex(q.module, q.name));
                break;
            }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_EngineKindsMixedLookups)->Unit(benchmark::kMicrosecond);

// One write of "global.settings" holding the first-start values and a few more.
void BM_GlobalSettingsSave(benchmark::State& state)
{
    QXVGlobalInfo settings(nullptr);
    settings.setPropertyIfAbsent("TOOLTIP_STATE", true);
    settings.setPropertyIfAbsent("FRAME_RATE_INDEX", 2);
    settings.setPropertyIfAbsent("CRASH_LOG", false);
    settings.setPropertyIfAbsent("ENABLE_OPEN_GL", 0);
    settings.setProperty("EDITOR_SCALE_FACTOR", 1.25);
    settings.setProperty("LAST_KNOWN_VERSION", "2.2.1");
    for (auto _ : state)
        settings.save();
    state.counters["bytes"] = static_cast<double>(settings.getSettingsFile().getSize());
}
BENCHMARK(BM_GlobalSettingsSave)->Unit(benchmark::kMicrosecond);
} // namespace
