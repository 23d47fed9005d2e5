#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <benchmark/benchmark.h>

// The effect views: the paint of a built view with its backplate (the
// chorus; the filter with its response) at scale 1 and 2 beside a plain fill
// of its 746 x 431 area; and a switch to a new view as the rack makes it
// (factory, sub-preset bar, meters, bindings, layout and first paint) beside
// the same first paint of a view already built.
namespace
{
using namespace tessaly::bench;

constexpr int viewWidth = 746, viewHeight = 431;

int slotAModule(QXVProcessorInterface& p, int nodeType)
{
    auto* graph = p.getAudioGraphManager();
    for (int module : graph->getNodeModuleNumbers())
        if (graph->getNodeType(module) == nodeType && graph->getNodeProcessorGroup(module) == 9)
            return module;
    return -1;
}

std::unique_ptr<QXVEffectPanelBase> makeShownView(TessalyAudioProcessor& processor, int type)
{
    auto view = QXVTessalyEffectPanel::_createEffectPanelForType(&processor, type);
    view->nodeId = slotAModule(processor, type);
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(&processor, view.get()));
    view->getInputMeter().setNode(view->nodeId, false);
    view->getOutputMeter().setNode(view->nodeId, true);
    view->connectToNode();
    view->setSize(viewWidth, viewHeight);
    return view;
}

// Arg 0: scale; arg 1: node type.
void BM_EffectViewPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto view = makeShownView(processor, static_cast<int>(state.range(1)));
    timePaintBesideFill(state, viewWidth, viewHeight,
                        [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
}
BENCHMARK(BM_EffectViewPaint)
    ->Args({1, 4})
    ->Args({2, 4})
    ->Args({1, 12})
    ->Args({2, 12})
    ->Unit(benchmark::kMillisecond);

// Arg: node type. Reports the switch's median beside the paint of a view
// already built.
void BM_EffectViewSwitch(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    const int type = static_cast<int>(state.range(0));
    juce::Image image(juce::Image::ARGB, viewWidth, viewHeight, true);
    auto built = makeShownView(processor, type);
    std::vector<double> switches, paints;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            auto view = makeShownView(processor, type);
            juce::Graphics g(image);
            view->paintEntireComponent(g, false);
        }
        switches.push_back(milliseconds(Clock::now() - start));
        paints.push_back(timedPaint(*built, image, 1.0f, false));
    }
    state.counters["switch_ms"] = median(switches);
    state.counters["paint_ms"] = median(paints);
    state.counters["ratio"] = median(paints) > 0.0 ? median(switches) / median(paints) : 0.0;
}
BENCHMARK(BM_EffectViewSwitch)
    ->Arg(4)
    ->Arg(6)
    ->Arg(7)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond);
} // namespace
