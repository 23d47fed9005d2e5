#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"
#include "ui/keyboard/QXVArpeggiatorPanel.h"

#include <benchmark/benchmark.h>

// The arpeggiator panel's full paint (backplate and every control) in software
// at scale 1 and 2, beside a plain fill of the same 718 x 82 area in the same run.
namespace
{
using tessaly::bench::timePaintBesideFill;

void BM_ArpeggiatorPanelPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVArpeggiatorPanel panel(&processor);
    panel.setSize(718, 82);
    panel.setArpeggiatorActive(true);
    timePaintBesideFill(state, 718, 82, [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_ArpeggiatorPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
