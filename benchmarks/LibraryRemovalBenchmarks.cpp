// Removal from the library: a factory pack of 1,000 wavetables removed (from
// the call until its message arrives: the job's database steps, cached
// results, counts and the queueing of its file job) against the chunked
// upsert of the same 1,000 rows alone, and the protection test of a pack with
// 500 downloaded records on the message thread against the read of those
// records alone.

#include "constants/QXVMessageNames.h"
#include "managers/content/ContentTestSupport.h"
#include "support/MessageLoop.h"

#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>

using namespace tessaly::test;
using tessaly::bench::Clock;

namespace
{
constexpr const char* packUuid = "aaaaaaaa-0000-4000-8000-000000000001";

struct Rig
{
    Rig()
    {
        QXVDBWavetablePack pack;
        pack.uuid = packUuid;
        pack.factory = true;
        records().upsertRecord(pack);
        processor.content->initReservedContentUuids();
    }

    QXVDatabaseRecords& records() { return *processor.database->getRecords(); }

    std::vector<QXVDBWavetable> tables(int count)
    {
        std::vector<QXVDBWavetable> list(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            auto& table = list[static_cast<size_t>(i)];
            table.uuid = juce::String::formatted("eeeeeeee-0000-4000-8000-%012d", i).toStdString();
            table.pack_id = packUuid;
            table.downloaded = true;
        }
        return list;
    }

    ScopedTestFolders folders;
    ContentBackendProcessor processor;
};

void BM_FactoryPackRemoval1000(benchmark::State& state)
{
    Rig rig;
    const auto rows = rig.tables(1000);
    int removed = 0;
    QXVMessageListener listener(&rig.processor);
    listener.messageHandler = [&](const QXVMessage*) { ++removed; };
    listener.listenForMessage(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY);
    auto& wavetables = rig.processor.content->wavetables();

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(rig.records().upsertRecords(rows));
        reference += Clock::now() - start;

        const int before = removed;
        start = Clock::now();
        wavetables.removePackFromLibrary(packUuid);
        dispatchUntil([&] { return removed > before; }, 60000);
        measured += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_FactoryPackRemoval1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PackProtectionTest500(benchmark::State& state)
{
    Rig rig;
    rig.records().upsertRecords(rig.tables(500));
    auto& wavetables = rig.processor.content->wavetables();

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(wavetables.isProtectedFromRemoval(packUuid));
        measured += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(rig.records().getRecordsInPack<QXVDBWavetable>(packUuid, true));
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_PackProtectionTest500)->Unit(benchmark::kMicrosecond);
} // namespace
