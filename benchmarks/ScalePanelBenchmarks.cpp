#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"

#include <benchmark/benchmark.h>

// The glide and scale panel's full paint (children included) in software at
// scale 1 and 2, in the compact and the normal look, beside a plain fill of
// the same 129 x 142 area in the same run.
namespace
{
using tessaly::bench::timePaintBesideFill;

void paintGlideAndScalePanel(benchmark::State& state, bool compact)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto tree = processor.getAudioGraphManager()->getNodeStateTree(QXVGlideAndScalePanel::manipulatorModule);
    tree.setProperty("ScaleRoot", 6, nullptr);
    tree.setProperty("ScaleType", 12, nullptr);
    QXVGlideAndScalePanel panel(&processor);
    panel.setSize(129, 142);
    panel.setCompactMode(compact);
    timePaintBesideFill(state, 129, 142, [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}

void BM_GlideAndScalePanelCompactPaint(benchmark::State& state)
{
    paintGlideAndScalePanel(state, true);
}
void BM_GlideAndScalePanelNormalPaint(benchmark::State& state)
{
    paintGlideAndScalePanel(state, false);
}
BENCHMARK(BM_GlideAndScalePanelCompactPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlideAndScalePanelNormalPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
