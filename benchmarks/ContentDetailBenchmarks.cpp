// The back-end's content objects becoming rows, with the processor pointed
// at the fake back-end: a 50-element wavetable page through the detail road
// (per element and in total, with its statements per element and the longest
// hold of the database lock among its steps) against one multi-row
// REPLACE of the same 50 records; the stale select over 10,000 stored rows
// with one and with 50 received records against the plain select of the
// same uuids; and a preset-pack picture creator whose picture is on disk
// against the two attribute reads of that file.

#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/requests/QXVContentDownloadRequest.h"

#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <ctime>

using namespace tessaly::test;
using tessaly::bench::Clock;

namespace
{
struct Rig
{
    ScopedTestFolders folders;
    FakeBackend fake;
    ContentBackendProcessor processor{fake.baseUrl()};
};

std::string uuidAt(int index, int family = 0)
{
    return juce::String::formatted("%08x-%04x-4000-8000-000000000000", index, family).toStdString();
}

// One wavetable object of a search page, its addresses on the fake: the
// tests' fixture object with a uuid, pack, author and full levels of its own.
nlohmann::json wavetableObject(int index, const std::string& base)
{
    auto object = detailObject<QXVDBWavetable>(
        uuidAt(index), {{"thumbnailLevels", std::vector<double>(QXVDBWavetable::thumbnailLevelCount, 0.5)}},
        base);
    object["name"] = "Table " + std::to_string(index);
    auto& pack = object["wavetablePack"];
    pack["id"] = uuidAt(index % 5, 1);
    pack["wavetablePackAuthor"]["id"] = uuidAt(index % 5, 2);
    return object;
}

// The thread's processor time so far (a step's figure without the time the
// thread was not running).
std::chrono::nanoseconds threadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct LongestStep
{
    Clock::duration wall{};
    std::chrono::nanoseconds cpu{};
};

// The longest of the road's database steps for these entries, each step
// timed on its own: every one is one safe operation, i.e. one hold of the
// database lock (the stale selects, the tagging delete and the upserts).
LongestStep longestDatabaseStep(QXVProcessorInterface* processor,
                                const std::vector<QXVDBContentEntry<QXVDBWavetable>>& entries)
{
    auto& records = *processor->getDatabaseManager()->getRecords();
    auto& search = *processor->getDatabaseManager()->getSearch();
    LongestStep longest;
    const auto timed = [&](auto&& step)
    {
        const auto cpuStart = threadCpuTime();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(step());
        longest.wall = std::max(longest.wall, Clock::now() - start);
        longest.cpu = std::max(longest.cpu, threadCpuTime() - cpuStart);
    };
    for (const auto& entry : entries)
    {
        const std::vector<QXVDBWavetable> received{entry.record};
        std::vector<QXVDBTagging> taggings;
        for (const auto& tag : entry.tags)
            taggings.push_back({tag.uuid, entry.record.uuid, entry.record.taggable_type});
        timed([&] { return search.getRecordsWithStaleEtag<QXVEtagColumn::primaryAsset>(received); });
        timed([&] { return search.getRecordsWithStaleEtag<QXVEtagColumn::previewAsset>(received); });
        timed([&] { return records.removeRecordTaggings(entry.record); });
        timed([&] { return records.upsertRecord(entry.record); });
        timed([&] { return records.upsertRecord(entry.pack); });
        timed([&] { return records.upsertRecord(entry.author); });
        timed([&] { return records.upsertRecords(entry.tags); });
        timed([&] { return records.upsertRecords(taggings); });
    }
    return longest;
}

void BM_WavetablePageDetailRoad(benchmark::State& state)
{
    Rig rig;
    constexpr int elements = 50;
    std::vector<nlohmann::json> page;
    for (int i = 0; i < elements; ++i)
        page.push_back(wavetableObject(i, rig.fake.baseUrl().toStdString()));
    auto* processor = &rig.processor;
    auto& access = rig.processor.database->getAccess();
    // The road as a content download runs it: records, stale selects, no preview request.
    const QXVDetailOptions options{true, false};

    std::vector<QXVDBContentEntry<QXVDBWavetable>> entries;
    std::vector<QXVDBWavetable> rows;
    for (const auto& object : page)
    {
        entries.push_back(*processContentDetailJson<QXVDBWavetable>(processor, object, options));
        rows.push_back(entries.back().record);
    }

    // Statements per element and the longest lock hold, in passes of their own.
    std::atomic<int> statements{0};
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string&) { ++statements; });
    for (const auto& object : page)
        benchmark::DoNotOptimize(processContentDetailJson<QXVDBWavetable>(processor, object, options));
    QXVDatabaseTestHooks::setStatementTrace(nullptr);
    LongestStep longestHold;
    for (int pass = 0; pass < 5; ++pass)
    {
        const auto step = longestDatabaseStep(processor, entries);
        longestHold.wall = std::max(longestHold.wall, step.wall);
        longestHold.cpu = std::max(longestHold.cpu, step.cpu);
    }

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        for (const auto& object : page)
            benchmark::DoNotOptimize(processContentDetailJson<QXVDBWavetable>(processor, object, options));
        measured += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(access.safeOperation([&] { access.storage().replaceRange(rows); }));
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured, reference);
    state.counters["per_element_us"] =
        tessaly::bench::nanosecondsPer(measured, state.iterations()) / 1000.0 / elements;
    state.counters["statements_per_element"] = static_cast<double>(statements.load()) / elements;
    state.counters["longest_lock_hold_us"] =
        std::chrono::duration<double, std::micro>(longestHold.wall).count();
    state.counters["longest_lock_hold_cpu_us"] =
        std::chrono::duration<double, std::micro>(longestHold.cpu).count();
}
BENCHMARK(BM_WavetablePageDetailRoad)->Unit(benchmark::kMillisecond);

