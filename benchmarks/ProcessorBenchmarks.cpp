#include "BenchmarkMemory.h"
#include "TessalyAudioProcessor.h"

#include <benchmark/benchmark.h>

#include "DatabaseHolder.h"
#include "IsolatedFolders.h"
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using tessaly::bench::peakResidentMiB;
using tessaly::bench::residentMiB;

// Creating and releasing one plug-in instance: every manager, the support
// folder checks, the global settings, the log banners and the thread pools,
// and the engine (175 modules, 1,533 parameters registered with their 66,035
// routings and names). The peak resident set of the process so far.
void BM_ProcessorConstructAndDestroy(benchmark::State& state)
{
    std::chrono::steady_clock::duration constructing{}, destroying{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<TessalyAudioProcessor>();
        benchmark::DoNotOptimize(processor.get());
        const auto constructed = std::chrono::steady_clock::now();
        processor.reset();
        constructing += constructed - start;
        destroying += std::chrono::steady_clock::now() - constructed;
    }
    const auto perIteration = [&](std::chrono::steady_clock::duration total)
    { return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations()); };
    state.counters["construct_ms"] = perIteration(constructing);
    state.counters["destroy_ms"] = perIteration(destroying);
    state.counters["peak_rss_mib"] = peakResidentMiB();
}

// What each of four instances alive at once adds to the resident set (one
// instance made before pools the names that every later one shares).
void BM_ProcessorInstanceMemory(benchmark::State& state)
{
    double perInstance = 0.0;
    for (auto _ : state)
    {
        auto first = std::make_unique<TessalyAudioProcessor>();
        const double before = residentMiB();
        std::vector<std::unique_ptr<TessalyAudioProcessor>> instances;
        for (int i = 0; i < 4; ++i)
            instances.push_back(std::make_unique<TessalyAudioProcessor>());
        perInstance = (residentMiB() - before) / 4.0;
    }
    state.counters["instance_mib"] = perInstance;
    state.counters["peak_rss_mib"] = peakResidentMiB();
}
BENCHMARK(BM_ProcessorInstanceMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProcessorConstructAndDestroy)->Unit(benchmark::kMillisecond);

// One 512-sample stereo block at 48 kHz with a few MIDI events, against a
// plain reference that does the same set-up and scales the two channels.
// Both loops restore the input and the MIDI first, so the ratio shows what
// processBlock costs over touching the buffer once.
void BM_ProcessBlock512(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> input(2, blockSize);
    juce::Random random(1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample(ch, i, random.nextFloat() * 0.5f - 0.25f);

    juce::MidiBuffer events;
    events.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    events.addEvent(juce::MidiMessage::noteOn(1, 64, 0.7f), 96);
    events.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 200);
    events.addEvent(juce::MidiMessage::noteOff(1, 60), 384);
    events.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 480);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);

    const auto restore = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, input, ch, 0, blockSize);
        midi.clear();
        midi.addEvents(events, 0, -1, 0);
    };

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        restore();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const auto processed = std::chrono::steady_clock::now() - start;

    const auto iterations = state.iterations();
    const auto referenceStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        restore();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(ch), 0.5f, blockSize);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const auto reference = std::chrono::steady_clock::now() - referenceStart;

    const double processNs = std::chrono::duration<double, std::nano>(processed).count() / double(iterations);
    const double referenceNs =
        std::chrono::duration<double, std::nano>(reference).count() / double(iterations);
    const double blockBudgetNs = 1.0e9 * blockSize / sampleRate;

    state.counters["process_ns"] = processNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = processNs / referenceNs;
    state.counters["budget_pct"] = 100.0 * processNs / blockBudgetNs;
    processor.releaseResources();
}
BENCHMARK(BM_ProcessBlock512)->Unit(benchmark::kMicrosecond);

