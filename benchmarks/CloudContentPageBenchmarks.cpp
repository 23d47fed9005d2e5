// One cloud page of 50 presets or wavetables, served by the fake back-end on
// loopback: the whole request (transfer, reading, every item's records and
// file checks, applying the page), the handling alone per item, the
// statements per item, and the longest time the page's application holds
// the browser locks (the results lock is held inside it; the goal is under
// 1 ms, no database work there). Each beside parsing the same answer alone.

#include "BenchmarkFolders.h"
#include "BenchmarkSearchProcessor.h"
#include "BenchmarkTiming.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/backend/QXVSearchDocuments.h"
#include "support/BackendTestRig.h"
#include "support/FakeBackend.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;

constexpr int pageItems = 50;

std::string benchUuid(const char* prefix, int index)
{
    return juce::String::formatted("%s-0000-4000-8000-%012d", prefix, index).toStdString();
}

// The search processor in cloud mode, pointed at the fake, signed in.
class CloudPageProcessor : public tessaly::bench::SearchBenchProcessor
{
public:
    explicit CloudPageProcessor(const juce::String& backendUrl)
    {
        globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, backendUrl);
        backend->setCloudMode(true, false);
    }
    QXVAccountServiceInterface* getAccountService() override { return &account; }
    tessaly::test::TestAccountService account;
};

// Item i of the page: five packs of ten items, two tags each, every field the
// content detail road reads; addresses on a port nobody listens to (no
// request manager queues their downloads here).
template <typename T> nlohmann::json pageItem(int i)
{
    constexpr bool preset = std::is_same_v<T, QXVDBPreset>;
    const std::string base = "http://127.0.0.1:1/";
    nlohmann::json tags = nlohmann::json::array(
        {{{"id", benchUuid("cccccccc", i % 8)}, {"name", "Tag " + std::to_string(i % 8)}, {"type", "Genre"}},
         {{"id", benchUuid("cccccccc", 8 + i % 3)},
          {"name", "Mood " + std::to_string(i % 3)},
          {"type", "Mood"}}});
    nlohmann::json author{{"id", benchUuid("bbbbbbbb", i / 10)},
                          {"name", "Author"},
                          {"primaryImageUrl", base + "a.png"},
                          {"primaryImageEtag", "\"a1\""}};
    nlohmann::json pack{{"id", benchUuid("aaaaaaaa", i / 10)},
                        {"name", "Pack " + std::to_string(i / 10)},
                        {"tagline", "Tagline"},
                        {"description", "Description"},
                        {"primaryImageUrl", base + "p.png"},
                        {"primaryImageEtag", "\"p1\""},
                        {"credited", false},
                        {"favorited", false},
                        {"contentCount", 10},
                        {"recentlyPublished", false},
                        {"recentlyUpdated", false},
                        {"defaultContent", false},
                        {"tags", nlohmann::json::array()},
                        {QXVSearchKindNames<T>::authorField, author}};
    nlohmann::json item{{"id", benchUuid("dddddddd", i)},
                        {"name", "Item " + std::to_string(i)},
                        {"displayName", "Item " + std::to_string(i)},
                        {"thumbnailLevels", {0.5, 0.25, 0.125, 0.75}},
                        {"credited", false},
                        {"favorited", i % 10 == 0},
                        {"recentlyPublished", i % 4 == 0},
                        {"demoDownload", base + "demo.mp3"},
                        {"demoEtag", "\"d1\""},
                        {"tags", tags},
                        {QXVSearchKindNames<T>::packField, pack}};
    if constexpr (preset)
    {
        item.update({{"bpm", 120},
                     {"keyRoot", 2},
                     {"keyMode", 1},
                     {"presetFileDownload", base + "p.xml"},
                     {"fileEtag", "\"f1\""}});
        item["samples"] = nlohmann::json::array({{{"id", benchUuid("eeeeeeee", i)}}});
        item["wavetables"] = nlohmann::json::array();
    }
    else
        item.update({{"wavDownload", base + "w.wav"}, {"wavEtag", "\"w1\""}});
    return item;
}

