#include "BenchmarkPaint.h"
#include "TessalyAudioProcessor.h"
#include "managers/modulation/QXVModulationManager.h"
#include "support/ScopedTestFolders.h"
#include "ui/modulation/QXVModMatrixView.h"

#include <benchmark/benchmark.h>

// The open global mod matrix panel with six visible rows, painted in software
// at scale 1 and 2 (the argument) beside a plain fill of the same area: as a
// repaint finds it (the backplate's buffer kept), and with the backplate
// drawn afresh each time (after a selection change or a resize).
namespace
{
using tessaly::bench::timePaintBesideFill;

void paintPanel(benchmark::State& state, bool freshBackplate)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVModMatrixView view(&processor);
    view.getPanel().placementOffset = {40, 0};
    view.setBounds(0, 0, 1100, 720);
    const juce::Rectangle<float> button(93.0f, 502.0f, 16.0f, 60.0f);
    juce::Path outline;
    outline.addRoundedRectangle(button.reduced(0.5f), 7.5f);
    processor.getModulationManager()->getMatrixState().setGlobalMatrixSelected(button, outline);
    view.setVisible(true);
    auto& panel = view.getPanel();
    if (panel.visibleRows != 6)
        state.SkipWithError("the global panel shows six rows");
    timePaintBesideFill(state, panel.getWidth(), panel.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            if (freshBackplate)
                                if (auto* cached = panel.getBackplate().getCachedComponentImage())
                                    cached->invalidateAll();
                            panel.paintEntireComponent(g, true);
                        });
}

void BM_ModMatrixPanelPaint(benchmark::State& state)
{
    paintPanel(state, false);
}
BENCHMARK(BM_ModMatrixPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ModMatrixPanelPaintFreshBackplate(benchmark::State& state)
{
    paintPanel(state, true);
}
BENCHMARK(BM_ModMatrixPanelPaintFreshBackplate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
