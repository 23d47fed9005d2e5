// Resident memory of constructed instances with the default patch: 1, 2 and 8
// instances prepared at 48 kHz for 512-sample blocks and run for a second,
// and one instance with all nine delay slots switched on and written for 30
// seconds of audio, against the goal for each further instance.

#include "BenchmarkMemory.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void run(TessalyAudioProcessor& processor, double seconds)
{
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(seconds * rate / block);
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample(c, 0, i % 2 == 0 ? 0.5f : -0.5f);
        processor.processBlock(buffer, midi);
    }
}

std::unique_ptr<TessalyAudioProcessor> makeInstance()
{
    auto processor = std::make_unique<TessalyAudioProcessor>();
    processor->setPlayConfigDetails(2, 2, rate, block);
    processor->prepareToPlay(rate, block);
    run(*processor, 1.0);
    return processor;
}

// arg: instances.
void BM_ResidentMemoryOfInstances(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double first = 0.0, total = 0.0;
    for (auto _ : state)
    {
        ::malloc_trim(0);
        const double before = tessaly::bench::residentMiB();
        std::vector<std::unique_ptr<TessalyAudioProcessor>> instances;
        for (int i = 0; i < count; ++i)
        {
            instances.push_back(makeInstance());
            if (i == 0)
                first = tessaly::bench::residentMiB() - before;
        }
        total = tessaly::bench::residentMiB() - before;
        instances.clear();
    }
    state.counters["resident_MiB"] = total;
    state.counters["first_instance_MiB"] = first;
    if (count > 1)
        state.counters["each_further_instance_MiB"] = (total - first) / (count - 1);
    state.counters["goal_each_further_instance_MB_at_most"] = 30.0;
}
BENCHMARK(BM_ResidentMemoryOfInstances)->Arg(1)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

// One instance with the default patch, then all nine effect slots switched to
// the delay: what the switch adds, what a second of playing adds, and what 30
// seconds add (every delay line written through).
void BM_ResidentMemoryWithNineDelaySlots(benchmark::State& state)
{
    double instance = 0.0, switched = 0.0, oneSecond = 0.0, thirtySeconds = 0.0;
    for (auto _ : state)
    {
        ::malloc_trim(0);
        const double before = tessaly::bench::residentMiB();
        auto processor = makeInstance();
        instance = tessaly::bench::residentMiB() - before;
        for (int slot = 0; slot < 9; ++slot)
        {
            auto* group =
                processor->getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot);
            group->setActiveSlot(2);
            group->setBypassed(false);
        }
        switched = tessaly::bench::residentMiB() - before;
        run(*processor, 1.0);
        oneSecond = tessaly::bench::residentMiB() - before;
        run(*processor, 29.0);
        thirtySeconds = tessaly::bench::residentMiB() - before;
    }
    state.counters["instance_MiB"] = instance;
    state.counters["nine_delays_switched_on_MiB"] = switched;
    state.counters["after_1s_MiB"] = oneSecond;
    state.counters["after_30s_MiB"] = thirtySeconds;
}
BENCHMARK(BM_ResidentMemoryWithNineDelaySlots)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// Where a further instance's memory goes: what constructing it, preparing it
// and running it for a second add to the resident set and to the heap in use
// (one instance made before, so shared data is already there).
void BM_ResidentMemoryOfFurtherInstanceByPhase(benchmark::State& state)
{
    double constructed = 0.0, prepared = 0.0, ran = 0.0;
    double heapConstructed = 0.0, heapPrepared = 0.0, heapRan = 0.0;
    for (auto _ : state)
    {
        auto first = makeInstance();
        ::malloc_trim(0);
        const double before = tessaly::bench::residentMiB();
        const double heapBefore = static_cast<double>(tessaly::bench::heapInUseBytes()) / (1024.0 * 1024.0);
        auto heap = [&]
        { return static_cast<double>(tessaly::bench::heapInUseBytes()) / (1024.0 * 1024.0) - heapBefore; };
        auto processor = std::make_unique<TessalyAudioProcessor>();
        constructed = tessaly::bench::residentMiB() - before;
        heapConstructed = heap();
        processor->setPlayConfigDetails(2, 2, rate, block);
        processor->prepareToPlay(rate, block);
        prepared = tessaly::bench::residentMiB() - before;
        heapPrepared = heap();
        run(*processor, 1.0);
        ran = tessaly::bench::residentMiB() - before;
        heapRan = heap();
    }
    state.counters["constructed_MiB"] = constructed;
    state.counters["prepared_MiB"] = prepared;
    state.counters["ran_1s_MiB"] = ran;
    state.counters["heap_constructed_MiB"] = heapConstructed;
    state.counters["heap_prepared_MiB"] = heapPrepared;
    state.counters["heap_ran_1s_MiB"] = heapRan;
}
BENCHMARK(BM_ResidentMemoryOfFurtherInstanceByPhase)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
