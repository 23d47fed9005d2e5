/*
 * Fills a database with a large preset library, opens a picker over it and times what the user
 * would do with it. Library does this setup in its constructor, and each benchmark builds its own
 * before its loop, so no benchmark sees another's rows or selection. The picker refreshes through
 * a background job whose result arrives by the message loop, so timeWithJob times the call first
 * and then the wait in settle. Stepping, scrolling, painting and the timer tick are measured
 * without waiting for a job.
 */
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVContentPopupBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>

// The preset picker over 10,000 presets in 300 packs with 60,000 taggings:
// the message-thread time of an opening, a pack click, 50 arrow steps and 50
// scroll steps beside the refresh job's time (median and 95th percentile);
// the paint of an open picker at 340 x 407 and 666 x 614 beside a plain
// fill; and the cost of an idle open picker's timer tick.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

// Takes a copy because it sorts. The index is size * 95 / 100, rounded down: 100 values give the
// one at index 95, and the 20 iterations used here give index 19, which is the largest value.
double percentile95(std::vector<double> values)
{
    // Without this, size() - 1 would wrap around on an empty list and the read would go out of
    // bounds.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// The smallest picker that can be built from the base. It offers no tag categories, and loading
// only stores the record, so the timings hold the picker's own work and no loading of a preset
// into the synth.
class BenchPicker : public QXVContentPopupBase<QXVDBPreset>
{
public:
    explicit BenchPicker(QXVProcessorInterface* processor) : QXVContentPopupBase<QXVDBPreset>(processor)
    {
        stateKeyPrefix = "PRESETS_POPUP";
        // Has to match the type that Library gives its first six tags, or the grouping would find
        // no tags.
        listModel.groupingTagType = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";
        closedBounds = {0, 0, 340, 23};
        openBounds = {0, 0, 340, 407};
        setBounds(closedBounds);
    }
    QXVDBPreset getLoadedContent() override { return loaded; }
    bool loadContent(const QXVDBPreset& record) override
    {
        loaded = record;
        return true;
    }
    std::vector<std::string> getTagCategoryTypes(int) override { return {}; }
    QXVDBPreset loaded;
};

// The picker is built closed and is opened only when all rows are stored, so its first refresh
// sees the full library. The picker is the last member and is destroyed first, while the processor
// it points to still exists.
struct Library
{
    Library()
    {
        auto& storage = processor.getDatabaseManager()->getAccess().storage();
        std::vector<QXVDBPresetPack> packs(300);
        for (int p = 0; p < 300; ++p)
        {
            packs[static_cast<size_t>(p)].uuid = "pack-" + std::to_string(p);
            packs[static_cast<size_t>(p)].name = "Pack " + std::to_string(p);
            packs[static_cast<size_t>(p)].factory = true;
        }
        storage.replaceRange(packs);
        std::vector<QXVDBTag> tags;
        // Tags 0 to 5 are of the grouping type and tags 6 to 59 are genres. The tagging formula
        // below relies on this split at 6.
        for (int t = 0; t < 60; ++t)
            tags.push_back({"tag-" + std::to_string(t), "Tag " + std::to_string(t),
                            t < 6 ? "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"
                                  : "Brenvikaudio::Content::Tag::HarlunePresetGenre"});
        storage.replaceRange(tags);
        std::vector<QXVDBPreset> presets(10000);
        std::vector<QXVDBTagging> taggings;
        for (int i = 0; i < 10000; ++i)
        {
            auto& preset = presets[static_cast<size_t>(i)];
            preset.uuid = "preset-" + std::to_string(i);
            // Spreads the presets evenly: packs 0 to 99 get 34 presets and the other 200 get 33.
            preset.pack_id = "pack-" + std::to_string(i % 300);
            preset.name = preset.display_name = "Preset " + std::to_string(i);
            preset.downloaded = true;
            // Each preset gets one grouping tag and five different genres. For i = 1 these are tag
            // 1 and then tags 24, 35, 46, 57 and 14. Steps of 11 do not repeat within 54 for five
            // values of k, so no tagging is doubled.
            for (int k = 0; k < 6; ++k)
                taggings.push_back({"tag-" + std::to_string(k == 0 ? i % 6 : 6 + (i * 7 + k * 11) % 54),
                                    preset.uuid, "preset"});
        }
        storage.replaceRange(presets);
        storage.replaceRange(taggings);
        picker.setBrowserOpen(true);
        // Lets the first refresh finish here, so that it does not run into the first measurement.
        settle();
    }
    void settle()
    {
        tessaly::test::dispatchUntil([&] { return !picker.isRefreshRunning(); }, 20000);
    }

    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    BenchPicker picker{&processor};
};

// Times the call on the message thread and then the job until its result is applied.
template <typename Action> void timeWithJob(benchmark::State& state, Action action)
{
    Library lib;
    std::vector<double> call, job;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // Returns without waiting for the job. If the call takes 3 ms and settle ends at 45 ms,
        // the samples are 3 ms for the message thread and 42 ms for the job.
        action(lib.picker);
        const auto called = Clock::now();
        lib.settle();
        call.push_back(milliseconds(called - start));
        job.push_back(milliseconds(Clock::now() - called));
    }
    state.counters["message_ms"] = median(call);
    state.counters["message_p95_ms"] = percentile95(call);
    state.counters["job_ms"] = median(job);
    state.counters["job_p95_ms"] = percentile95(job);
}

