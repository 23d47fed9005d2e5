#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <QXVBinaryData.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The composed main view: the whole editor per page painted in software at
// scale 1 and 2 (the argument) beside a plain fill, its strips and the mod
// matrix in place, a 100 x 100 dirty repaint of the background with and
// without its pre-scaled copy, construction to the first paint, a burst of
// host automation, a page switch and the idle cost per page.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

void post(TessalyAudioProcessor& processor, const char* name, juce::var value = {})
{
    processor.getMessageManager()->postMessage(name, value, {}, {}, {});
}

// A main view at the design size on the page, its start-up messages delivered
// and any start-up notice put away.
std::unique_ptr<QXVTessalyMainView> mainViewOn(TessalyAudioProcessor& processor, int page,
                                               bool matrix = false)
{
    auto view = std::make_unique<QXVTessalyMainView>(&processor);
    view->setBounds(0, 0, 1100, 720);
    tessaly::test::runMessageLoopFor(30);
    view->getActionableIssueView().setVisible(false);
    post(processor, QXVMessageNames::SHOW_VIEW, page);
    if (matrix)
        post(processor, QXVMessageNames::OPEN_MOD_MATRIX);
    tessaly::test::runMessageLoopFor(30);
    return view;
}

// The whole editor on one page (the argument pair: scale, page).
void BM_MainViewPagePaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto view = mainViewOn(processor, static_cast<int>(state.range(1)));
    timePaintBesideFill(state, 1100, 720, [&](juce::Graphics& g) { view->paintEntireComponent(g, true); });
}
BENCHMARK(BM_MainViewPagePaint)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"scale", "page"})
    ->Unit(benchmark::kMillisecond);

// The mod matrix open over the Engine page, the whole editor painted.
void BM_MainViewModMatrixPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto view = mainViewOn(processor, 0, true);
    timePaintBesideFill(state, 1100, 720, [&](juce::Graphics& g) { view->paintEntireComponent(g, true); });
}
BENCHMARK(BM_MainViewModMatrixPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The left bar and the toolbar in place on the Engine page.
void BM_MainViewStripPaint(benchmark::State& state, bool leftBar)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto view = mainViewOn(processor, 0);
    juce::Component& strip = leftBar ? static_cast<juce::Component&>(view->getLeftBar())
                                     : static_cast<juce::Component&>(view->getModulationToolbar());
    timePaintBesideFill(state, strip.getWidth(), strip.getHeight(),
                        [&](juce::Graphics& g) { strip.paintEntireComponent(g, true); });
}
BENCHMARK_CAPTURE(BM_MainViewStripPaint, leftBar, true)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MainViewStripPaint, toolbar, false)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A 100 x 100 dirty area of the background: the view's own paint from its
// copy at the pixel size, or the embedded image stretched over the view on
// every paint.
void BM_MainViewDirtyBackground(benchmark::State& state, bool preScaled)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto view = mainViewOn(processor, 0);
    const auto source = juce::ImageCache::getFromMemory(QXVBinaryData::backplate_dark_png,
                                                        QXVBinaryData::backplate_dark_pngSize);
    const juce::Rectangle<int> dirty(500, 300, 100, 100);
    timePaintBesideFill(state, 100, 100,
                        [&](juce::Graphics& g)
                        {
                            g.setOrigin(-dirty.getPosition());
                            g.reduceClipRegion(dirty);
                            if (preScaled)
                                view->paint(g);
                            else
                                g.drawImage(source, view->getLocalBounds().toFloat());
                        });
}
BENCHMARK_CAPTURE(BM_MainViewDirtyBackground, preScaledCopy, true)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MainViewDirtyBackground, stretchedEachPaint, false)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// The main view built, its start page delivered and the first paint done
// (the matrix's listeners, the key images and the destination groups
// included), beside a plain fill of the same image.
void BM_MainViewConstructionToFirstPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const float scale = static_cast<float>(state.range(0));
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1100 * scale), juce::roundToInt(720 * scale), true);
    std::vector<double> built, filled;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            QXVTessalyMainView view(&processor);
            view.setBounds(0, 0, 1100, 720);
            tessaly::test::dispatchUntil(
                [&]
                {
                    for (auto* page : view.getPages())
                        if (page->isVisible())
                            return true;
                    return false;
                },
                2000);
            tessaly::bench::timedPaint(view, image, scale, true);
            built.push_back(milliseconds(Clock::now() - start));
        }
        start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff282c33));
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["build_and_paint_ms"] = median(built);
    state.counters["fill_ms"] = median(filled);
}
BENCHMARK(BM_MainViewConstructionToFirstPaint)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

