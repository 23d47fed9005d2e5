// The wavetable-pack search at library size and one cloud page of it:
// - the local search over 1,000 packs holding 50,000 wavetables (30 %
//   downloaded) with 5,000 pack taggings, per query (no filter, downloaded
//   only, user only, one word, two tags) with and without the pack index of
//   the wavetable table: median and 95th percentile of the query and of the
//   whole local job, against reading the 1,000 packs alone;
// - one cloud page of 50 wavetable packs from the fake back-end on loopback:
//   the handling per item (checks, records, stale selects, picture checks,
//   counts, publishing), its statements per item, the longest wait of
//   another thread for the results lock and for the search lock while it
//   runs, against parsing the same answer alone; and the whole exchange;
// - building one "v3_search" event, against posting a small fixed event.

#include "BenchmarkFolders.h"
#include "BenchmarkSearchProcessor.h"
#include "BenchmarkTiming.h"
#include "managers/backend/CloudTestSupport.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/backend/QXVLocalSearchJob.h"
#include "support/AnalyticsTestRig.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;
using tessaly::bench::SearchBenchProcessor;

// The prefix tells the kinds of record apart (a for packs, b for authors, c for tags, d for
// wavetables), so each kind can count its own indexes from 0. uuidOf("aaaaaaaa", 7) gives
// "aaaaaaaa-0000-4000-8000-000000000007". The local library and the cloud page share this scheme.
std::string uuidOf(const char* prefix, int index)
{
    return juce::String::formatted("%s-0000-4000-8000-%012d", prefix, index).toStdString();
}

// Indexed modulo 10 for pack names and tag names, so the list has to keep ten entries. localQuery
// spells out some of these words and must change with them.
const char* const words[] = {"deep", "warm", "dark", "space", "glass",
                             "tape", "soft", "acid", "keys",  "pads"};

constexpr int packCount = 1000;
constexpr int wavetablesPerPack = 50;
constexpr int tagCount = 40;
constexpr int taggingsPerPack = 5;

// 1,000 packs (one in ten the user's) of 50 authors, 50 wavetables each (30 %
// downloaded), 5,000 pack taggings of 40 tags and 100 favourites.
void fillWavetableLibrary(SearchBenchProcessor& processor)
{
    // The fixed seed gives the runs with and without the index the same names and downloaded
    // flags, so their times can be compared.
    std::mt19937 random(11);
    processor.access().safeOperation(
        [&]
        {
            auto& storage = processor.access().storage();
            // One transaction spans all 56,190 rows written below (40 tags, 50 authors, 1,000
            // packs, 50,000 wavetables, 5,000 taggings, 100 favourites) in place of one per row.
            storage.begin();
            // Tag t is named by a word and the tens of t: tag 0 is "deep0", tag 7 "acid0" and tag
            // 23 "space2". The number keeps the 40 names distinct although there are ten words.
            for (int t = 0; t < tagCount; ++t)
                storage.replace(QXVDBTag{uuidOf("cccccccc", t),
                                         std::string(words[t % 10]) + std::to_string(t / 10), "Genre"});
            for (int a = 0; a < 50; ++a)
            {
                QXVDBWavetablePackAuthor author;
                author.uuid = uuidOf("bbbbbbbb", a);
                author.name = "Author " + std::to_string(a);
                storage.replace(author);
            }
            for (int i = 0; i < packCount; ++i)
            {
                QXVDBWavetablePack pack;
                pack.uuid = uuidOf("aaaaaaaa", i);
                pack.name = std::string(words[random() % 10]) + " " + words[random() % 10] + " " +
                            words[random() % 10];
                // Packs 0, 10, 20 and so on are the user's, 100 in all, and have an empty author
                // id. Since i % 50 picks the author, authors 0, 10, 20, 30 and 40 would fall on
                // user packs and so stay without one.
                pack.factory = i % 10 != 0;
                pack.recently_published = random() % 4 == 0;
                pack.author_id = pack.factory ? uuidOf("bbbbbbbb", i % 50) : "";
                storage.replace(pack);
                for (int w = 0; w < wavetablesPerPack; ++w)
                {
                    QXVDBWavetable table;
                    // The running number is unique over the whole library: table 7 of pack 3 is 3
                    // * 50 + 7 = 157.
                    table.uuid = uuidOf("dddddddd", i * wavetablesPerPack + w);
                    table.pack_id = pack.uuid;
                    table.name = "Table " + std::to_string(w);
                    table.display_name = table.name;
                    table.factory = pack.factory;
                    // Drawn per table, not per pack: the chance that none of a pack's 50 tables is
                    // downloaded is 0.7 to the power of 50, so practically every pack has some of
                    // both kinds.
                    table.downloaded = random() % 10 < 3;
                    storage.replace(table);
                }
                // Steps of 7 modulo 40 give a pack five different tags: pack 0 gets 0, 7, 14, 21
                // and 28. Tags 0 and 7 meet on packs whose index modulo 40 is 0, 19, 26 or 33,
                // which makes 100 packs carrying both tags of the two-tag query.
                for (int k = 0; k < taggingsPerPack; ++k)
                    storage.replace(QXVDBTagging{uuidOf("cccccccc", (i + k * 7) % tagCount), pack.uuid,
                                                 QXVTaggableTypes::wavetablePack});
                // Remainder 5 marks 100 packs as favourites, and all of them are factory packs
                // because the user's have remainder 0.
                if (i % 10 == 5)
                    storage.replace(QXVDBFavorite{pack.uuid, QXVTaggableTypes::wavetablePack, false});
            }
            storage.commit();
        });
}

