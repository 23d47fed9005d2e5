// The preset-pack search: a local search over a large library (with the
// statements it runs and how long it holds the database and search locks),
// the drill-down chips of a large result, the shuffle, and applying a cloud
// answer. Each runs beside a plain reference in the same benchmark and
// reports the ratio.

#include "BenchmarkFolders.h"
#include "BenchmarkSearchProcessor.h"
#include "BenchmarkTiming.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/backend/QXVLocalSearchJob.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeProcessorInterface.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <random>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;
using tessaly::bench::SearchBenchProcessor;

// Pads the index to twelve digits, so index 3 under "aaaaaaaa" ends in 000000000003. The same
// prefix and index give the same uuid everywhere, which is how the benchmarks below name packs
// that fillLibrary stored without passing them around.
std::string uuidOf(const char* prefix, int index)
{
    return juce::String::formatted("%s-0000-4000-8000-%012d", prefix, index).toStdString();
}

// Pack names, tag names and the query text draw on these ten words. Tag names depend on their
// order: moving "deep" or "acid" changes which tags the query selects.
const char* const words[] = {"deep", "warm", "dark", "space", "glass",
                             "tape", "soft", "acid", "keys",  "pads"};

// 2,000 packs of three-word names, 20,000 taggings of 40 tags, 500 favourites.
void fillLibrary(SearchBenchProcessor& processor)
{
    // The fixed seed gives the same library on each run, so timings are taken over equal data.
    std::mt19937 random(7);
    std::vector<QXVDBPresetPack> packs;
    std::vector<QXVDBTag> tags;
    std::vector<QXVDBTagging> taggings;
    // The word repeats every ten tags and the number counts the rounds, so all 40 names differ:
    // tag 0 is deep0, tag 7 is acid0 and tag 17 is acid1.
    for (int t = 0; t < 40; ++t)
        tags.push_back({uuidOf("cccccccc", t), std::string(words[t % 10]) + std::to_string(t / 10), "Genre"});
    for (int i = 0; i < 2000; ++i)
    {
        QXVDBPresetPack pack;
        pack.uuid = uuidOf("aaaaaaaa", i);
        pack.name =
            std::string(words[random() % 10]) + " " + words[random() % 10] + " " + words[random() % 10];
        pack.factory = true;
        pack.recently_published = random() % 4 == 0;
        packs.push_back(pack);
        // Steps of 7 share no factor with 40, so a pack's ten tags are all different; pack 0 gets
        // 0, 7, 14, 21, 28, 35, 2, 9, 16 and 23. Tags 0 and 7 meet on a pack whenever one of its
        // first nine steps lands on 0, which holds for 9 of every 40 packs, 450 in all.
        for (int k = 0; k < 10; ++k)
            taggings.push_back({tags[(i + k * 7) % 40].uuid, pack.uuid, QXVTaggableTypes::presetPack});
    }
    processor.access().safeOperation(
        [&]
        {
            auto& storage = processor.access().storage();
            // One begin and commit around all 22,540 writes spares a transaction for each of them.
            storage.begin();
            for (const auto& pack : packs)
                storage.replace(pack);
            for (const auto& tag : tags)
                storage.replace(tag);
            for (const auto& tagging : taggings)
                storage.replace(tagging);
            // Every fourth pack is a favourite; the last index is 499 * 4 = 1996, inside the 2,000
            // packs.
            for (int f = 0; f < 500; ++f)
                storage.replace(QXVDBFavorite{packs[static_cast<size_t>(f * 4)].uuid,
                                              QXVTaggableTypes::presetPack, false});
            storage.commit();
        });
}

// Returns a fresh query on each call, so a search that alters its query can't affect the next
// pass. Both tags exist in the filled library, as numbers 0 and 7.
QXVBackendSearchQueryData libraryQuery()
{
    QXVBackendSearchQueryData query;
    query.textSearch = "deep warm dark";
    query.selectedTags = {"deep0", "acid0"};
    query.sort = 2;
    return query;
}

