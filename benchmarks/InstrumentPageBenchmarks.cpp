#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "support/ScopedTestFolders.h"
#include "ui/instrument/QXVInstrumentView.h"

#include <benchmark/benchmark.h>

#include <functional>

// The Engine page painted whole in software on one tab (the first argument:
// a tab of either group, the other group on its first tab) at scale 1 and 2
// (the second), beside a plain fill of the same area. "Warm" paints as the
// editor repaints an unchanged page (the buttons' buffers kept); "cold"
// drops every buffer first, as after a resize or a change of scale.
namespace
{
using tessaly::bench::timePaintBesideFill;

void dropBuffers(juce::Component& component)
{
    if (auto* cached = component.getCachedComponentImage())
        cached->invalidateAll();
    for (auto* child : component.getChildren())
        dropBuffers(*child);
}

void paintInstrumentView(benchmark::State& state, bool cold)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVInstrumentView view(&processor);
    view.setSize(994, 452);
    view.setVisible(true);
    processor.getMessageManager()->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED,
                                               static_cast<int>(state.range(0)), {}, {}, {});
    timePaintBesideFill(
        state, 994, 452,
        [&](juce::Graphics& g)
        {
            if (cold)
                dropBuffers(view);
            view.paintEntireComponent(g, true);
        },
        1);
    state.SetLabel("tab " + std::to_string(state.range(0)));
}

void BM_InstrumentViewPaint(benchmark::State& state)
{
    paintInstrumentView(state, false);
}

void BM_InstrumentViewPaintCold(benchmark::State& state)
{
    paintInstrumentView(state, true);
}

void tabsAndScales(benchmark::internal::Benchmark* b)
{
    for (int tab : {0, 1, 2, 3, 4, 5})
        for (int scale : {1, 2})
            b->Args({tab, scale});
}
BENCHMARK(BM_InstrumentViewPaint)->Apply(tabsAndScales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstrumentViewPaintCold)->Apply(tabsAndScales)->Unit(benchmark::kMillisecond);
} // namespace
