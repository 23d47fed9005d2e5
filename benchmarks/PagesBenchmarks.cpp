#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/modulation/QXVModMatrixDestinationGroups.h"
#include "ui/modulation/QXVModMatrixView.h"

#include <benchmark/benchmark.h>

// The Engine and Explore pages and the open mod matrix painted in software at
// scale 1 and 2 (the argument) beside a plain fill of the same area; building
// the mod matrix (its 1,405 parameter listeners and the destination groups);
// and host automation of 100 parameters through the matrix's listeners,
// beside the same automation with no matrix listening.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

// A page alone at its size in the main view.
template <typename Page> void paintPage(benchmark::State& state, int width, int height)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    Page view(&processor);
    view.setSize(width, height);
    timePaintBesideFill(state, width, height, [&](juce::Graphics& g) { view.paintEntireComponent(g, true); });
}

void BM_EnginePagePaint(benchmark::State& state)
{
    paintPage<QXVInstrumentView>(state, 994, 452);
}
BENCHMARK(BM_EnginePagePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ExplorePagePaint(benchmark::State& state)
{
    paintPage<QXVBrowserView>(state, 994, 667);
}
BENCHMARK(BM_ExplorePagePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The open matrix over the Engine page, at the editor's size.
void BM_ModMatrixOverEnginePagePaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::Component editorArea;
    editorArea.setSize(1100, 720);
    QXVInstrumentView page(&processor);
    page.setBounds(93, 44, 994, 452);
    editorArea.addAndMakeVisible(page);
    QXVModMatrixView matrix(&processor);
    matrix.getSelectionOverlay().addFreeRectangle({-1, 43, 82, 669});
    matrix.getSelectionOverlay().addFreeRectangle({79, 495, 1022, 75});
    matrix.setBounds(0, 0, 1100, 720);
    editorArea.addAndMakeVisible(matrix);
    timePaintBesideFill(state, 1100, 720,
                        [&](juce::Graphics& g) { editorArea.paintEntireComponent(g, true); });
}
BENCHMARK(BM_ModMatrixOverEnginePagePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The matrix's construction with its menus finished, as the main view builds it.
void BM_ModMatrixConstruction(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto view = std::make_unique<QXVModMatrixView>(&processor);
        buildModMatrixDestinationGroups(view->getPanel().getListBox().getDestinationMenu(),
                                        *processor.getAudioGraphManager());
        view.reset();
        times.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["build_and_free_ms"] = median(times);
}
BENCHMARK(BM_ModMatrixConstruction)->Unit(benchmark::kMillisecond);

// 100 modulatable parameters set on the message thread (where the listeners
// are called), with and without the matrix listening, in the same run.
void BM_AutomationThroughModMatrixListeners(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* parameters = processor.getParameterManager();
    std::vector<QXVParameter*> automated;
    for (int i = 0; i < QXVParameterManager::numParameters && automated.size() < 100; ++i)
        if (auto* p = parameters->getParameter(i); p != nullptr && p->isModulatable())
            automated.push_back(p);
    const auto burst = [&](float value)
    {
        const auto start = Clock::now();
        for (auto* p : automated)
            p->setValueNotifyingHost(value);
        return milliseconds(Clock::now() - start);
    };
    std::vector<double> listened, plain;
    float value = 0.25f;
    for (auto _ : state)
    {
        value = value > 0.5f ? 0.25f : 0.75f;
        plain.push_back(burst(value));
        QXVModMatrixListBox list(&processor);
        value = value > 0.5f ? 0.25f : 0.75f;
        listened.push_back(burst(value));
    }
    state.counters["with_matrix_ms"] = median(listened);
    state.counters["without_ms"] = median(plain);
    state.counters["ratio"] = median(plain) > 0.0 ? median(listened) / median(plain) : 0.0;
}
BENCHMARK(BM_AutomationThroughModMatrixListeners)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace
