#include "BenchmarkPaint.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"

#include <benchmark/benchmark.h>

// The effect chain (228 x 414, nine rows) painted in software at scale 1 and 2
// (the argument) beside a plain fill of the same area: at rest, and one drag
// step (the drop-position rule over the nine rows, the layout and the paint),
// the pointer moving between two rows so that every step changes the order.
namespace
{
using tessaly::bench::timePaintBesideFill;

void BM_EffectChainPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVDraggableEffectChainPanel chain(&processor);
    chain.setSize(228, 414);
    timePaintBesideFill(state, 228, 414, [&](juce::Graphics& g) { chain.paintEntireComponent(g, true); });
}
BENCHMARK(BM_EffectChainPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EffectChainDragStep(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVDraggableEffectChainPanel chain(&processor);
    chain.setSize(228, 414);
    auto* dragged = chain.slots[0];
    chain.liveOrder = chain.committedOrder;
    chain.draggedSlot = dragged;
    int step = 0;
    timePaintBesideFill(state, 228, 414,
                        [&](juce::Graphics& g)
                        {
                            const int pointerY = (++step % 2) == 0 ? 100 : 240;
                            auto order = QXVDraggableSlotContainer::orderForPointer(
                                chain.committedOrder, dragged, pointerY, chain.slotBounds, chain.slotGap);
                            if (order != chain.liveOrder)
                            {
                                chain.liveOrder = std::move(order);
                                chain.updateLayout();
                            }
                            chain.paintEntireComponent(g, true);
                        });
    chain.liveOrder.clear();
    chain.draggedSlot = nullptr;
    dragged->setVisible(true);
}
BENCHMARK(BM_EffectChainDragStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
