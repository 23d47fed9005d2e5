// The local search of presets and wavetables over a library of 10,000 records
// each, in memory and in a file as the plug-in keeps it: the milliseconds per
// query (median and 95th percentile) of eight query shapes beside a plain
// read of the library's downloaded records, the drill-down chips of the whole
// downloaded library, a whole job with the time its publishing holds the
// browser's locks, and the heap bytes of 10,000 rows.

#include "BenchmarkFolders.h"
#include "BenchmarkSearchProcessor.h"
#include "BenchmarkTiming.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVLocalSearchJob.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeProcessorInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::percentile;
using tessaly::bench::SearchBenchProcessor;

constexpr int recordCount = 10000;

std::string uuidOf(const char* prefix, int index)
{
    return juce::String::formatted("%s-0000-4000-8000-%012d", prefix, index).toStdString();
}

const char* const fillers[] = {"warm",   "dark",  "glass", "tape", "soft", "acid", "keys",
                               "pads",   "wide",  "thin",  "grit", "lush", "cold", "bright",
                               "hollow", "round", "sharp", "deep", "airy", "dry"};

// 10,000 records of T in 250 packs by 60 authors, 400 tags, 40,000 taggings,
// 1,000 favourites, 80 % downloaded. The word "common" is in about 10 % of the
// names, "rare" in about 0.1 %.
template <typename T> void fillLibrary(SearchBenchProcessor& processor, size_t thumbnailBytes)
{
    using Pack = typename QXVContentKind<T>::Pack;
    using Author = typename QXVContentKind<T>::Author;
    const std::string kind = T().taggable_type;
    std::mt19937 random(11);
    std::vector<Author> authors(60);
    for (int a = 0; a < 60; ++a)
    {
        authors[static_cast<size_t>(a)].uuid = uuidOf("dddddddd", a);
        authors[static_cast<size_t>(a)].name = "Author " + std::to_string(a);
    }
    std::vector<Pack> packs(250);
    for (int p = 0; p < 250; ++p)
    {
        packs[static_cast<size_t>(p)].uuid = uuidOf("aaaaaaaa", p);
        packs[static_cast<size_t>(p)].name = "Pack " + std::to_string(p);
        packs[static_cast<size_t>(p)].author_id = authors[static_cast<size_t>(p % 60)].uuid;
    }
    std::vector<QXVDBTag> tags;
    for (int t = 0; t < 400; ++t)
        tags.push_back({uuidOf("cccccccc", t), "Tag" + std::to_string(t), "Genre"});
    std::vector<T> records(recordCount);
    std::vector<QXVDBTagging> taggings;
    for (int i = 0; i < recordCount; ++i)
    {
        auto& record = records[static_cast<size_t>(i)];
        record.uuid = uuidOf("bbbbbbbb", i);
        record.pack_id = packs[static_cast<size_t>(i % 250)].uuid;
        std::string name = std::string(fillers[random() % 20]) + " " + fillers[random() % 20];
        if (i % 10 == 3)
            name += " common";
        if (i % 1000 == 7)
            name += " rare";
        record.name = name;
        record.display_name = name + " " + std::to_string(i);
        record.factory = i % 5 != 0;
        record.downloaded = i % 5 != 4;
        record.recently_published = i % 7 == 0;
        record.thumbnail_levels.assign(thumbnailBytes, static_cast<char>(i & 0x7f));
        for (int k = 0; k < 4; ++k)
            taggings.push_back({tags[static_cast<size_t>((i * 13 + k * 101) % 400)].uuid, record.uuid, kind});
    }
    processor.access().safeOperation(
        [&]
        {
            auto& storage = processor.access().storage();
            storage.begin();
            storage.replaceRange(authors);
            for (const auto& pack : packs)
                storage.replace(pack);
            storage.replaceRange(tags);
            storage.replaceRange(records);
            storage.replaceRange(taggings);
            for (int f = 0; f < 1000; ++f)
                storage.replace(QXVDBFavorite{records[static_cast<size_t>(f * 10 + 1)].uuid, kind, false});
            storage.commit();
        });
}

QXVBackendSearchQueryData shapeQuery(int shape)
{
    QXVBackendSearchQueryData query;
    query.sort = 1;
    query.downloadedOnly = true;
    switch (shape)
    {
    case 1:
        query.textSearch = "common";
        break;
    case 2:
        query.textSearch = "rare";
        break;
    case 3:
        query.textSearch = "warm dark common";
        break;
    case 4:
        query.selectedTags = {"Tag7"};
        break;
    case 5:
        query.selectedTags = {"Tag7", "Tag108"};
        break;
    case 6:
        query.favoritesOnly = true;
        break;
    case 7:
        query.pack = juce::String(uuidOf("aaaaaaaa", 17));
        break;
    default:
        break;
    }
    return query;
}

const char* const shapeNames[] = {"empty text", "common word", "rare word",  "three words",
                                  "one tag",    "two tags",    "favourites", "one pack"};

// The database of a run: in memory (0) or a file in the run's
// support folder (1), as the plug-in keeps it.
juce::String databasePathOf(int64_t storage)
{
    if (storage == 0)
        return ":memory:";
    const auto folder = juce::File(juce::String(std::getenv("TESSALY_SUPPORT_DIR")));
    folder.createDirectory();
    return folder.getChildFile("brenvik.db").getFullPathName();
}

