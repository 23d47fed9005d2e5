#include "BenchmarkPaint.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"
#include "ui/play/QXVLeftBarNavigator.h"
#include "ui/play/QXVModulationToolbar.h"

#include <benchmark/benchmark.h>

// The main view's two strips painted in software at scale 1 and 2 (the
// argument) beside a plain fill of the same area: the left bar with its four
// macro knobs, and the toolbar with its sixteen modulator displays.
namespace
{
using tessaly::bench::timePaintBesideFill;

void BM_LeftBarPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVLeftBarNavigator bar(&processor);
    bar.setSize(90, 675);
    timePaintBesideFill(state, 90, 675, [&](juce::Graphics& g) { bar.paintEntireComponent(g, true); });
}
BENCHMARK(BM_LeftBarPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ModulationToolbarPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVModulationToolbar toolbar(&processor);
    toolbar.setSize(1020, 73);
    timePaintBesideFill(state, 1020, 73, [&](juce::Graphics& g) { toolbar.paintEntireComponent(g, true); });
}
BENCHMARK(BM_ModulationToolbarPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The toolbar's parts apart: the nine slot displays and the key grid.
void BM_ModulationToolbarPartsPaint(benchmark::State& state, bool slots)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVModulationToolbar toolbar(&processor);
    toolbar.setSize(1020, 73);
    juce::Component& part = slots ? static_cast<juce::Component&>(toolbar.getSlotDisplays())
                                  : static_cast<juce::Component&>(toolbar.getKeyModDisplay());
    tessaly::bench::timePaintBesideFill(state, part.getWidth(), part.getHeight(),
                                        [&](juce::Graphics& g) { part.paintEntireComponent(g, true); });
}
BENCHMARK_CAPTURE(BM_ModulationToolbarPartsPaint, slots, true)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModulationToolbarPartsPaint, keyGrid, false)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
} // namespace