// Local search: wall time of the search and of the final statement alone,
// the statements per search, and the time the database lock (the search's
// safe operation) and the search lock (publishing) are held.
void BM_LocalPackSearch(benchmark::State& state)
{
    // Declared before the processor so that the folders are set up first and outlive it.
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor;
    fillLibrary(processor);
    auto& search = *processor.backend->presets().packSearch;
    std::atomic<int> statements{0};
    std::atomic<bool> counting{false};
    // The hook sees statements from the whole benchmark but adds one only while the flag is up,
    // which is during job.search(). The repeated query and the reference below therefore don't
    // count. Both variables are atomic, so the hook may run on another thread.
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string&)
                                            { statements += counting.load() ? 1 : 0; });
    Clock::duration measured{}, reference{}, databaseLock{}, searchLock{};
    size_t found = 0;
    for (auto _ : state)
    {
        QXVLocalSearchJob<QXVDBPresetPack> job(&processor, libraryQuery(), search.getGeneration(), 0);
        counting = true;
        const auto start = Clock::now();
        auto answer = job.search();
        counting = false;
        // The row count is read here because the answer is moved away when it is published.
        found = answer.rows.size();
        const auto publish = Clock::now();
        search.applyAnswer(std::move(answer));
        const auto end = Clock::now();
        measured += end - start;
        searchLock += end - publish;

        // The main query's safe operation, during which the database lock is held.
        auto again = libraryQuery();
        const auto queryStart = Clock::now();
        // Runs the main query a second time on its own, since its share can't be separated out
        // from the job's search above. This time goes into the lock counter and not into the
        // measured total.
        benchmark::DoNotOptimize(processor.search().performLocalSearch<QXVDBPresetPack>(again));
        databaseLock += Clock::now() - queryStart;

        // The uuid list is built before the reference clock starts, so only the statement is
        // timed.
        std::vector<std::string> all;
        for (int i = 0; i < 2000; ++i)
            all.push_back(uuidOf("aaaaaaaa", i));
        const auto referenceStart = Clock::now();
        auto alone = processor.access().safeOperation(
            [&]
            {
                // The values bind in the order of the question marks. The false keeps the tag
                // filter on; true would let every tag through. Grouping gives one row per pack,
                // and the count of at least 2 demands both names, so a pack with deep0 alone drops
                // out and 450 remain.
                return processor.access().storage().selectAll<QXVDBPresetPack>(
                    "LEFT JOIN tagging ON tagging.taggable_uuid = {0}.uuid AND tagging.taggable_type = ? "
                    "LEFT JOIN tag ON tag.uuid = tagging.tag_uuid WHERE {0}.uuid IN (?) AND (tag.name IN (?) "
                    "OR ?) "
                    "GROUP BY {0}.uuid HAVING COUNT(DISTINCT tag.name) >= ? ORDER BY {0}.name COLLATE NOCASE"_sql,
                    {std::string(QXVTaggableTypes::presetPack), all,
                     std::vector<std::string>{"deep0", "acid0"}, false, int64_t{2}});
            });
        reference += Clock::now() - referenceStart;
        benchmark::DoNotOptimize(alone);
    }
    // The hook refers to the two local atomics, so it has to be removed before this function
    // returns.
    QXVDatabaseTestHooks::clear();
    reportRatio(state, measured, reference);
    // The totals cover all passes; dividing by their number gives figures for one search.
    const double n = static_cast<double>(state.iterations());
    state.counters["statements"] = statements.load() / n;
    state.counters["db_lock_us"] = std::chrono::duration<double, std::micro>(databaseLock).count() / n;
    state.counters["search_lock_us"] = std::chrono::duration<double, std::micro>(searchLock).count() / n;
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_LocalPackSearch)->Unit(benchmark::kMillisecond);