// Host automation of 100 modulatable parameters on the message thread with
// the editor open on the Engine page, beside the same burst with no editor.
void BM_MainViewAutomationBurst(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* parameters = processor.getParameterManager();
    std::vector<QXVParameter*> automated;
    for (int i = 0; i < QXVParameterManager::numParameters && automated.size() < 100; ++i)
        if (auto* p = parameters->getParameter(i); p->isModulatable())
            automated.push_back(p);
    float value = 0.25f;
    const auto burst = [&]
    {
        value = value > 0.5f ? 0.25f : 0.75f;
        const auto start = Clock::now();
        for (auto* p : automated)
            p->setValueNotifyingHost(value);
        return milliseconds(Clock::now() - start);
    };
    std::vector<double> open, closed;
    auto view = mainViewOn(processor, 0);
    for (auto _ : state)
        open.push_back(burst());
    view.reset();
    for (int i = 0; i < static_cast<int>(open.size()); ++i)
        closed.push_back(burst());
    state.counters["editor_open_ms"] = median(open);
    state.counters["no_editor_ms"] = median(closed);
    state.counters["ratio"] = median(closed) > 0.0 ? median(open) / median(closed) : 0.0;
}
BENCHMARK(BM_MainViewAutomationBurst)->Unit(benchmark::kMillisecond);

// A page switch through the bus (Engine and Effects in turn, with a stored
// popup source to reopen), beside setting the session value alone.
void BM_MainViewPageSwitch(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto view = mainViewOn(processor, 0);
    processor.getSessionInfo()->tree.setProperty("MOD_POPUP_NODE_ID", 7, nullptr);
    int page = 0;
    std::vector<double> switched, stored;
    for (auto _ : state)
    {
        page = 1 - page;
        auto start = Clock::now();
        post(processor, QXVMessageNames::SHOW_VIEW, page);
        switched.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        processor.getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID, page, nullptr);
        stored.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["switch_ms"] = median(switched);
    state.counters["store_only_ms"] = median(stored);
}
BENCHMARK(BM_MainViewPageSwitch)->Unit(benchmark::kMillisecond);

// A window that counts its paints: every repaint that reaches the screen passes here.
struct CountingWindow : juce::Component
{
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// The open editor idle on each page at frame-rate index 2, in silence: CPU per
// second and paints per second (5 s each). Needs a display.
void BM_MainViewIdle(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.getGlobalInfo()->setProperty(globalSettingsKeys().FRAME_RATE_INDEX, 2);
    const int page = static_cast<int>(state.range(0));
    double cpu = 0.0, paintsPerSecond = 0.0, emptyCpu = 0.0;
    for (auto _ : state)
    {
        CountingWindow window;
        window.setSize(1100, 720);
        auto view = mainViewOn(processor, page);
        window.addAndMakeVisible(*view);
        int paintsBefore = 0;
        const auto start = Clock::now();
        cpu = tessaly::bench::idleCpuPerSecond(window, 5, [&] { paintsBefore = window.paints; });
        const double seconds = milliseconds(Clock::now() - start) / 1000.0 - 0.5;
        paintsPerSecond = static_cast<double>(window.paints - paintsBefore) / juce::jmax(1.0, seconds);
        CountingWindow empty;
        empty.setSize(1100, 720);
        emptyCpu = tessaly::bench::idleCpuPerSecond(empty, 5);
    }
    state.counters["cpu_ms_per_s"] = cpu * 1e3;
    state.counters["paints_per_s"] = paintsPerSecond;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
}
BENCHMARK(BM_MainViewIdle)->DenseRange(0, 3)->ArgName("page")->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