// The number is shared with localQueryNames and with the first argument list of the benchmark's
// registration. A new case needs an entry in both, as the label reads the name array by this
// number without a range check.
QXVBackendSearchQueryData localQuery(int which)
{
    QXVBackendSearchQueryData query;
    query.isPackSearch = true;
    query.sort = 2;
    switch (which)
    {
    case 1:
        query.downloadedOnly = true;
        break;
    case 2:
        query.userOnly = true;
        break;
    case 3:
        query.textSearch = "deep";
        break;
    case 4:
        query.selectedTags = {"deep0", "acid0"};
        break;
    default:
        break;
    }
    return query;
}

const char* const localQueryNames[] = {"no filter", "downloaded_only", "user_only", "one word", "two tags"};

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median and the 95th percentile of the times, in milliseconds.
std::pair<double, double> medianAndP95(std::vector<Clock::duration> times)
{
    // Without this return, size() - 1 would wrap around for an empty list and the index below
    // would point outside it.
    if (times.empty())
        return {0.0, 0.0};
    std::sort(times.begin(), times.end());
    // Takes an existing sample without interpolating: with 10 times, 0.5 picks index 5 and 0.95
    // picks index 9. The minimum keeps a fraction of 1.0 on the last element. The list was passed
    // by value, so sorting leaves the caller's order alone.
    const auto at = [&](double fraction)
    { return milliseconds(times[std::min(times.size() - 1, static_cast<size_t>(fraction * times.size()))]); };
    return {at(0.5), at(0.95)};
}

