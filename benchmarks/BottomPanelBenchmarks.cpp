#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/ScopedTestFolders.h"
#include "ui/keyboard/QXVBottomPanel.h"

#include <benchmark/benchmark.h>

// The bottom panel's full paint (children included) at 995 x 144 in software
// at scale 1 and 2, closed, with the arpeggiator open, with the chord
// generator open and in the play view's look, beside a plain fill of the same
// area in the same run; and the idle cost of the open panel in a window.
namespace
{
using tessaly::bench::timePaintBesideFill;

// look: 0 closed, 1 chord generator, 2 arpeggiator, 3 the play view.
void paintBottomPanel(benchmark::State& state, int look)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID, look == 3 ? 3 : 0, nullptr);
    QXVBottomPanel panel(&processor);
    panel.setSize(995, 144);
    QXVMessage viewChanged{QXVMessageNames::SELECTED_PANEL_ID_CHANGED, {}, {}, {}, {}};
    panel.handleMessage(&viewChanged);
    if (look == 1 || look == 2)
        panel.setSelectedKeyboardPanel(look);
    timePaintBesideFill(state, 995, 144, [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}

void BM_BottomPanelClosedPaint(benchmark::State& state)
{
    paintBottomPanel(state, 0);
}
void BM_BottomPanelChordOpenPaint(benchmark::State& state)
{
    paintBottomPanel(state, 1);
}
void BM_BottomPanelArpOpenPaint(benchmark::State& state)
{
    paintBottomPanel(state, 2);
}
void BM_BottomPanelPlayViewPaint(benchmark::State& state)
{
    paintBottomPanel(state, 3);
}
BENCHMARK(BM_BottomPanelClosedPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BottomPanelChordOpenPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BottomPanelArpOpenPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BottomPanelPlayViewPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The idle cost of the bottom panel with the chord generator open in a
// window, with no input and a silent engine, beside the same window empty
// (CPU per second, 5 s each). Needs a display.
void BM_IdleBottomPanelWindow(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.getGlobalInfo()->setProperty(globalSettingsKeys().FRAME_RATE_INDEX, 2);
    double shownCpu = 0.0, emptyCpu = 0.0;
    for (auto _ : state)
    {
        juce::Component window;
        window.setSize(1100, 200);
        QXVBottomPanel panel(&processor);
        panel.setBounds(20, 20, 995, 144);
        window.addAndMakeVisible(panel);
        panel.setSelectedKeyboardPanel(QXVBottomPanel::chordGeneratorPanel);
        shownCpu = tessaly::bench::idleCpuPerSecond(window, 5);
        juce::Component empty;
        empty.setSize(1100, 200);
        emptyCpu = tessaly::bench::idleCpuPerSecond(empty, 5);
    }
    state.counters["shown_cpu_ms_per_s"] = shownCpu * 1e3;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
}
BENCHMARK(BM_IdleBottomPanelWindow)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
