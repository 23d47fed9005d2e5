// Parameter definitions and host parameters: building the table, the texts a
// host asks for on every automation lane, state trees, one block of value
// changes and smoothing over every parameter, the effect rows (their
// definitions, texts and the heap their mappings hold), and sorting the
// modulatable rows by display name as the modulation matrix does.

#include "BenchmarkMemory.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVEffectRows.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVParameterTable.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int numParameters = 1533;

void BM_GetParameterDefinitionAllRows(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < numParameters; ++i)
        {
            auto definition = getParameterDefinition(i);
            benchmark::DoNotOptimize(definition.mappings.size());
        }
    state.SetItemsProcessed(state.iterations() * numParameters);
}
BENCHMARK(BM_GetParameterDefinitionAllRows)->Unit(benchmark::kMillisecond);

// Creating the 1,533 parameters (what processor construction spends on them).
void BM_ParameterManagerCreateAndDestroy(benchmark::State& state)
{
    std::chrono::steady_clock::duration creating{}, destroying{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto manager = std::make_unique<QXVParameterManager>(nullptr);
        manager->createParameters();
        benchmark::DoNotOptimize(manager->getParameter(numParameters - 1));
        const auto created = std::chrono::steady_clock::now();
        manager.reset();
        creating += created - start;
        destroying += std::chrono::steady_clock::now() - created;
    }
    const auto perIteration = [&](std::chrono::steady_clock::duration total)
    { return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations()); };
    state.counters["create_ms"] = perIteration(creating);
    state.counters["destroy_ms"] = perIteration(destroying);
}
BENCHMARK(BM_ParameterManagerCreateAndDestroy)->Unit(benchmark::kMillisecond);

// One parameter with a single mapping of the kind a benchmark argument picks.
std::unique_ptr<QXVParameter> parameterOfKind(int which)
{
    auto definition = getParameterDefinition(4);
    definition.mappings.clearQuick();
    switch (which)
    {
    case 0:
        definition.mappings.add(
            makeParameterRange(QXVConverterKind::Hz, 20.0f, 20000.0f, 0.0f, 3.0f, 1000.0f));
        break;
    case 1:
        definition.mappings.add(makeParameterRange(QXVConverterKind::Time, 0.0f, 32.0f, 0.0f, 0.25f, 0.5f));
        break;
    case 2:
        definition.mappings.add(
            makeParameterRange(QXVConverterKind::NoteNameToMidiNote, 0.0f, 127.0f, 1.0f, 1.0f, 60.0f));
        break;
    default:
        definition.mappings.add(
            makeParameterRange(QXVConverterKind::SyncRateInverted, 0.0f, 30.0f, 1.0f, 1.0f, 15.0f));
        break;
    }
    return std::make_unique<QXVParameter>(nullptr, 4, std::move(definition));
}

const char* kindLabel(int which)
{
    const char* labels[] = {"Hz", "Time", "NoteNameToMidiNote", "SyncRateInverted"};
    return labels[which];
}

// getText over 101 positions of a parameter's range.
void runGetText(benchmark::State& state, const QXVParameter& parameter, const char* label)
{
    int step = 0;
    for (auto _ : state)
    {
        auto text = parameter.getText(static_cast<float>(step++ % 101) / 100.0f, 1024);
        benchmark::DoNotOptimize(text.getCharPointer().getAddress());
    }
    state.SetLabel(label);
}

// getValueForText of the texts of 101 positions.
void runGetValueForText(benchmark::State& state, const QXVParameter& parameter, const char* label)
{
    std::vector<juce::String> texts;
    for (int i = 0; i <= 100; ++i)
        texts.push_back(parameter.getText(static_cast<float>(i) / 100.0f, 1024));
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(parameter.getValueForText(texts[next]));
        next = (next + 1) % texts.size();
    }
    state.SetLabel(label);
}