void BM_ContentPopupOpening(benchmark::State& state)
{
    timeWithJob(state,
                [](BenchPicker& picker)
                {
                    // Closing first makes the next call a real opening. The cost of closing is
                    // therefore part of the message time.
                    picker.setBrowserOpen(false);
                    picker.setBrowserOpen(true);
                });
}
BENCHMARK(BM_ContentPopupOpening)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ContentPopupPackClick(benchmark::State& state)
{
    int i = 0;
    timeWithJob(state,
                [&](BenchPicker& picker)
                {
                    auto& buttons = picker.getPackButtons();
                    // Goes through buttons 2 to 21, so the 20 iterations each click a different
                    // pack.
                    auto& button = *buttons[static_cast<size_t>(2 + (i++ % 20))];
                    // The state is set silently and the handler is then called by hand, so it runs
                    // once and inside the timed call.
                    button.setToggleState(true, juce::dontSendNotification);
                    button.onClick();
                });
}
BENCHMARK(BM_ContentPopupPackClick)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ContentPopupFiftyArrowStepsAndScrollSteps(benchmark::State& state)
{
    Library lib;
    auto& viewport = lib.picker.listModel.listBox.getViewport();
    std::vector<double> steps, scrolls;
    for (auto _ : state)
    {
        auto start = Clock::now();
        // The selection is not reset, so each iteration steps on from where the last one stopped.
        for (int i = 0; i < 50; ++i)
            lib.picker.stepSelection(+1);
        steps.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        // Moves from 0 to 1960 in steps of 40 pixels. The message loop does not run in between, so
        // the repaints this asks for are not in the time.
        for (int i = 0; i < 50; ++i)
            viewport.setViewPosition(0, (i * 40) % 4000);
        scrolls.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["steps50_ms"] = median(steps);
    state.counters["steps50_p95_ms"] = percentile95(steps);
    state.counters["scroll50_ms"] = median(scrolls);
    state.counters["scroll50_p95_ms"] = percentile95(scrolls);
}
BENCHMARK(BM_ContentPopupFiftyArrowStepsAndScrollSteps)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ContentPopupPaint(benchmark::State& state)
{
    Library lib;
    auto& picker = lib.picker;
    // The second argument picks the size: 0 for the small picker and 1 for the large one. The
    // first is not read here and reaches the paint helper through state.
    const bool large = state.range(1) != 0;
    picker.setSize(large ? 666 : 340, large ? 614 : 407);
    // Draws the picker with its children straight into the given graphics, so no window is needed.
    tessaly::bench::timePaintBesideFill(state, picker.getWidth(), picker.getHeight(),
                                        [&](juce::Graphics& g) { picker.paintEntireComponent(g, true); });
}
BENCHMARK(BM_ContentPopupPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ContentPopupIdleTick(benchmark::State& state)
{
    Library lib;
    auto& picker = lib.picker;
    // The counter is the difference over the whole run, not per tick. Zero means that the idle
    // ticks started no refresh.
    const int started = picker.getRefreshesStarted();
    for (auto _ : state)
        picker.runTimerTickForTesting();
    state.counters["refreshes"] = picker.getRefreshesStarted() - started;
}
BENCHMARK(BM_ContentPopupIdleTick);
} // namespace
