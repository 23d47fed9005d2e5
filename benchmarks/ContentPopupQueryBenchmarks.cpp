// The content pickers' background work over 10,000 presets in 300 packs with
// 60,000 taggings, in a database file as the plug-in keeps it: one refresh
// (packs with labels and removal flags, stored tags, search, grouping and
// every row's category) and one tag menu's counts, median and 95th percentile
// in ms, each beside the plain local search it contains; and the message
// thread's share of a refresh (reading the stored filters, writing them
// back), which runs no statement.

#include "BenchmarkFolders.h"
#include "BenchmarkSearchProcessor.h"
#include "BenchmarkTiming.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/browser/QXVContentPopupQuery.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::percentile;
using tessaly::bench::SearchBenchProcessor;

constexpr char category[] = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";

class PopupBenchProcessor : public SearchBenchProcessor
{
public:
    using SearchBenchProcessor::SearchBenchProcessor;
    QXVSessionInfo* getSessionInfo() override { return &session; }
    QXVSessionInfo session{this};
};

juce::String databaseFile()
{
    const auto folder = juce::File(juce::String(std::getenv("TESSALY_SUPPORT_DIR")));
    folder.createDirectory();
    return folder.getChildFile("brenvik.db").getFullPathName();
}

void fillLibrary(SearchBenchProcessor& processor)
{
    processor.access().safeOperation(
        [&]
        {
            auto& storage = processor.access().storage();
            storage.begin();
            for (int a = 0; a < 30; ++a)
            {
                QXVDBPresetPackAuthor author;
                author.uuid = "author-" + std::to_string(a);
                author.name = "Author " + std::to_string(a);
                storage.replace(author);
            }
            for (int p = 0; p < 300; ++p)
            {
                QXVDBPresetPack pack;
                pack.uuid = "pack-" + std::to_string(p);
                pack.name = " Pack " + std::to_string(p);
                pack.author_id = "author-" + std::to_string(p % 30);
                pack.factory = true;
                storage.replace(pack);
            }
            std::vector<QXVDBTag> tags;
            for (int t = 0; t < 120; ++t)
                tags.push_back(
                    {"tag-" + std::to_string(t), "Tag " + std::to_string(t), t < 8 ? category : "Mood"});
            storage.replaceRange(tags);
            std::vector<QXVDBPreset> presets(10000);
            std::vector<QXVDBTagging> taggings;
            for (int i = 0; i < 10000; ++i)
            {
                auto& preset = presets[static_cast<size_t>(i)];
                preset.uuid = "preset-" + std::to_string(i);
                preset.pack_id = "pack-" + std::to_string(i % 300);
                preset.name = preset.display_name = "Preset " + std::to_string((i * 7919) % 10000);
                preset.downloaded = true;
                preset.thumbnail_levels.assign(800, 1);
                for (int k = 0; k < 6; ++k)
                    taggings.push_back(
                        {"tag-" + std::to_string((i * 13 + k * 17) % 120), preset.uuid, "preset"});
            }
            storage.replaceRange(presets);
            storage.replaceRange(taggings);
            storage.commit();
        });
}

// A job's figures beside the plain search it contains.
void reportJob(benchmark::State& state, const std::vector<double>& jobs, const std::vector<double>& plain)
{
    state.counters["job_median_ms"] = percentile(jobs, 0.5);
    state.counters["job_p95_ms"] = percentile(jobs, 0.95);
    state.counters["plain_search_ms"] = percentile(plain, 0.5);
    state.counters["ratio_to_plain_search"] = percentile(jobs, 0.5) / percentile(plain, 0.5);
}

QXVContentPopupRequest allPresets(bool grouped = true)
{
    QXVContentPopupRequest request;
    if (grouped)
        request.groupingTagType = category;
    return request;
}

// A refresh's job body, with the preset picker's grouping (1) or without
// (0), beside the plain local search of the same query.
void BM_ContentPopupRefreshJob(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    PopupBenchProcessor processor(databaseFile());
    fillLibrary(processor);
    processor.backend->initReservedContentUuids();
    std::vector<double> jobs, plain;
    size_t rows = 0, packs = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto result =
            QXVContentPopupQuery<QXVDBPreset>::runRefresh(&processor, allPresets(state.range(0) != 0));
        jobs.push_back(tessaly::bench::milliseconds(Clock::now() - start));
        rows = result.rows.size();
        packs = result.packs.size();
        benchmark::DoNotOptimize(result);

        auto query = QXVContentPopup::buildQuery("All", {}, 3, {});
        const auto referenceStart = Clock::now();
        auto records = processor.search().performLocalSearch<QXVDBPreset>(query);
        plain.push_back(tessaly::bench::milliseconds(Clock::now() - referenceStart));
        benchmark::DoNotOptimize(records);
    }
    reportJob(state, jobs, plain);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["packs"] = static_cast<double>(packs);
    state.SetLabel(state.range(0) != 0 ? "grouped by category (presets)" : "no grouping");
}
BENCHMARK(BM_ContentPopupRefreshJob)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// A level-1 tag menu's counts beside the plain search of its base set.
void BM_ContentPopupTagCountsJob(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    PopupBenchProcessor processor(databaseFile());
    fillLibrary(processor);
    auto request = allPresets();
    request.current[0] = QXVDBTag{"tag-9", "Tag 9", "Mood"};
    std::vector<double> jobs, plain;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto tags = QXVContentPopupQuery<QXVDBPreset>::runTagCounts(&processor, "All", request, 1);
        jobs.push_back(tessaly::bench::milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(tags);
        auto query = QXVContentPopup::buildQuery("All", request.current, 1, {});
        const auto referenceStart = Clock::now();
        auto records = processor.search().performLocalSearch<QXVDBPreset>(query);
        plain.push_back(tessaly::bench::milliseconds(Clock::now() - referenceStart));
        benchmark::DoNotOptimize(records);
    }
    reportJob(state, jobs, plain);
}
BENCHMARK(BM_ContentPopupTagCountsJob)->Iterations(20)->Unit(benchmark::kMillisecond);

// The message thread's part of one refresh: read the stored filters and
// write the resolved filters back; beside one session property
// read and write as the plain reference.
void BM_ContentPopupRefreshMessageThreadPart(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    PopupBenchProcessor processor(databaseFile());
    auto session = processor.session.tree;
    const QXVContentPopup::TagLevels levels;
    Clock::duration measured{}, reference{};
    int64_t n = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        QXVContentPopupRequest request;
        request.stored = QXVContentPopup::readStoredFilters(session, "PRESETS_POPUP");
        request.groupingTagType = category;
        benchmark::DoNotOptimize(request);
        QXVContentPopup::storeResolvedFilters(session, "PRESETS_POPUP", (n++ % 2) == 0 ? "All" : "Favorites",
                                              levels);
        measured += Clock::now() - start;

        const auto referenceStart = Clock::now();
        auto value = session.getProperty("REFERENCE").toString();
        session.setProperty("REFERENCE", (n % 2) == 0 ? "All" : "Favorites", nullptr);
        benchmark::DoNotOptimize(value);
        reference += Clock::now() - referenceStart;
    }
    tessaly::bench::reportRatio(state, measured, reference);
    state.counters["goal_below_ms"] = 2.0;
}
BENCHMARK(BM_ContentPopupRefreshMessageThreadPart)->Iterations(2000)->Unit(benchmark::kMicrosecond);
} // namespace