void BM_ParameterGetText(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    runGetText(state, *parameterOfKind(which), kindLabel(which));
}
BENCHMARK(BM_ParameterGetText)->DenseRange(0, 3);

void BM_ParameterGetValueForText(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    runGetValueForText(state, *parameterOfKind(which), kindLabel(which));
}
BENCHMARK(BM_ParameterGetValueForText)->DenseRange(0, 3);

struct Parameters
{
    Parameters() { manager.createParameters(); }
    QXVParameterManager manager{nullptr};
};

void BM_ParameterManagerGetState(benchmark::State& state)
{
    Parameters parameters;
    for (auto _ : state)
    {
        auto tree = parameters.manager.getState();
        benchmark::DoNotOptimize(tree.getNumChildren());
    }
}
BENCHMARK(BM_ParameterManagerGetState)->Unit(benchmark::kMillisecond);

void BM_ParameterManagerSetState(benchmark::State& state)
{
    Parameters parameters;
    for (int i = 0; i < numParameters; ++i)
        parameters.manager.getParameter(i)->setValue(static_cast<float>(i % 97) / 96.0f);
    const auto tree = parameters.manager.getState();
    for (int i = 0; i < numParameters; ++i)
        parameters.manager.getParameter(i)->setValue(0.0f);
    bool flip = false;
    for (auto _ : state)
    {
        // Alternating with the default state, so that every value changes.
        parameters.manager.setState(flip ? tree : parameters.manager.getState(), true);
        flip = !flip;
    }
}
BENCHMARK(BM_ParameterManagerSetState)->Unit(benchmark::kMillisecond);