template <typename T> std::string pageAnswer()
{
    nlohmann::json collection = nlohmann::json::array();
    for (int i = 0; i < pageItems; ++i)
        collection.push_back(pageItem<T>(i));
    nlohmann::json chips = nlohmann::json::array();
    for (int t = 0; t < 11; ++t)
        chips.push_back({{"id", benchUuid("cccccccc", t)},
                         {"name", "Tag " + std::to_string(t)},
                         {"type", "Genre"},
                         {"count", 5},
                         {"selected", false}});
    return tessaly::test::FakeBackend::searchAnswer(collection, 3, 150, chips,
                                                    QXVSearchKindNames<T>::rootField)
        .dump();
}

// A third of the items' content files are on disk (the file check finds them).
template <typename T> void placeContentFiles(CloudPageProcessor& processor)
{
    for (int i = 0; i < pageItems; i += 3)
    {
        const auto uuid = juce::String(benchUuid("dddddddd", i));
        const auto file = std::is_same_v<T, QXVDBPreset>
                              ? processor.backend->getPresetAssetFile(uuid, 0)
                              : processor.backend->getWavetableContentFile(uuid, 0);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("content");
    }
}

template <typename T> void BM_CloudContentPage(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    tessaly::test::FakeBackend fake;
    CloudPageProcessor processor(fake.baseUrl());
    placeContentFiles<T>(processor);
    const auto text = pageAnswer<T>();
    fake.routeGraphQLField(QXVSearchKindNames<T>::rootField,
                           {tessaly::test::FakeAnswer::text(text, 200, "application/json")});
    auto& search = *processor.backend->template getBrowserSearch<T>();
    QXVBackendSearchQueryData query = search.defaultQuery();
    query.textSearch = "bass";
    search.setQuery(query, false);
    query = search.getQuery();

    std::atomic<long> statements{0};
    std::atomic<bool> counting{false};
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string&)
                                            { statements += counting.load() ? 1 : 0; });
    Clock::duration roundTrip{}, handling{}, reference{}, longestApply{};
    size_t rows = 0;
    // Requests run off the message thread, as the request manager's pool does.
    std::thread worker(
        [&]
        {
            for (auto _ : state)
            {
                // The whole request against the fake: transfer, reading, records, application.
                QXVBrowserSearchRequest<T> request(&processor, query, search.getGeneration(), 0);
                auto start = Clock::now();
                benchmark::DoNotOptimize(request.performRequest());
                roundTrip += Clock::now() - start;

                // The handling alone: parse, read (all database and file work), apply.
                start = Clock::now();
                const auto document = nlohmann::json::parse(text);
                juce::String reason;
                counting = true;
                auto answer = request.readAnswer(document, reason);
                counting = false;
                const auto applyStart = Clock::now();
                if (answer.has_value())
                    search.applyAnswer(std::move(*answer));
                const auto end = Clock::now();
                handling += end - start;
                longestApply = std::max(longestApply, end - applyStart);

                start = Clock::now();
                benchmark::DoNotOptimize(nlohmann::json::parse(text));
                reference += Clock::now() - start;
            }
            const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
            rows = search.results.entries.size();
        });
    worker.join();
    QXVDatabaseTestHooks::clear();
    reportRatio(state, handling / pageItems, reference / pageItems);
    const double n = static_cast<double>(state.iterations());
    state.counters["item_us"] = std::chrono::duration<double, std::micro>(handling).count() / n / pageItems;
    state.counters["page_round_trip_ms"] = std::chrono::duration<double, std::milli>(roundTrip).count() / n;
    state.counters["round_trip_ratio"] =
        std::chrono::duration<double>(roundTrip).count() / std::chrono::duration<double>(reference).count();
    state.counters["statements_per_item"] = static_cast<double>(statements.load()) / n / pageItems;
    state.counters["locks_longest_us"] = std::chrono::duration<double, std::micro>(longestApply).count();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK_TEMPLATE(BM_CloudContentPage, QXVDBPreset)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CloudContentPage, QXVDBWavetable)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
