// The synth rows' numeric helpers on the audio path: grain-window tables,
// envelope curves, modulation skews and value-to-seconds conversions, and the
// channel-name lookup that restoring a graph state runs once per connection.

#include "constants/QXVConverterNames.h"
#include "constants/QXVSynthKeys.h"
#include "parameters/QXVChannelLookup.h"
#include "parameters/QXVValueConversions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
// One rebuild of the oscillator's 256-point table. Arguments: 0 the narrow
// peaks (shape -1 .. -0.5), 1 Hann to triangle (-0.5 .. 0), 2 the saturated
// and flat-topped windows (0 .. 1); the skew varies with the shape.
void BM_GrainWindowTable256(benchmark::State& state)
{
    constexpr float firstShape[] = {-1.0f, -0.5f, 0.0f};
    const float base = firstShape[state.range(0)];
    std::array<float, 256> table{};
    int step = 0;
    for (auto _ : state)
    {
        const float offset = static_cast<float>(step++ % 16) / 32.0f; // 0 .. 0.47
        fillGrainWindow(table.data(), static_cast<int>(table.size()), base + offset + 0.01f, 0.3f + offset);
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GrainWindowTable256)->Arg(0)->Arg(1)->Arg(2);

void BM_ApplyModRemapSkew(benchmark::State& state)
{
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.0137f;
        if (x > 1.0f)
            x -= 1.0f;
        benchmark::DoNotOptimize(applyModRemapSkew(x, 0.35f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyModRemapSkew);

// Per call over a rotation of kinds: frequency, tempo-synced, note and pass-through.
void BM_MappedValueToSeconds(benchmark::State& state)
{
    using K = QXVConverterKind;
    const juce::Identifier* names[] = {
        &QXVConverterNames::identifierOf(K::Hz), &QXVConverterNames::identifierOf(K::SyncRateZeroStart),
        &QXVConverterNames::identifierOf(K::SyncRateInverted), &QXVConverterNames::noteToMs(),
        &QXVConverterNames::identifierOf(K::Percent)};
    const double values[] = {440.0, 12.0, 20.0, 60.0, 0.5};
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mappedValueToSeconds(values[i], *names[i], 124.0));
        i = i + 1 == 5 ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MappedValueToSeconds);

// One envelope segment of 512 samples: e^g computed on every call ...
void BM_ApplyCurveShapePerSample(benchmark::State& state)
{
    constexpr int samples = 512;
    for (auto _ : state)
        for (int i = 0; i < samples; ++i)
            benchmark::DoNotOptimize(applyCurveShape(static_cast<float>(i) / samples, 0.42f));
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_ApplyCurveShapePerSample);

// ... and once per segment.
void BM_CachedCurveShapePerSample(benchmark::State& state)
{
    constexpr int samples = 512;
    for (auto _ : state)
    {
        const QXVCurveShape segment(0.42f);
        for (int i = 0; i < samples; ++i)
            benchmark::DoNotOptimize(segment.apply(static_cast<float>(i) / samples));
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_CachedCurveShapePerSample);

// Every input name of the synth node (7,333 of them) looked up by name.
void BM_SynthInputChannelIndex(benchmark::State& state)
{
    std::vector<juce::String> names;
    for (const auto& entry : QXVSynthKeys::get().inputChannels.indexes)
        names.push_back(entry.first);
    for (auto _ : state)
        for (const auto& name : names)
            benchmark::DoNotOptimize(getInputChannelIndex(52, name));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SynthInputChannelIndex)->Unit(benchmark::kMicrosecond);
} // namespace