// Arguments: the query (see localQueryNames) and whether the pack index is there.
void BM_LocalWavetablePackSearch(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    // Declared before the processor so that it is destroyed after it, and the folders last as long
    // as the processor does.
    tessaly::bench::ScopedBenchmarkFolders folders;
    SearchBenchProcessor processor;
    fillWavetableLibrary(processor);
    // Dropped after the fill, so both settings write their rows in the same way and differ just in
    // the searches that follow.
    if (!indexed)
        processor.access().safeOperation(
            [&] { processor.access().storage().execute("DROP INDEX IF EXISTS idx_wavetable_pack"_sql); });
    auto& search = *processor.backend->wavetables().packSearch;

    std::vector<Clock::duration> queries, jobs;
    Clock::duration queryTotal{}, reference{};
    size_t found = 0;
    // The framework's own time covers the query, the job and the reference together. The separate
    // figures come from the clock readings in the loop and are reported as counters.
    for (auto _ : state)
    {
        auto query = localQuery(which);
        const auto start = Clock::now();
        auto packs = processor.search().performLocalSearch<QXVDBWavetablePack>(query);
        const auto took = Clock::now() - start;
        queries.push_back(took);
        queryTotal += took;
        found = packs.size();
        benchmark::DoNotOptimize(packs);

        // The job is built before its clock starts and search() is called directly on this thread,
        // so neither construction nor waiting in a queue enters the job times.
        QXVLocalSearchJob<QXVDBWavetablePack> job(&processor, localQuery(which), search.getGeneration(), 0);
        const auto jobStart = Clock::now();
        auto answer = job.search();
        jobs.push_back(Clock::now() - jobStart);
        benchmark::DoNotOptimize(answer);

        // The reference is read in the same pass as the query, so a slow spell of the machine
        // falls on both sides of the ratio.
        const auto referenceStart = Clock::now();
        auto all = processor.access().getAll<QXVDBWavetablePack>(""_sql);
        reference += Clock::now() - referenceStart;
        benchmark::DoNotOptimize(all);
    }
    // The ratio sets the query alone against the reference; the job appears in its own two
    // counters.
    reportRatio(state, queryTotal, reference);
    const auto [queryMedian, queryP95] = medianAndP95(queries);
    const auto [jobMedian, jobP95] = medianAndP95(jobs);
    state.counters["query_median_ms"] = queryMedian;
    state.counters["query_p95_ms"] = queryP95;
    state.counters["job_median_ms"] = jobMedian;
    state.counters["job_p95_ms"] = jobP95;
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(std::string(localQueryNames[which]) + (indexed ? ", pack index" : ", no pack index"));
}
// Five queries with the index and without it make ten runs, and each run fills a library of its
// own before its loop starts.
BENCHMARK(BM_LocalWavetablePackSearch)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->ArgNames({"query", "index"})
    ->Unit(benchmark::kMillisecond);

//==============================================================================
// One wavetable-pack object of a cloud page, its pictures on disk.
nlohmann::json cloudPack(int index, const std::string& base)
{
    // Nested pairs that begin with a string become JSON objects, while the list of two such
    // objects under "tags" becomes an array. Genre tags use ids 0 to 6 and moods 7 to 9, so a
    // pack's two tags differ: pack 10 gets tags 3 and 8 and author 1. Tags and authors repeat
    // across the page, as 50 packs share nine authors.
    return {{"id", uuidOf("aaaaaaaa", index)},
            {"name", "Pack " + std::to_string(index)},
            {"tagline", "Tagline"},
            {"description", "Description"},
            {"primaryImageUrl", base + "/img/p.png"},
            {"primaryImageEtag", "\"e1\""},
            {"credited", false},
            {"favorited", index % 5 == 0},
            {"contentCount", 12},
            {"recentlyPublished", false},
            {"recentlyUpdated", false},
            {"defaultContent", false},
            {"tags",
             {{{"id", uuidOf("cccccccc", index % 7)},
               {"name", "Tag " + std::to_string(index % 7)},
               {"type", "Genre"}},
              {{"id", uuidOf("cccccccc", 7 + index % 3)},
               {"name", "Mood " + std::to_string(index % 3)},
               {"type", "Mood"}}}},
            {"wavetablePackAuthor",
             {{"id", uuidOf("bbbbbbbb", index % 9)},
              {"name", "Author"},
              {"primaryImageUrl", base + "/img/a.png"},
              {"primaryImageEtag", "\"a1\""}}}};
}