// Every file the benchmarks write goes below one temporary folder.
juce::File makeBenchmarkRoot()
{
    auto root = tessaly::isolation::makePrivateFolder("tessaly-benchmarks");
    tessaly::isolation::useFoldersBelow(root);
    return root;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], tessaly::isolation::holdDatabaseMode) == 0)
        return tessaly::isolation::runDatabaseHolder(argv[2]);
    const auto root = makeBenchmarkRoot();
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (std::getenv("TESSALY_KEEP_BENCHMARK_FILES") == nullptr)
        root.deleteRecursively();
    return result;
}

namespace
{
// A support folder of its own for one benchmark, made healthy by a first instance.
class ScopedSupportFolder
{
public:
    ScopedSupportFolder()
        : folder(tessaly::isolation::makePrivateFolder("tessaly-bench-damaged").getChildFile("Tessaly"))
    {
        if (const char* old = std::getenv("TESSALY_SUPPORT_DIR"))
            previous = old;
        ::setenv("TESSALY_SUPPORT_DIR", folder.getFullPathName().toRawUTF8(), 1);
        TessalyAudioProcessor first;
    }
    ~ScopedSupportFolder() { ::setenv("TESSALY_SUPPORT_DIR", previous.c_str(), 1); }
    void use() const { ::setenv("TESSALY_SUPPORT_DIR", folder.getFullPathName().toRawUTF8(), 1); }

    juce::File folder;
    std::string previous;
};

// One instance's construction and deletion (milliseconds). The message loop
// runs between them for a while, as in a host, so that the start-up jobs are
// under way when the instance goes.
struct LifeMs
{
    double construct = 0.0, destroy = 0.0;
};
LifeMs constructAndDestroyMs()
{
    const auto start = std::chrono::steady_clock::now();
    auto processor = std::make_unique<TessalyAudioProcessor>();
    benchmark::DoNotOptimize(processor.get());
    const auto built = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const auto deleting = std::chrono::steady_clock::now();
    processor.reset();
    const auto ms = [](auto duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
    return {ms(built - start), ms(std::chrono::steady_clock::now() - deleting)};
}
} // namespace

// Construction and deletion in a damaged support folder against a healthy one
// in the same run (alternating): 1 a folder (with a file of the user's) where
// global.settings belongs, 2 a database that another process holds in an
// exclusive transaction for the whole run (this program as its holder).
// ratio_to_healthy and destroy_ratio are the damaged construction's and
// deletion's times over the healthy ones'.
void BM_ProcessorConstructInDamagedFolder(benchmark::State& state)
{
    const ScopedSupportFolder healthy;
    const ScopedSupportFolder damaged;
    tessaly::isolation::DatabaseHolder holder;
    if (state.range(0) == 1)
    {
        const auto settings = damaged.folder.getChildFile("global.settings");
        settings.deleteFile();
        settings.getChildFile("mine.txt").create();
    }
    else
    {
        juce::String error;
        if (!holder.start(damaged.folder.getChildFile("brenvik.db"), error))
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }
    }
    LifeMs healthyMs, damagedMs;
    for (auto _ : state)
    {
        healthy.use();
        const auto h = constructAndDestroyMs();
        damaged.use();
        const auto d = constructAndDestroyMs();
        healthyMs.construct += h.construct;
        healthyMs.destroy += h.destroy;
        damagedMs.construct += d.construct;
        damagedMs.destroy += d.destroy;
    }
    holder.release();
    const auto n = static_cast<double>(state.iterations());
    state.counters["healthy_ms"] = healthyMs.construct / n;
    state.counters["damaged_ms"] = damagedMs.construct / n;
    state.counters["ratio_to_healthy"] = damagedMs.construct / healthyMs.construct;
    state.counters["healthy_destroy_ms"] = healthyMs.destroy / n;
    state.counters["damaged_destroy_ms"] = damagedMs.destroy / n;
    state.counters["destroy_ratio"] = damagedMs.destroy / healthyMs.destroy;
}
BENCHMARK(BM_ProcessorConstructInDamagedFolder)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