// One 512-sample block: every parameter gets a new value and is read smoothed.
void BM_Block512SetValueAndSmoothAll(benchmark::State& state)
{
    Parameters parameters;
    std::vector<QXVParameter*> all;
    for (int i = 0; i < numParameters; ++i)
    {
        all.push_back(parameters.manager.getParameter(i));
        all.back()->setRampLength(512);
    }
    int block = 0;
    for (auto _ : state)
    {
        const float value = static_cast<float>(block++ % 64) / 63.0f;
        float sum = 0.0f;
        for (auto* parameter : all)
        {
            parameter->setValue(value);
            sum += parameter->getNextSmoothedValue(512);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * numParameters);
}
BENCHMARK(BM_Block512SetValueAndSmoothAll)->Unit(benchmark::kMicrosecond);

//==============================================================================
// The effect rows of one kind in all nine slots (argument: 0 chorus, 1 delay,
// 2 filter, 3 EQ, 4 distortion, 5 phaser, 6 reverb, 7 compressor, 8 shifter,
// 9 flanger).
constexpr int numEffectKinds = 10;

const QXVParameterRowBlock& effectBlock(int kind)
{
    const QXVParameterRowBlock* blocks[] = {
        &QXVEffectRows::chorus(),  &QXVEffectRows::delay(),      &QXVEffectRows::filter(),
        &QXVEffectRows::eq(),      &QXVEffectRows::distortion(), &QXVEffectRows::phaser(),
        &QXVEffectRows::reverb(),  &QXVEffectRows::compressor(), &QXVEffectRows::shifter(),
        &QXVEffectRows::flanger(),
    };
    return *blocks[kind];
}

std::vector<int> effectIndexes(int kind)
{
    const auto& block = effectBlock(kind);
    std::vector<int> indexes;
    for (int slot = 0; slot < block.repeats; ++slot)
        for (int i = 0; i < block.count; ++i)
            indexes.push_back(block.firstIndex + slot * block.stride + i);
    return indexes;
}

// All 1,224 effect rows in table order.
std::vector<int> allEffectIndexes()
{
    std::vector<int> indexes;
    for (int kind = 0; kind < numEffectKinds; ++kind)
        for (const int index : effectIndexes(kind))
            indexes.push_back(index);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

const char* effectLabel(int kind)
{
    const char* labels[] = {"chorus", "delay",  "filter",     "EQ",      "distortion",
                            "phaser", "reverb", "compressor", "shifter", "flanger"};
    return labels[kind];
}

// One record built per call, with the allocations it makes.
void BM_EffectRowDefinition(benchmark::State& state)
{
    const auto indexes = effectIndexes(static_cast<int>(state.range(0)));
    std::size_t allocations = 0;
    size_t next = 0;
    for (auto _ : state)
    {
        tessaly::test::ScopedAllocationCount counted;
        auto definition = getParameterDefinition(indexes[next]);
        benchmark::DoNotOptimize(definition.mappings.size());
        allocations += counted.count();
        next = next + 1 == indexes.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetLabel(effectLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EffectRowDefinition)->DenseRange(0, numEffectKinds - 1);

// Every effect row once per iteration, with the time and allocations per row.
void BM_EffectRowDefinitionAllRows(benchmark::State& state)
{
    const auto indexes = allEffectIndexes();
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        tessaly::test::ScopedAllocationCount counted;
        for (const int index : indexes)
        {
            auto definition = getParameterDefinition(index);
            benchmark::DoNotOptimize(definition.mappings.size());
        }
        allocations += counted.count();
    }
    const auto rows = static_cast<double>(indexes.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(indexes.size()));
    state.counters["rows"] = rows;
    state.counters["time_per_row"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_row"] =
        static_cast<double>(allocations) / (rows * double(state.iterations()));
}
BENCHMARK(BM_EffectRowDefinitionAllRows)->Unit(benchmark::kMicrosecond);

// The plain reference: copying a record built beforehand (what a cache of
// records would cost per call).
void BM_EffectRowDefinitionCopyReference(benchmark::State& state)
{
    std::vector<QXVParameterDefinition> built;
    for (const int index : effectIndexes(static_cast<int>(state.range(0))))
        built.push_back(getParameterDefinition(index));
    std::size_t allocations = 0;
    size_t next = 0;
    for (auto _ : state)
    {
        tessaly::test::ScopedAllocationCount counted;
        auto definition = built[next];
        benchmark::DoNotOptimize(definition.mappings.size());
        allocations += counted.count();
        next = next + 1 == built.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetLabel(effectLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EffectRowDefinitionCopyReference)->DenseRange(0, numEffectKinds - 1);

// A host parameter of an effect row in one of its mappings (argument: 0 the
// chorus rate in Hz, 1 the delay time in seconds, 2 the filter cutoff as a
// note, 3 the delay time as a synced note value).
std::unique_ptr<QXVParameter> effectParameter(int which)
{
    const int index[] = {312, 321, 335, 321};
    const int mapping[] = {0, 0, 1, 1};
    auto parameter =
        std::make_unique<QXVParameter>(nullptr, index[which], getParameterDefinition(index[which]));
    parameter->setTessalyMappingSkipModel(mapping[which]);
    return parameter;
}

const char* effectMappingLabel(int which)
{
    const char* labels[] = {"chorus rate Hz", "delay time Time", "filter cutoff NoteNameToMidiNote",
                            "delay time SyncRate"};
    return labels[which];
}

void BM_EffectRowGetText(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    runGetText(state, *effectParameter(which), effectMappingLabel(which));
}
BENCHMARK(BM_EffectRowGetText)->DenseRange(0, 3);

void BM_EffectRowGetValueForText(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    runGetValueForText(state, *effectParameter(which), effectMappingLabel(which));
}
BENCHMARK(BM_EffectRowGetValueForText)->DenseRange(0, 3);

// The plain reference of the texts: a number with two decimals and a unit,
// and a number read back.
void BM_TextReference(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state)
    {
        const float value = static_cast<float>(step++ % 101) * 19.99f + 0.01f;
        auto text = juce::String(value, 2) + " Hz";
        benchmark::DoNotOptimize(text.getFloatValue());
    }
}
BENCHMARK(BM_TextReference);

// The heap that slot A's effect mappings hold (161 of them, in the ten
// kinds' 136 rows): the mappings themselves and their two converters each (the
// curve functions of the Hz mappings live inside them). The bytes are glibc's
// count of the heap in use.
void BM_EffectSlotMappingHeap(benchmark::State& state)
{
    std::size_t held = 0, allocations = 0;
    int mappings = 0;
    for (auto _ : state)
    {
        std::vector<QXVParameterDefinition> definitions;
        definitions.reserve(160);
        for (int kind = 0; kind < numEffectKinds; ++kind)
        {
            const auto& block = effectBlock(kind);
            for (int i = 0; i < block.count; ++i)
                definitions.push_back(getParameterDefinition(block.firstIndex + i));
        }
        int count = 0;
        for (const auto& definition : definitions)
            count += definition.mappings.size();
        juce::Array<QXVParameterRange> kept;
        const auto before = tessaly::bench::heapInUseBytes();
        {
            tessaly::test::ScopedAllocationCount counted;
            kept.ensureStorageAllocated(count);
            for (const auto& definition : definitions)
                for (const auto& mapping : definition.mappings)
                    kept.add(mapping);
            allocations = counted.count();
        }
        held = tessaly::bench::heapInUseBytes() - before;
        mappings = kept.size();
        benchmark::DoNotOptimize(kept.getRawDataPointer());
    }
    state.counters["mappings"] = mappings;
    state.counters["heap_bytes"] = static_cast<double>(held);
    state.counters["bytes_per_mapping"] = static_cast<double>(held) / std::max(1, mappings);
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_EffectSlotMappingHeap)->Unit(benchmark::kMicrosecond);

//==============================================================================
// The modulatable rows of the table in a fixed shuffled order.
std::vector<int> shuffledModulatableIndexes()
{
    std::vector<int> indexes;
    for (int i = 0; i < numParameters; ++i)
        if (QXVParameterLayouts::find(i)->isModulatable)
            indexes.push_back(i);
    std::mt19937 random(0x5eed);
    std::shuffle(indexes.begin(), indexes.end(), random);
    return indexes;
}

// Sorting the modulatable rows by display name. Argument 0: a record fetched
// for each side of every comparison, as the modulation matrix sorts its
// destinations; 1: each record fetched once, then a sort over the names kept;
// 2: a sort over names cached beforehand.
void BM_SortModulatableRowsByDisplayName(benchmark::State& state)
{
    const int way = static_cast<int>(state.range(0));
    const auto shuffled = shuffledModulatableIndexes();
    std::vector<juce::String> cached(numParameters);
    for (const int index : shuffled)
        cached[static_cast<size_t>(index)] = getParameterDefinition(index).displayName;

    std::size_t comparisons = 0;
    for (auto _ : state)
    {
        auto order = shuffled;
        if (way == 0)
        {
            std::sort(order.begin(), order.end(),
                      [&](int a, int b)
                      {
                          ++comparisons;
                          return getParameterDefinition(a).displayName <
                                 getParameterDefinition(b).displayName;
                      });
        }
        else
        {
            std::vector<juce::String> fetched;
            if (way == 1)
            {
                fetched.resize(numParameters);
                for (const int index : order)
                    fetched[static_cast<size_t>(index)] = getParameterDefinition(index).displayName;
            }
            const auto& names = way == 1 ? fetched : cached;
            std::sort(order.begin(), order.end(),
                      [&](int a, int b)
                      {
                          ++comparisons;
                          return names[static_cast<size_t>(a)] < names[static_cast<size_t>(b)];
                      });
        }
        benchmark::DoNotOptimize(order.data());
    }
    const char* labels[] = {"record per comparison", "records fetched once", "names cached"};
    state.SetLabel(labels[way]);
    state.counters["rows"] = static_cast<double>(shuffled.size());
    state.counters["comparisons"] =
        static_cast<double>(comparisons) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SortModulatableRowsByDisplayName)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
} // namespace