void BM_StaleSelectOver10000Rows(benchmark::State& state)
{
    Rig rig;
    auto& access = rig.processor.database->getAccess();
    std::vector<QXVDBWavetable> stored;
    for (int i = 0; i < 10000; ++i)
    {
        auto record = wavetableRecord(uuidAt(i), "Table", true);
        record.primary_asset_etag = "\"wav-1\"";
        stored.push_back(record);
    }
    access.safeOperation([&] { access.storage().replaceRange(stored); });

    // Every other received record changed, spread over the table.
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<QXVDBWavetable> received;
    std::vector<std::string> uuids;
    for (size_t i = 0; i < count; ++i)
    {
        auto record = stored[(i * 197) % stored.size()];
        if (i % 2 == 0)
            record.primary_asset_etag = "\"wav-2\"";
        received.push_back(record);
        uuids.push_back(record.uuid);
    }
    auto& search = *rig.processor.database->getSearch();

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(search.getRecordsWithStaleEtag<QXVEtagColumn::primaryAsset>(received));
        measured += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(access.getAll<QXVDBWavetable>("WHERE uuid IN (?)"_sql, {uuids}));
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_StaleSelectOver10000Rows)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_PackPictureCreatorFileOnDisk(benchmark::State& state)
{
    Rig rig;
    QXVDBPresetPack pack;
    pack.uuid = uuidAt(7, 1);
    pack.factory = true;
    const auto picture =
        rig.processor.getBackendContentManager()->getPresetPackImageFile(juce::String(pack.uuid));
    picture.getParentDirectory().createDirectory();
    picture.replaceWithText("png");
    const juce::String address = rig.fake.url("/pack.png");

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        requestPresetPackImage(&rig.processor, pack, address);
        measured += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(picture.existsAsFile());
        benchmark::DoNotOptimize(picture.getSize());
        reference += Clock::now() - start;
    }
    if (!rig.processor.requests->getQueuedRequests().empty() || rig.fake.countExchanges() != 0)
        state.SkipWithError("the creator queued a request for a picture on disk");
    tessaly::bench::reportRatio(state, measured, reference);
}
BENCHMARK(BM_PackPictureCreatorFileOnDisk)->Unit(benchmark::kMicrosecond);
} // namespace