// The longest time a thread waited to take the lock while `running` held.
struct LockProbe
{
    explicit LockProbe(std::recursive_mutex& m) : lock(m) {}
    void start()
    {
        // Set before the thread exists; otherwise the worker could read false on its first check
        // and leave without measuring.
        running = true;
        worker = std::thread(
            [this]
            {
                while (running.load())
                {
                    const auto asked = Clock::now();
                    {
                        // The inner scope releases the lock before the clock is read again, so the
                        // measured time holds the wait plus one uncontended release, and the lock
                        // is free while the maximum is updated.
                        const std::lock_guard<std::recursive_mutex> guard(lock);
                    }
                    longest = std::max(longest, Clock::now() - asked);
                    std::this_thread::yield();
                }
            });
    }
    void stop()
    {
        // The worker may still be waiting for the lock and has to get it before it can end, so a
        // caller that holds this mutex here would wait in join() forever.
        running = false;
        worker.join();
    }
    std::recursive_mutex& lock;
    std::atomic<bool> running{false};
    std::thread worker;
    // A plain value written by the worker, so it may be read only after stop() has joined that
    // thread. It stays zero if the worker first runs after stop() has cleared the flag.
    Clock::duration longest{};
};

void BM_CloudWavetablePackPage(benchmark::State& state)
{
    using namespace tessaly::test;
    constexpr int items = 50;
    ScopedTestFolders folders;
    // Declared before the processor, so the back-end still exists while the processor is being
    // destroyed.
    FakeBackend fake;
    fake.setHealth(FakeBackend::Health::ok);
    fake.acceptEvents();
    CloudProcessor processor(fake.baseUrl());
    processor.content->setCloudMode(true, false);
    runMessageLoopFor(30);
    auto& search = *processor.content->wavetables().packSearch;

    const auto base = fake.baseUrl().toStdString();
    nlohmann::json collection = nlohmann::json::array();
    for (int i = 0; i < items; ++i)
    {
        collection.push_back(cloudPack(i, base));
        // Both pictures are put where the processor looks for them before anything is timed. Packs
        // 0, 9 and 18 share author 0, so an author's file is written several times with the same
        // content.
        for (const auto& picture :
             {processor.content->getImageFile<QXVDBWavetablePack>(juce::String(uuidOf("aaaaaaaa", i))),
              processor.content->getImageFile<QXVDBWavetablePackAuthor>(
                  juce::String(uuidOf("bbbbbbbb", i % 9)))})
        {
            picture.getParentDirectory().createDirectory();
            picture.replaceWithText("png");
        }
    }
    nlohmann::json chips = nlohmann::json::array();
    for (int t = 0; t < 10; ++t)
        chips.push_back({{"id", uuidOf("cccccccc", t)},
                         {"name", "Tag " + std::to_string(t)},
                         {"type", "Genre"},
                         {"count", 40 - t},
                         {"selected", false}});
    const auto page = FakeBackend::searchAnswer(collection, 4, 180, chips, "wavetablePacks");
    // Serialised once, ahead of the loop, so the parsing reference times the parse alone and reads
    // the same page that the fake serves.
    const auto text = page.dump();
    fake.routeGraphQLField("wavetablePacks", {FakeAnswer::json(page)});

    std::atomic<int> statements{0};
    std::atomic<bool> counting{false};
    // The hook stays installed for the whole run, but adds to the count only while the flag is
    // set, which keeps the statements of the exchange out. Both variables are atomic because the
    // hook may run on another thread than the one that sets the flag.
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string&)
                                            { statements += counting.load() ? 1 : 0; });
    Clock::duration handling{}, parsing{}, exchange{}, resultsWait{}, searchWait{};
    size_t rows = 0;
    int iteration = 0;
    // The loop runs on a thread of its own while this one, which ran the message loop above, waits
    // in join(). The totals are plain variables and are read here after the join.
    std::thread worker(
        [&]
        {
            for (auto _ : state)
            {
                auto query = search.getQuery();
                // The counter gives every iteration a new text ("bench 1", "bench 2"), so no pass
                // repeats the search of the one before.
                query.textSearch = "bench " + juce::String(++iteration);
                query.page = 1;
                search.setQuery(query, false);

                // The exchange with the fake as the pool runs it, the answer's handling included.
                QXVBrowserSearchRequest<QXVDBWavetablePack> whole(&processor, query, search.getGeneration());
                const auto exchangeStart = Clock::now();
                const auto response = whole.performRequest();
                exchange += Clock::now() - exchangeStart;

                // The handling alone, of the same answer, with another thread asking for the locks.
                search.setQuery(query, false);
                QXVBrowserSearchRequest<QXVDBWavetablePack> request(&processor, query,
                                                                    search.getGeneration());
                LockProbe results(search.results.resultsLock), searchLock(search.queryLock);
                results.start();
                searchLock.start();
                // Switched on after the probes have started and off before they are stopped, so
                // the count covers the timed call and not the set-up around it.
                counting = true;
                const auto start = Clock::now();
                request.onSuccess(response);
                handling += Clock::now() - start;
                counting = false;
                results.stop();
                searchLock.stop();
                resultsWait = std::max(resultsWait, results.longest);
                searchWait = std::max(searchWait, searchLock.longest);
                {
                    // Taken after the results probe has stopped, so this read adds nothing to the
                    // measured wait.
                    const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
                    rows = search.results.entries.size();
                }

                const auto parseStart = Clock::now();
                auto parsed = nlohmann::json::parse(text);
                parsing += Clock::now() - parseStart;
                benchmark::DoNotOptimize(parsed);
            }
        });
    worker.join();
    // The hook refers to local variables of this function and has to be removed before they go out
    // of scope.
    QXVDatabaseTestHooks::clear();
    // Checks the last iteration's list, so a page that was turned away is reported as an error and
    // not as a very fast handling.
    if (rows != static_cast<size_t>(items))
        state.SkipWithError("the page was not listed");
    reportRatio(state, handling / items, parsing / items);
    const double n = static_cast<double>(state.iterations());
    state.counters["handling_per_item_us"] =
        std::chrono::duration<double, std::micro>(handling).count() / (n * items);
    // Divided by iterations times items: with 40 iterations of 50 packs, 6,000 statements would
    // read as 3 per item. The two lock waits are maxima over the whole run and are not divided.
    state.counters["statements_per_item"] = statements.load() / (n * items);
    state.counters["results_lock_wait_max_us"] =
        std::chrono::duration<double, std::micro>(resultsWait).count();
    state.counters["search_lock_wait_max_us"] = std::chrono::duration<double, std::micro>(searchWait).count();
    state.counters["exchange_ms"] = std::chrono::duration<double, std::milli>(exchange).count() / n;
    // Gives requests still queued the chance to finish while the processor and the fake back-end
    // exist.
    waitUntilQueueEmpty(*processor.requests, 10000);
}
// The waits are maxima, which tend to grow with the number of tries, so a fixed count keeps runs
// comparable. Real time is used because the exchange waits for an answer over loopback, which CPU
// time would leave out.
BENCHMARK(BM_CloudWavetablePackPage)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

