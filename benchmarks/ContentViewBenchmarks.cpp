#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"

#include <benchmark/benchmark.h>

// The browser's lists and content views: one wheel step of a 10,000-row list
// (layout, row refreshes and the list's paint) beside a plain fill of the
// list, with the row components it keeps; the paint of a whole content view
// (bar and a full list) at scale 1 and 2 beside a plain fill; a list's refill
// from a 1,000-entry page; and an idle Explore page on screen (CPU per second
// and repaints per second).
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

template <typename T> std::vector<QXVDBContentEntry<T>> entries(int n)
{
    std::vector<QXVDBContentEntry<T>> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        rows[static_cast<size_t>(i)].record.uuid = juce::Uuid().toString().toStdString();
        rows[static_cast<size_t>(i)].record.name = "Preset " + std::to_string(i);
        rows[static_cast<size_t>(i)].pack.name = "Pack " + std::to_string(i % 40);
    }
    return rows;
}

template <typename T> void answer(TessalyAudioProcessor& processor, int n)
{
    auto* search = processor.getBackendContentManager()->getBrowserSearch<T>();
    QXVSearchAnswer<QXVDBContentEntry<T>> a;
    a.generation = search->getGeneration();
    a.totalCount = n;
    a.rows = entries<T>(n);
    search->applyAnswer(std::move(a));
}

void BM_BrowserListWheelStep(benchmark::State& state)
{
    QXVContentListBox<QXVDBPreset> list(nullptr);
    list.records = entries<QXVDBPreset>(10000);
    list.setBounds(0, 0, 749, 619);
    list.getListBox().updateContent();
    auto& viewport = list.getListBox().getViewport();
    juce::Image image(juce::Image::ARGB, 749, 619, true);
    std::vector<double> stepped, filled;
    int y = 0, most = 0;
    const int step = 40; // the list's vertical single step
    for (auto _ : state)
    {
        y += step;
        if (y > 10000 * 61 - 619)
            y = 0;
        auto start = Clock::now();
        viewport.setViewPosition(0, y);
        {
            juce::Graphics g(image);
            list.paintEntireComponent(g, true);
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        stepped.push_back(milliseconds(Clock::now() - start));
        most = juce::jmax(most, viewport.getNumRowComponents());

        start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff282c33));
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["step_ms"] = median(stepped);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(stepped) / median(filled) : 0.0;
    state.counters["row_components"] = most;
}
BENCHMARK(BM_BrowserListWheelStep)->Unit(benchmark::kMillisecond);

struct FilledView
{
    FilledView()
    {
        answer<QXVDBPreset>(processor, 60);
        view.setBounds(0, 0, 994, 635);
        view.getContentList().setVisible(true);
        view.getLoadingAnimation().setVisible(false);
    }
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVContentView<QXVDBPreset> view{&processor};
};

void BM_ContentViewPaint(benchmark::State& state)
{
    FilledView filled;
    timePaintBesideFill(state, 994, 635,
                        [&](juce::Graphics& g) { filled.view.paintEntireComponent(g, true); });
}
BENCHMARK(BM_ContentViewPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ContentListRefillFromPage(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVContentView<QXVDBPreset> view(&processor);
    view.setBounds(0, 0, 994, 635);
    answer<QXVDBPreset>(processor, 1000);
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        view._refreshListFromSearch(true, false);
        times.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["refill_ms"] = median(times);
}
BENCHMARK(BM_ContentListRefillFromPage)->Unit(benchmark::kMillisecond);

// The window the idle page sits in, counting its paints (a child's repaint
// paints the window's area under it too).
struct CountingWindow : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colour(0xff1c1f24));
    }
    int paints = 0;
};

void BM_IdleExplorePage(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    answer<QXVDBPreset>(processor, 60);
    // No back-end here: one unanswered health check makes the state known
    // (offline), else the page would spin, waiting for it.
    QXVPingTestRequest ping(&processor);
    processor.getRequestManager()->onRequestFinished(
        ping, QXVRequestResponse(QXVRequestStatus::NetworkFailure, std::nullopt, std::nullopt));
    CountingWindow window;
    window.setBounds(0, 0, 994, 667);
    // Arg 0: the same window and processor without the page, the reference.
    QXVBrowserView browser(&processor);
    browser.setBounds(window.getLocalBounds());
    if (state.range(0) != 0)
        window.addAndMakeVisible(browser);
    for (auto _ : state)
    {
        int before = 0;
        const double cpu = tessaly::bench::idleCpuPerSecond(window, 3, [&] { before = window.paints; });
        state.counters["cpu_ms_per_s"] = cpu * 1000.0;
        state.counters["repaints_per_s"] = (window.paints - before) / 3.0;
    }
}
BENCHMARK(BM_IdleExplorePage)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