// One query shape over the library: ms per query, median and 95th
// percentile, beside a plain read of the library's downloaded records.
template <typename T> void searchShape(benchmark::State& state, size_t thumbnailBytes)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor(databasePathOf(state.range(1)));
    fillLibrary<T>(processor, thumbnailBytes);
    const int shape = static_cast<int>(state.range(0));
    state.SetLabel(std::string(shapeNames[shape]) + (state.range(1) == 0 ? " (in memory)" : " (file)"));
    std::vector<double> times, references;
    size_t found = 0;
    for (auto _ : state)
    {
        auto query = shapeQuery(shape);
        const auto start = Clock::now();
        auto records = processor.search().performLocalSearch<T>(query);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        found = records.size();
        benchmark::DoNotOptimize(records);

        const auto referenceStart = Clock::now();
        auto plain = processor.access().getAll<T>("WHERE {T}.downloaded = ?"_sql, {true});
        references.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - referenceStart).count());
        benchmark::DoNotOptimize(plain);
    }
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["plain_read_ms"] = percentile(references, 0.5);
    state.counters["ratio_to_plain_read"] = percentile(times, 0.5) / percentile(references, 0.5);
    state.counters["found"] = static_cast<double>(found);
    // The goal beside the figure: a median under 5 ms for a result of at
    // most 1,000 records, else at most twice the plain read.
    if (found <= 1000)
        state.counters["goal_median_below_ms"] = 5.0;
    else
        state.counters["goal_ratio_at_most"] = 2.0;
}

void BM_PresetSearch(benchmark::State& state)
{
    searchShape<QXVDBPreset>(state, 800);
}
BENCHMARK(BM_PresetSearch)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

void BM_WavetableSearch(benchmark::State& state)
{
    searchShape<QXVDBWavetable>(state, 1920);
}
BENCHMARK(BM_WavetableSearch)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The chips of the empty query's records, beside reading their taggings alone.
void BM_ContentDrilldownTags(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor;
    fillLibrary<QXVDBPreset>(processor, 800);
    auto query = shapeQuery(0);
    const auto records = processor.search().performLocalSearch<QXVDBPreset>(query);
    std::vector<std::string> uuids;
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto chips = processor.search().getDrilldownTags(records, {"Tag7"});
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(chips);
        const auto referenceStart = Clock::now();
        auto rows = processor.access().getAll<QXVDBTagging>("WHERE taggable_uuid IN (?)"_sql, {uuids});
        reference += Clock::now() - referenceStart;
        benchmark::DoNotOptimize(rows);
    }
    tessaly::bench::reportRatio(state, measured, reference);
    state.counters["records"] = static_cast<double>(records.size());
    state.counters["chips_ms"] =
        std::chrono::duration<double, std::milli>(measured).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ContentDrilldownTags)->Iterations(20)->Unit(benchmark::kMillisecond);

// The bytes that stored rows hold: the rows themselves and what their texts
// and thumbnails keep on the heap.
template <typename Row> double rowBytes(const std::vector<Row>& rows)
{
    const auto text = [](const std::string& value)
    { return value.capacity() > 15 ? static_cast<double>(value.capacity() + 1) : 0.0; };
    double bytes = static_cast<double>(rows.capacity() * sizeof(Row));
    for (const auto& row : rows)
    {
        const auto& r = row.record;
        bytes += static_cast<double>(r.thumbnail_levels.capacity());
        for (const auto* value :
             {&r.uuid, &r.pack_id, &r.taggable_type, &r.name, &r.display_name, &r.path, &r.primary_asset_etag,
              &r.preview_asset_etag, &row.pack.uuid, &row.pack.name, &row.pack.author_id,
              &row.pack.taggable_type, &row.author.uuid, &row.author.name, &row.author.taggable_type})
            bytes += text(*value);
    }
    return bytes;
}

// A whole job of the empty query (search, packs and authors, counts, chips)
// and its publishing, which holds the search lock and swaps the rows in
// under the results lock; then the memory of 10,000 stored rows.
void BM_ContentSearchJob(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor;
    fillLibrary<QXVDBPreset>(processor, 800);
    auto& search = *processor.backend->presets().contentSearch;
    std::vector<double> jobs, publishing;
    for (auto _ : state)
    {
        search.setQuery(shapeQuery(0), false);
        QXVLocalSearchJob<QXVDBPreset> job(&processor, shapeQuery(0), search.getGeneration(), 0);
        const auto start = Clock::now();
        auto answer = job.search();
        const auto searched = Clock::now();
        {
            // The previous rows are freed here, so the publishing time below
            // is the time the locks are held.
            const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
            std::vector<QXVDBContentEntry<QXVDBPreset>>().swap(search.results.entries);
        }
        const auto publish = Clock::now();
        search.applyAnswer(std::move(answer));
        const auto end = Clock::now();
        jobs.push_back(
            std::chrono::duration<double, std::milli>((searched - start) + (end - publish)).count());
        publishing.push_back(std::chrono::duration<double, std::milli>(end - publish).count());
    }
    state.counters["job_median_ms"] = percentile(jobs, 0.5);
    state.counters["job_p95_ms"] = percentile(jobs, 0.95);
    state.counters["publish_locks_max_ms"] = percentile(publishing, 1.0);
    state.counters["goal_locks_below_ms"] = 1.0;

    // 10,000 rows: every record, downloaded or not.
    {
        const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
        search.results.entries.clear();
        search.results.entries.shrink_to_fit();
    }
    auto all = shapeQuery(0);
    all.downloadedOnly = false;
    search.setQuery(all, false);
    QXVLocalSearchJob<QXVDBPreset> job(&processor, all, search.getGeneration(), 0);
    search.applyAnswer(job.search());
    state.counters["rows"] = static_cast<double>(search.results.entries.size());
    state.counters["rows_MB"] = rowBytes(search.results.entries) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ContentSearchJob)->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace
