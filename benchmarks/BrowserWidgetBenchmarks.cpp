#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVBrowserSearchControls.h"
#include "ui/browser/QXVBrowserTabBar.h"

#include <benchmark/benchmark.h>

#include <thread>

// The browser's filter bar and tabs: the paint of one search-controls bar
// (978 x 619 with its backplate, twelve tag rows and six categories) and of
// the tab bar at scale 1 and 2 beside a plain fill, the tag strip's rebuild
// for 200 tags and a bar's refresh from its search, and one frame of the
// three tab meters playing and idle, with the repaints an idle frame asks for.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

std::vector<QXVDrilldownTag> someTags(int n)
{
    std::vector<QXVDrilldownTag> tags;
    for (int i = 0; i < n; ++i)
    {
        QXVDrilldownTag t;
        t.tag.name = "Tag " + std::to_string(i);
        t.tag.uuid = "uuid-" + std::to_string(i);
        t.count = 1 + i;
        t.selected = i % 5 == 0;
        tags.push_back(t);
    }
    return tags;
}

// A preset bar whose search holds twelve drill-down tags, refreshed.
struct FilledBar
{
    FilledBar()
    {
        auto& search = *processor.getBackendContentManager()->getBrowserSearch<QXVDBPreset>();
        {
            const std::lock_guard<std::recursive_mutex> guard(search.results.resultsLock);
            search.results.drilldownTags = someTags(12);
        }
        QXVBackendSearchQueryData query;
        query.textSearch = "warm";
        query.selectedTags = {"Bass", "Tag 0"};
        query.totalCount = 500;
        search.setQuery(query, false);
        bar.setBounds(0, 0, 978, 619);
        bar.refreshFromSearch();
    }
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVBrowserSearchControls<QXVDBPreset> bar{&processor};
};

void BM_BrowserSearchControlsPaint(benchmark::State& state)
{
    FilledBar filled;
    timePaintBesideFill(state, 978, 619,
                        [&](juce::Graphics& g) { filled.bar.paintEntireComponent(g, true); });
}
BENCHMARK(BM_BrowserSearchControlsPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BrowserTabBarPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVBrowserTabBar tabs(&processor);
    tabs.setBounds(0, 0, 472, 32);
    timePaintBesideFill(state, 472, 32, [&](juce::Graphics& g) { tabs.paintEntireComponent(g, true); });
}
BENCHMARK(BM_BrowserTabBarPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The strip rebuilt for 200 tags; reference: copying the same tags.
void BM_BrowserTagStripUpdate(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVBrowserTags strip(&processor, 2);
    strip.setBounds(0, 0, 202, 255);
    const auto tags = someTags(200);
    QXVBackendSearchQueryData query;
    query.totalCount = 1000;
    std::vector<double> measured, reference;
    for (auto _ : state)
    {
        auto start = Clock::now();
        strip.updateFromSearchState(tags, query);
        measured.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        auto copy = tags;
        benchmark::DoNotOptimize(copy.data());
        reference.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["update_ms"] = median(measured);
    state.counters["copy_ms"] = median(reference);
}
BENCHMARK(BM_BrowserTagStripUpdate)->Unit(benchmark::kMillisecond);

void BM_BrowserSearchControlsRefresh(benchmark::State& state)
{
    FilledBar filled;
    std::vector<double> measured;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        filled.bar.refreshFromSearch();
        measured.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["refresh_ms"] = median(measured);
}
BENCHMARK(BM_BrowserSearchControlsRefresh)->Unit(benchmark::kMillisecond);

// One frame of the three tab meters, with the preview playing (argument 1)
// or idle (0): the frame's time and the repaints it asked for.
void BM_BrowserTabMeterFrame(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVBrowserTabBar tabs(&processor);
    tabs.setBounds(0, 0, 472, 32);
    auto* node = processor.getAudioGraphManager()->getNode(QXVBrowserTab::previewModule);
    const bool playing = state.range(0) != 0;
    std::vector<double> measured;
    int repaints = 0;
    juce::Random random(7);
    for (auto _ : state)
    {
        if (playing && node != nullptr)
            for (const char* key : {"PREVIEW_SOUNDS_LEFT", "PREVIEW_SOUNDS_RIGHT", "PREVIEW_PRESETS_LEFT"})
                node->setAmplitude(key, 0.2f + 0.6f * random.nextFloat());
        const auto start = Clock::now();
        for (int i = 0; i < 3; ++i)
        {
            auto& meter = *tabs.getTab(i).getMeter();
            meter.getLevels().update();
            if (meter.getLevels().needsRepaint)
            {
                meter.getLevels().needsRepaint = false;
                ++repaints;
            }
        }
        measured.push_back(milliseconds(Clock::now() - start) * 1000.0);
    }
    state.counters["frame_us"] = median(measured);
    state.counters["repaints_per_frame"] =
        static_cast<double>(repaints) /
        static_cast<double>(juce::jmax<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_BrowserTabMeterFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
