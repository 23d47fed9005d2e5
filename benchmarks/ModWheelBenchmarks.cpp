#include "BenchmarkPaint.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/ScopedTestFolders.h"
#include "ui/keyboard/QXVKeyboardTab.h"
#include "ui/keyboard/QXVModWheel.h"

#include <benchmark/benchmark.h>

// The bottom panel's wheels at 143 x 142, in the play view's flat look (arg
// 3) and over the backplate (arg 0), and one keyboard tab, each a full paint
// beside a plain fill at scale 1 and 2.
namespace
{
using tessaly::bench::timePaintBesideFill;

void BM_ModWheelPanelPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID,
                                                 static_cast<int>(state.range(1)), nullptr);
    QXVModWheelPanel panel(&processor);
    panel.setSize(143, 142);
    timePaintBesideFill(state, 143, 142, [&](juce::Graphics& g) { panel.paintEntireComponent(g, true); });
}
BENCHMARK(BM_ModWheelPanelPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 3})
    ->Args({2, 3})
    ->Unit(benchmark::kMillisecond);

void BM_KeyboardTabPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVKeyboardTab tab(&processor);
    tab.text = "Chord";
    tab.tabKind = 1;
    tab.curveTopLeft = tab.curveBottomLeft = true;
    tab.outlineFill = juce::ColourGradient(juce::Colour(0xff4e5765u), 0.0f, 0.0f, juce::Colour(0xff353d47u),
                                           0.0f, 72.0f, false);
    tab.setSize(25, 72);
    timePaintBesideFill(state, 25, 72, [&](juce::Graphics& g) { tab.paintEntireComponent(g, true); });
}
BENCHMARK(BM_KeyboardTabPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