//==============================================================================
// The event of a page-1 answer of a chosen query (the counted search, the
// properties and the event up to its hand-over) against a small fixed event.
void BM_BuildSearchEvent(benchmark::State& state)
{
    using namespace tessaly::test;
    ScopedTestFolders folders;
    FakeBackend fake;
    AnalyticsTestProcessor processor(fake.baseUrl(), false);
    QXVBrowserSearch<QXVDBWavetablePack> search(&processor);
    auto query = search.getQuery();
    query.textSearch = "warm bass";
    query.selectedTags = {"Bass", "Dark"};
    query.favoritesOnly = true;
    // Built once outside the loop, so the reference pays for posting a ready object, whereas the
    // measured call also puts its properties together.
    const nlohmann::json fixed = {{"name", "Arp"}, {"count", 3}, {"flag", true}};
    processor.analytics->postEvent("v3_warm", fixed); // the common properties are read once
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // Both events are posted in the same pass and timed separately, since the framework's own
        // time is their sum.
        const auto start = Clock::now();
        search._reportSearch(query, 1, 57, false);
        measured += Clock::now() - start;
        const auto referenceStart = Clock::now();
        processor.analytics->postEvent("v3_bench", fixed);
        reference += Clock::now() - referenceStart;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_BuildSearchEvent)->Unit(benchmark::kMicrosecond);
} // namespace