// The chips of 500 result packs against reading their taggings alone.
void BM_DrilldownTags(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor;
    fillLibrary(processor);
    std::vector<QXVDBPresetPack> packs(500);
    std::vector<std::string> uuids;
    for (int i = 0; i < 500; ++i)
    {
        // Every third pack of the library, up to index 1497. Only the uuid is set, which is enough
        // to find the stored taggings.
        packs[static_cast<size_t>(i)].uuid = uuidOf("aaaaaaaa", i * 3);
        uuids.push_back(packs[static_cast<size_t>(i)].uuid);
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // One selected name is a real tag; the other matches none, as library tag names all end in
        // a digit.
        auto chips = processor.search().getDrilldownTags(packs, {"deep0", "nothing"});
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(chips);
        const auto referenceStart = Clock::now();
        // Reads ten taggings for each of the 500 packs, 5,000 rows.
        auto rows = processor.access().getAll<QXVDBTagging>("WHERE taggable_uuid IN (?)"_sql, {uuids});
        reference += Clock::now() - referenceStart;
        benchmark::DoNotOptimize(rows);
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_DrilldownTags)->Unit(benchmark::kMicrosecond);

// The shuffle of 2,000 packs against copying them.
void BM_Shuffle(benchmark::State& state)
{
    std::vector<QXVDBPresetPack> packs(2000);
    for (size_t i = 0; i < packs.size(); ++i)
    {
        packs[i].uuid = uuidOf("aaaaaaaa", static_cast<int>(i));
        packs[i].name = "Pack " + std::to_string(i);
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto referenceStart = Clock::now();
        // The copy serves twice: its cost is the reference, and the shuffle then works on it, so
        // each pass starts from the unshuffled order.
        auto copy = packs;
        reference += Clock::now() - referenceStart;
        const auto start = Clock::now();
        QXVDatabaseSearch::shuffle(copy, QXVDatabaseSearch::shuffleSeed(0.25f));
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(copy);
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_Shuffle)->Unit(benchmark::kMicrosecond);

// A 50-pack cloud answer applied (records, stale selects, picture checks,
// counts), per pack, against parsing the same answer alone.
void BM_CloudAnswer(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor;
    nlohmann::json collection = nlohmann::json::array();
    for (int i = 0; i < 50; ++i)
    {
        const auto uuid = uuidOf("aaaaaaaa", i);
        // Nested pairs that start with a string become JSON objects; the extra braces around the
        // tag make a list of one. Seven tags and nine authors are shared among the 50 packs, so
        // the same related records come up repeatedly within one answer.
        collection.push_back(
            {{"id", uuid},
             {"name", "Pack " + std::to_string(i)},
             {"tagline", "Tagline"},
             {"description", "Description"},
             {"primaryImageUrl", "http://127.0.0.1:1/p.png"},
             {"primaryImageEtag", "\"e1\""},
             {"credited", false},
             {"favorited", i % 5 == 0},
             {"contentCount", 12},
             {"recentlyPublished", false},
             {"recentlyUpdated", false},
             {"defaultContent", false},
             {"tags", {{{"id", uuidOf("cccccccc", i % 7)}, {"name", "Tag"}, {"type", "Genre"}}}},
             {"harlunePresetPackAuthor",
              {{"id", uuidOf("bbbbbbbb", i % 9)}, {"name", "Author"}, {"primaryImageEtag", "\"a1\""}}}});
        // The pictures are on disk: the checks run, nothing is requested.
        const auto picture = processor.backend->getPresetPackImageFile(juce::String(uuid));
        // Writing a file doesn't create its parent folder, so that comes first.
        picture.getParentDirectory().createDirectory();
        picture.replaceWithText("png");
    }
    // Kept as text so that the reference and the measured part parse the same bytes.
    const auto text = nlohmann::json{{"data",
                                      {{"harlunePresetPacks",
                                        {{"collection", collection},
                                         {"metadata",
                                          {{"currentPage", 1},
                                           {"drillDownTags", nlohmann::json::array()},
                                           {"limitValue", 50},
                                           {"totalCount", 50},
                                           {"totalPages", 1}}}}}}}}
                          .dump();
    QXVBackendSearchQueryData query;
    query.isPackSearch = true;
    QXVBrowserSearchRequest<QXVDBPresetPack> request(&processor, query);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        const auto referenceStart = Clock::now();
        const auto parsed = nlohmann::json::parse(text);
        reference += Clock::now() - referenceStart;
        const auto start = Clock::now();
        // Parsed again inside the measured time, so the ratio includes the parse itself: a ratio
        // of 3 means that applying the answer costs about twice as much as parsing it.
        const auto document = nlohmann::json::parse(text);
        juce::String reason;
        auto answer = request.readAnswer(document, reason);
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(answer);
        benchmark::DoNotOptimize(parsed);
    }
    // Dividing both totals by the 50 packs turns them into per-pack times and leaves the ratio as
    // it was.
    reportRatio(state, measured / 50, reference / 50);
}
BENCHMARK(BM_CloudAnswer)->Unit(benchmark::kMillisecond);
} // namespace
