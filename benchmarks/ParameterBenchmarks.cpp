// Parameter definitions and host parameters: building the table, the texts a
// host asks for on every automation lane, state trees, and one block of value
// changes and smoothing over every parameter.

#include "managers/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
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

void BM_ParameterGetText(benchmark::State& state)
{
    const auto parameter = parameterOfKind(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state)
    {
        auto text = parameter->getText(static_cast<float>(step++ % 101) / 100.0f, 1024);
        benchmark::DoNotOptimize(text.getCharPointer().getAddress());
    }
    state.SetLabel(kindLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParameterGetText)->DenseRange(0, 3);

void BM_ParameterGetValueForText(benchmark::State& state)
{
    const auto parameter = parameterOfKind(static_cast<int>(state.range(0)));
    std::vector<juce::String> texts;
    for (int i = 0; i <= 100; ++i)
        texts.push_back(parameter->getText(static_cast<float>(i) / 100.0f, 1024));
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(parameter->getValueForText(texts[next]));
        next = (next + 1) % texts.size();
    }
    state.SetLabel(kindLabel(static_cast<int>(state.range(0))));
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
} // namespace
