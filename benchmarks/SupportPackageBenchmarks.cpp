// "Collect support info" over a 50 MB content database: the wall time of the
// whole job and the message thread's part (the call, which builds the preset
// state and queues the job), beside a plain copy of the database file in the
// same run (the reference of the ratio).

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVVersion.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVLogger.h"
#include "managers/support/QXVSupportPackage.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

using tessaly::bench::Clock;

namespace
{
double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_SupportPackage_Job50MB(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    auto& pools = *processor->getThreadPoolManager();
    tessaly::test::waitUntilNoJobs(pools, 30000);
    const auto path = processor->getDatabaseManager()->getDatabasePath();
    {
        // Half random, half repetitive rows, as a library of text and blobs.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE, 5000);
        db.exec("CREATE TABLE bench_rows (payload BLOB)");
        db.exec("BEGIN");
        for (int i = 0; i < 25; ++i)
            db.exec("INSERT INTO bench_rows VALUES (randomblob(1000000))");
        for (int i = 0; i < 25; ++i)
            db.exec("INSERT INTO bench_rows VALUES (zeroblob(1000000))");
        db.exec("COMMIT");
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const juce::File database(path);
    const auto plainCopy = folders.root().getChildFile("plain-copy.db");

    Clock::duration wall{}, messageThread{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        collectSupportPackage(processor.get(), {}, -1);
        const auto returned = Clock::now();
        tessaly::test::waitUntilNoJobs(pools, 60000);
        const auto done = Clock::now();
        wall += done - start;
        messageThread += returned - start;

        const auto copyStart = Clock::now();
        database.copyFileTo(plainCopy);
        reference += Clock::now() - copyStart;
        plainCopy.deleteFile();
        tessaly::test::runMessageLoopFor(5);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["job_wall_ms"] = ms(wall) / n;
    state.counters["message_thread_ms"] = ms(messageThread) / n;
    state.counters["plain_copy_ms"] = ms(reference) / n;
    state.counters["wall_per_copy"] = ms(wall) / ms(reference);
    state.counters["database_mb"] = static_cast<double>(database.getSize()) / 1.0e6;
    processor.reset();
}
BENCHMARK(BM_SupportPackage_Job50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
