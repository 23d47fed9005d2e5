// The repair of a damaged library: a whole rebuild with 2,000 factory items
// on disk against the fake back-end answering each detail after 20 ms (items
// per second and the total time), a rebuild with the back-end unreachable
// over 1,000 user presets in 20 packs and 200 user wavetables of 1 MB, and a
// no-op database operation with the check for a replaced file against one
// without it (the ratio is the cost of the stat).

#include "core/QXVSupportFolders.h"
#include "managers/QXVPresetManager.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/QXVRebuildDatabaseJob.h"
#include "managers/database_manager/RebuildTestSupport.h"
#include "managers/database_manager/UserContentTestSupport.h"
#include "support/MessageLoop.h"

#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>

using namespace tessaly::test;
using tessaly::bench::Clock;

namespace
{
std::string itemUuid(int i)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%08x-0000-4000-8000-%012x", 0x5a000000 + i, i);
    return text;
}

// Runs one rebuild job to its end, the message loop turning meanwhile.
Clock::duration runRebuild(RebuildProcessor& processor)
{
    auto job = std::make_shared<QXVRebuildDatabaseJob>(&processor);
    const auto start = Clock::now();
    processor.pools->addJob(job, {}, {});
    dispatchUntil([&] { return !processor.pools->containsJob(job); }, 600000);
    return Clock::now() - start;
}

void BM_RebuildWith2000FactoryItems(benchmark::State& state)
{
    ScopedTestFolders folders;
    FakeBackend fake;
    fake.setHealth(FakeBackend::Health::ok);
    constexpr int items = 2000;
    const auto factory = QXVBackendContentManager::getDefaultFactoryFolder();
    for (int i = 0; i < items; ++i)
    {
        const auto uuid = itemUuid(i);
        writePresetFile(factory.getChildFile("Presets").getChildFile(uuid).getChildFile("preset.xml"),
                        uuid.c_str());
        fake.setDetail("harlunePreset", uuid,
                       FakeBackend::detailFound("harlunePreset", detailObject<QXVDBPreset>(uuid), 20));
    }
    RebuildProcessor processor(fake.baseUrl());
    Clock::duration total{};
    for (auto _ : state)
        total += runRebuild(processor);
    const double seconds =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    state.counters["total_s"] = seconds;
    state.counters["items_per_s"] = items / seconds;
    state.counters["details_asked"] = static_cast<double>(fake.detailIdsAsked("harlunePreset").size());
}
BENCHMARK(BM_RebuildWith2000FactoryItems)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RebuildUnreachableWithUserContent(benchmark::State& state)
{
    ScopedTestFolders folders;
    const auto presets = getProductSupportFolderPath().getChildFile("Presets");
    for (int i = 0; i < 1000; ++i)
        writePresetFile(
            presets.getChildFile("Pack " + juce::String(i % 20)).getChildFile("p" + juce::String(i) + ".xml"),
            ("U-" + std::to_string(i)).c_str());
    for (int i = 0; i < 200; ++i)
    {
        // About 1 MB each, every file of its own bytes.
        writeBytes(getImportedWavetablesFolder().getChildFile("w" + juce::String(i) + ".rz_table"),
                   wavBytes(sineAudio(1, 500000, 3.0 + i), 48000.0, 16), true);
    }
    RebuildProcessor processor("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
    Clock::duration total{};
    for (auto _ : state)
        total += runRebuild(processor);
    state.counters["total_s"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RebuildUnreachableWithUserContent)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SafeOperationWithReplacedFileCheck(benchmark::State& state)
{
    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    QXVDatabaseManager checked(&processor, folders.productFolder().getChildFile("a.db").getFullPathName());
    QXVDatabaseManager plain(&processor, folders.productFolder().getChildFile("b.db").getFullPathName());
    plain.getAccess().setBeforeOperation(nullptr);
    constexpr int operations = 1000;
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        for (int i = 0; i < operations; ++i)
            benchmark::DoNotOptimize(checked.getAccess().safeOperation([] { return 1; }));
        measured += Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < operations; ++i)
            benchmark::DoNotOptimize(plain.getAccess().safeOperation([] { return 1; }));
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured / operations, reference / operations);
}
BENCHMARK(BM_SafeOperationWithReplacedFileCheck)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
