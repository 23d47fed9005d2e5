// The background content jobs against the fake back-end on loopback with 20 ms
// added to every answer: a download-all of 10 packs of 200 samples whose files
// are all present (pages, upserts and announcements) against fetching the
// same pages alone, with the records per second; the same with every file
// missing (4 KB each) until the last download has finished, against the same
// files fetched by plain downloads on the same pool; the favourite sync over
// 1,000 unsynced favourites (select and queue) against the selection alone,
// with the selection's time (the database lock's hold); and the CPU time of
// the download-all job's thread during a 10 s wait for a download.

#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/library/QXVBackgroundJobs.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "support/FakeContentPacks.h"
#include "support/MessageLoop.h"

#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

using namespace tessaly::test;
using tessaly::bench::Clock;

namespace
{
constexpr int latencyMs = 20;
constexpr int packCount = 10;
// At 25 records a page this is 8 pages per pack and 80 for all packs. With 20 ms added to each
// answer, fetching them one after another takes at least 1.6 s.
constexpr int recordsPerPack = 200;

// Members are built in the order written: the packs need the back-end, and the processor needs
// both its URL and the product folder for the database path. The constructor body runs after that,
// so the latency is set once the processor already exists.
struct Rig
{
    Rig()
    {
        packs.setLatencyMs(latencyMs);
        packs.setContentFile(FakePackKind::sample, std::string(4096, 'w'));
        fake.setFallback(FakeAnswer::json({{"ok", true}}));
    }
    ScopedTestFolders folders;
    FakeBackend fake;
    FakeContentPacks packs{fake};
    ContentBackendProcessor processor{fake.baseUrl(),
                                      folders.productFolder().getChildFile("brenvik.db").getFullPathName()};

    juce::File sampleFile(const std::string& uuid, int asset)
    {
        return processor.content->getSampleContentFile(uuid, asset);
    }
    void write(const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText("present");
    }
    // Runs the message loop until no request is queued or the time is up. The benchmarks call it
    // on their own thread after the worker has joined and the clock has been read, so the wait is
    // in none of the sums.
    bool settle(int timeoutMs = 120000)
    {
        return dispatchUntil([&] { return processor.requests->getQueuedRequests().empty(); }, timeoutMs);
    }
};

template <typename Body> void onWorker(Body&& body)
{
    std::thread worker(std::forward<Body>(body));
    worker.join();
}

// The packs' pages fetched alone, as the job asks for them.
Clock::duration fetchPagesAlone(Rig& rig, const std::vector<std::string>& packUuids)
{
    Clock::duration total{};
    onWorker(
        [&]
        {
            // Taken on the worker, so starting the thread is not counted.
            const auto start = Clock::now();
            for (const auto& pack : packUuids)
                for (int page = 1; page <= (recordsPerPack + 24) / 25; ++page)
                {
                    QXVBatchDownloadRequest request(&rig.processor, QXVBatchDownloadQueries::sampleQuery(),
                                                    pack, page, 25);
                    benchmark::DoNotOptimize(request.performRequest());
                }
            total = Clock::now() - start;
        });
    return total;
}

// Writes asset 0 and asset 1 of every record beforehand, 4,000 files in all, so the jobs find
// nothing to download. What remains is compared with fetching the same pages one by one.
void BM_DownloadAllPresentFiles(benchmark::State& state)
{
    Rig rig;
    std::vector<std::string> packUuids;
    for (int p = 0; p < packCount; ++p)
    {
        const auto& pack = rig.packs.addPack(FakePackKind::sample, 100 + p, recordsPerPack);
        // The id is copied, so nothing later depends on the reference that addPack returned.
        packUuids.push_back(pack.uuid);
        for (const auto& record : pack.records)
            for (int asset : {0, 1})
                rig.write(rig.sampleFile(record["id"].get<std::string>(), asset));
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        onWorker(
            [&]
            {
                const auto start = Clock::now();
                // The jobs run one after another on this thread through runJob, without a pool,
                // just as the reference fetches its pages in sequence.
                for (const auto& pack : packUuids)
                    QXVDownloadAllJob<QXVDBSample>(&rig.processor, juce::String(pack)).runJob();
                measured += Clock::now() - start;
            });
        reference += fetchPagesAlone(rig, packUuids);
        rig.settle();
    }
    tessaly::bench::reportRatio(state, measured, reference);
    // All records handled divided by all seconds measured: two iterations of 2,000 records in 4 s
    // in total would give 1,000 per second.
    state.counters["records_per_s"] = static_cast<double>(packCount * recordsPerPack) *
                                      static_cast<double>(state.iterations()) /
                                      std::chrono::duration<double>(measured).count();
}
// The benchmark thread mostly waits in join, so its own CPU time would say little. Real time
// covers the work on the other threads.
BENCHMARK(BM_DownloadAllPresentFiles)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DownloadAllMissingFiles(benchmark::State& state)
{
    Rig rig;
    std::vector<std::string> packUuids;
    std::vector<std::string> uuids;
    for (int p = 0; p < packCount; ++p)
    {
        const auto& pack = rig.packs.addPack(FakePackKind::sample, 200 + p, recordsPerPack);
        packUuids.push_back(pack.uuid);
        for (const auto& record : pack.records)
        {
            uuids.push_back(record["id"].get<std::string>());
            rig.write(rig.sampleFile(uuids.back(), 1)); // previews present: only the contents are fetched
        }
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // A run leaves the contents on disk, so each iteration must delete them first or the jobs
        // would have nothing to fetch. Deleting a file that is not there does no harm.
        for (const auto& uuid : uuids)
            rig.sampleFile(uuid, 0).deleteFile();
        onWorker(
            [&]
            {
                const auto start = Clock::now();
                for (const auto& pack : packUuids)
                    QXVDownloadAllJob<QXVDBSample>(&rig.processor, juce::String(pack)).runJob();
                measured += Clock::now() - start;
            });
        rig.settle();

        // The same files by plain downloads on the same pool, waited for alike.
        const auto target = rig.folders.root().getChildFile("plain");
        target.createDirectory();
        std::vector<std::shared_ptr<QXVRequestBase>> plain;
        // The clock starts before the requests are made, so queueing them counts here as it does
        // inside the jobs.
        const auto start = Clock::now();
        for (const auto& uuid : uuids)
        {
            auto request = std::make_shared<QXVDownloadRequest>(&rig.processor);
            request->initialize("plain", rig.packs.fileUrl(FakePackKind::sample, uuid),
                                target.getChildFile(uuid));
            // Set before addRequest, because the request may be picked up by another thread once
            // it is handed over.
            request->poolType = 2;
            // Keeps the pointer that addRequest gives back rather than the local one, so the wait
            // below follows the request the manager answered with.
            plain.push_back(rig.processor.requests->addRequest(request));
        }
        onWorker(
            [&]
            {
                for (const auto& request : plain)
                    while (request->state.load() != static_cast<int>(QXVRequestState::Finished))
                        juce::Thread::sleep(5);
            });
        reference += Clock::now() - start;
        rig.settle();
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_DownloadAllMissingFiles)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SyncFavorites1000(benchmark::State& state)
{
    Rig rig;
    auto& access = rig.processor.database->getAccess();
    for (int i = 0; i < 1000; ++i)
    {
        QXVDBSample sample;
        sample.uuid = FakeContentPacks::uuid(300, i);
        sample.name = "Favourite";
        rig.processor.database->getRecords()->upsertRecord(sample);
        // The rows go straight into the table, so preparing the 1,000 favourites does not go
        // through the favourites service.
        access.storage().execute("INSERT INTO favorite(taggable_uuid, taggable_type) VALUES (?, ?)"_sql, {},
                                 {sample.uuid, "sample"});
    }
    auto* favorites = rig.processor.database->getFavorites();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // Marks every favourite as unsynced again before the clock starts, so that later
        // iterations have the same 1,000 rows to send as the first.
        access.storage().execute("UPDATE favorite SET needs_sync = ?"_sql, {}, {true});
        onWorker(
            [&]
            {
                auto start = Clock::now();
                QXVSyncCloudFavoritesJob(&rig.processor).runJob();
                measured += Clock::now() - start;
                start = Clock::now();
                // Runs after the job and before settle, so it selects the rows that are still
                // marked at that moment.
                benchmark::DoNotOptimize(favorites->getUnsyncedFavorites<QXVDBSample>());
                reference += Clock::now() - start;
            });
        rig.settle();
    }
    tessaly::bench::reportRatio(state, measured, reference);
    state.counters["selection_lock_us"] =
        tessaly::bench::nanosecondsPer(reference, state.iterations()) / 1000.0;
}
BENCHMARK(BM_SyncFavorites1000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts only the calling thread and leaves out time spent asleep or blocked. Two readings can be
// subtracted only if both were taken on the same thread. 1 s and 500,000,000 ns give 1.5.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_DownloadAllWaitCpu(benchmark::State& state)
{
    Rig rig;
    const auto& pack = rig.packs.addPack(FakePackKind::sample, 400, 1);
    const auto packUuid = pack.uuid;
    // Only the preview is written, so the single record leaves the job exactly one content file to
    // wait for.
    rig.write(rig.sampleFile(pack.records[0]["id"].get<std::string>(), 1));
    rig.packs.setFileLatencyMs(10000);
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        onWorker(
            [&]
            {
                // Both CPU readings are taken inside the worker because the clock belongs to the
                // thread. They enclose the wall-clock readings, so no CPU time of the job is
                // missed.
                const auto cpuStart = threadCpuSeconds();
                const auto start = Clock::now();
                QXVDownloadAllJob<QXVDBSample>(&rig.processor, juce::String(packUuid)).runJob();
                wall += std::chrono::duration<double>(Clock::now() - start).count();
                cpu += threadCpuSeconds() - cpuStart;
            });
        rig.settle(30000);
    }
    state.counters["thread_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = 1000.0 * wall / static_cast<double>(state.iterations());
    // A job that sleeps while it waits comes out near zero: 5 ms of CPU over 10 s would be 0.0005.
    // A busy loop would come out near 1.
    state.counters["cpu_per_wall"] = cpu / wall;
}
// One iteration only: nothing deletes the downloaded file between iterations, so a second one
// would have no download to wait for.
BENCHMARK(BM_DownloadAllWaitCpu)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
