/*
 * Both benchmarks build a processor, route modulations through its modulation manager, and lay a
 * list component over it, six rows high. Each pass times the list's work and then fills an image
 * of the same size, collecting the two durations in separate vectors. The loop's own reported time
 * covers both, so the separate figures and their ratio are published as counters. The routings
 * have to exist before the rows are gathered.
 */
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/modulation/QXVModMatrixListBox.h"

#include <benchmark/benchmark.h>

// The mod matrix's routing list: gathering its rows from the graph afresh
// with 0, 200 and 1,000 routings (the argument), and scrolling it row by row
// through 100 rows with a paint per step, each beside a plain fill of the
// list's area in the same run.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

constexpr int listWidth = 800;
constexpr int visibleRows = 6;

// Routes up to `count` pairs of a counting source and a synth or effect
// parameter (never a modulator's own, so no cycle is asked for).
int makeRoutings(TessalyAudioProcessor& processor, int count)
{
    auto* modulation = processor.getModulationManager();
    auto* parameters = processor.getParameterManager();
    std::vector<int> destinations;
    for (int p = 0; p < QXVParameterManager::numParameters; ++p)
        if (auto* parameter = parameters->getParameter(p);
            parameter->isModulatable() &&
            (parameter->getModuleNumber() == 1 || parameter->getModuleNumber() >= 56))
            destinations.push_back(p);
    const int sources[] = {0, 1, 2, 3, 5, 9, 13, 17, 21, 25, 29, 33, 37, 40, 41, 42, 43, 44, 45, 46};
    int made = 0;
    // Sources vary fastest: one destination is offered all 20 sources before the next is tried, so
    // 200 routings need at least 10 destinations and 1,000 at least 50, more when pairs are
    // refused.
    for (int p : destinations)
        for (int k : sources)
        {
            // Checked before each attempt, so a count of 0 adds nothing.
            if (made >= count)
                return made;
            if (!modulation->canAddModulation(p, k))
                continue;
            modulation->addModulation(p, k, false);
            ++made;
        }
    // Reached when the pairs run out or the last one meets the count; the result can be below the
    // count.
    return made;
}

double fillOnce(juce::Image& image)
{
    const auto start = Clock::now();
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff282c33));
    }
    benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    return milliseconds(Clock::now() - start);
}

void BM_ModMatrixRebuildRowsFromEmpty(benchmark::State& state)
{
    // Declared before the processor so that it is destroyed after it; the list, which is given a
    // pointer to the processor, goes first.
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    const int made = makeRoutings(processor, static_cast<int>(state.range(0)));
    QXVModMatrixListBox list(&processor);
    list.setBounds(0, 0, listWidth, visibleRows * QXVModMatrixListBox::rowHeight);
    list.getListBox().setRowHeight(QXVModMatrixListBox::rowHeight);
    list.setVisible(true);
    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    std::vector<double> rebuilt, filled;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // Inside the timed span, and needed on every pass so that no rebuild starts from the rows
        // of the one before.
        list.dropCachedRows();
        list.rebuildRows();
        rebuilt.push_back(milliseconds(Clock::now() - start));
        filled.push_back(fillOnce(image));
    }
    // The number actually added, which may be less than the argument.
    state.counters["routings"] = made;
    state.counters["rows"] = list.getNumRows();
    state.counters["rebuild_ms"] = median(rebuilt);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(rebuilt) / median(filled) : 0.0;
}
BENCHMARK(BM_ModMatrixRebuildRowsFromEmpty)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_ModMatrixScrollHundredRows(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    makeRoutings(processor, 200);
    QXVModMatrixListBox list(&processor);
    list.setBounds(0, 0, listWidth, visibleRows * QXVModMatrixListBox::rowHeight);
    list.getListBox().setRowHeight(QXVModMatrixListBox::rowHeight);
    list.setVisible(true);
    list.rebuildRows();
    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    std::vector<double> scrolled, filled;
    for (auto _ : state)
    {
        // Back to the top before the clock starts, so each pass scrolls the same way.
        list.getListBox().setVerticalPosition(0.0);
        double fill = 0.0;
        const auto start = Clock::now();
        for (int row = 1; row <= 100; ++row)
        {
            // Names the row just below the view: step 1 asks for index 6 while 0 to 5 show, moving
            // the list by one row. Step 100 asks for index 105, so 106 rows are needed for every
            // step to move.
            list.getListBox().scrollToEnsureRowIsOnscreen(row + visibleRows - 1);
            juce::Graphics g(image);
            list.paintEntireComponent(g, true);
        }
        scrolled.push_back(milliseconds(Clock::now() - start));
        // One hundred fills, summed, to match the hundred paints.
        for (int row = 1; row <= 100; ++row)
            fill += fillOnce(image);
        filled.push_back(fill);
    }
    state.counters["scroll_ms"] = median(scrolled);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(scrolled) / median(filled) : 0.0;
}
BENCHMARK(BM_ModMatrixScrollHundredRows)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
