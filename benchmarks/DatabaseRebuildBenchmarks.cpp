// The repair of a damaged library: a whole rebuild with 2,000 factory items
// on disk against the fake back-end answering each detail after 20 ms (items
// per second, the total time and the longest wait of another thread for the
// database lock, held by the job or a detail callback), a rebuild with the
// back-end unreachable over 1,000 user presets in 20 packs and 200 user
// wavetables of 1 MB (the total time and the longest wait for the lock), and
// a no-op database operation with the check for a replaced file against one
// without it (the ratio is the cost of the stat).

#include "core/QXVSupportFolders.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/RebuildTestSupport.h"
#include "managers/database_manager/UserContentTestSupport.h"
#include "managers/library/QXVRebuildDatabaseJob.h"
#include "managers/presets/QXVPresetManager.h"
#include "support/MessageLoop.h"

#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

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

// Another thread taking the database lock every 0.5 ms, as a reader on the
// message thread would: its longest wait is the longest time the database
// was kept from others. A single hold of the lock is at most that plus the
// step; back-to-back holds that the waiter did not get between count as one.
class LockWaiter
{
public:
    explicit LockWaiter(juce::CriticalSection& databaseLock) : lock(databaseLock), thread([this] { run(); })
    {
    }
    ~LockWaiter() { stop(); }

    Clock::duration stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        return longest;
    }

private:
    void run()
    {
        while (!stopping)
        {
            const auto start = Clock::now();
            lock.enter();
            const auto waited = Clock::now() - start;
            lock.exit();
            longest = std::max(longest, waited);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    juce::CriticalSection& lock;
    std::atomic<bool> stopping{false};
    Clock::duration longest{};
    std::thread thread;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Runs one rebuild job to its end, the message loop turning meanwhile; the
// longest wait for the database lock meanwhile goes into `longestLockWait`.
Clock::duration runRebuild(RebuildProcessor& processor, Clock::duration& longestLockWait)
{
    auto job = std::make_shared<QXVRebuildDatabaseJob>(&processor);
    LockWaiter waiter(processor.database->getAccess().getLock());
    const auto start = Clock::now();
    processor.pools->addJob(job, {}, {});
    dispatchUntil([&] { return !processor.pools->containsJob(job); }, 600000);
    const auto total = Clock::now() - start;
    longestLockWait = std::max(longestLockWait, waiter.stop());
    return total;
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
    Clock::duration total{}, longestLockWait{};
    for (auto _ : state)
        total += runRebuild(processor, longestLockWait);
    const double seconds =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    state.counters["total_s"] = seconds;
    state.counters["longest_lock_wait_ms"] = milliseconds(longestLockWait);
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
    Clock::duration total{}, longestLockWait{};
    for (auto _ : state)
        total += runRebuild(processor, longestLockWait);
    state.counters["total_s"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    state.counters["longest_lock_wait_ms"] = milliseconds(longestLockWait);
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
