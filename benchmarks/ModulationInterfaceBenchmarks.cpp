#include "BenchmarkPaint.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/modulation/QXVModResponse.h"
#include "ui/modulation/QXVMultiModDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The modulation interface's own costs: the row of nine slot tiles (1000 x
// 60) with every preview animating, and one preview, painted at scale 1 and
// 2 beside a plain fill of the same area; and a slot's kind swap that moves
// 50 routings (some with depth modulation) in one graph rebuild.
namespace
{
using tessaly::bench::timePaintBesideFill;

// The first modulatable parameters the source may feed, from `first` on.
std::vector<int> destinations(QXVModulationManager& modulation, int k, int count, int first = 257)
{
    std::vector<int> found;
    for (int p = first; p < 1533 && static_cast<int>(found.size()) < count; ++p)
        if (modulation.canAddModulation(p, k))
            found.push_back(p);
    return found;
}

// A destination for the modulator and a fresh history of one wave, then a frame.
void animate(TessalyAudioProcessor& processor, QXVModResponse& preview, int k)
{
    auto& modulation = *processor.getModulationManager();
    if (const auto ps = destinations(modulation, k, 1); !ps.empty())
        modulation.addModulation(ps.front(), k, false);
    if (auto* node = processor.getAudioGraphManager()->getNode(k + 3))
        for (int i = 0; i <= preview.getWidth(); ++i)
            node->appendLevelValue(0, 0.5f + 0.45f * std::sin(0.05f * static_cast<float>(i)));
    preview.vBlankCallback(0.0);
}

// The toolbar's row of nine tiles, 1000 x 60, each showing its slot.
struct NinePreviewRow
{
    explicit NinePreviewRow(TessalyAudioProcessor& processor) : row(&processor, 9, QXVMultiModDisplayConfig{})
    {
        for (int i = 0; i < 9; ++i)
            row.setDisplayGroup(i, i);
        row.setSize(1000, 60);
        row.setVisible(true);
    }
    QXVMultiModDisplay row;
};

void BM_MultiModDisplayPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512); // the level histories get their rings
    NinePreviewRow nine(processor);
    auto& row = nine.row;
    for (int i = 0; i < 9; ++i)
        animate(processor, row.getDisplay(i).getPreview(), row.getDisplay(i).getModulator());
    timePaintBesideFill(state, 1000, 60, [&](juce::Graphics& g) { row.paintEntireComponent(g, true); });
}
BENCHMARK(BM_MultiModDisplayPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ModResponsePaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    QXVModResponse preview(&processor);
    preview.setSize(109, 40);
    preview.setVisible(true);
    preview.setModulator(5, 0);
    animate(processor, preview, 5);
    timePaintBesideFill(state, 109, 40, [&](juce::Graphics& g) { preview.paintEntireComponent(g, true); });
}
BENCHMARK(BM_ModResponsePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One frame of the nine animating previews as the window paints it: the row
// painted within the nine previews' areas only. Second argument 1: the
// previews opaque over their copies of the tiles (as built); 0: transparent,
// every tile and the row painting beneath them (the plain reference).
void BM_MultiModDisplayFrame(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    NinePreviewRow nine(processor);
    auto& row = nine.row;
    juce::RectangleList<int> dirty;
    for (int i = 0; i < 9; ++i)
    {
        auto& preview = row.getDisplay(i).getPreview();
        animate(processor, preview, row.getDisplay(i).getModulator());
        preview.setOpaque(state.range(1) != 0);
        dirty.add(row.getLocalArea(&preview, preview.getLocalBounds()));
    }
    timePaintBesideFill(state, 1000, 60,
                        [&](juce::Graphics& g)
                        {
                            g.reduceClipRegion(dirty);
                            row.paintEntireComponent(g, true);
                        });
}
BENCHMARK(BM_MultiModDisplayFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "opaque"})
    ->Unit(benchmark::kMillisecond);

// One frame of the nine previews while they move: each gets two more entries
// of its wave (as 16.7 ms of audio brings), reads them and the row paints
// within the nine previews' areas; beside a plain fill of the row. Second
// argument 1: into an image of a window's format (RGB), as on screen.
void BM_MultiModDisplayMovingFrame(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    NinePreviewRow nine(processor);
    auto& row = nine.row;
    juce::RectangleList<int> dirty;
    std::vector<QXVProcessorNodeBase*> nodes;
    for (int i = 0; i < 9; ++i)
    {
        auto& preview = row.getDisplay(i).getPreview();
        animate(processor, preview, row.getDisplay(i).getModulator());
        dirty.add(row.getLocalArea(&preview, preview.getLocalBounds()));
        nodes.push_back(processor.getAudioGraphManager()->getNode(row.getDisplay(i).getModulator() + 3));
    }
    int t = 0;
    timePaintBesideFill(
        state, 1000, 60,
        [&](juce::Graphics& g)
        {
            for (int i = 0; i < 9; ++i)
            {
                for (int e = 0; e < 2; ++e, ++t)
                    if (nodes[static_cast<size_t>(i)] != nullptr)
                        nodes[static_cast<size_t>(i)]->appendLevelValue(
                            0, 0.5f + 0.45f * std::sin(0.05f * static_cast<float>(t)));
                row.getDisplay(i).getPreview().vBlankCallback(0.0);
            }
            g.reduceClipRegion(dirty);
            row.paintEntireComponent(g, true);
        },
        0, state.range(1) != 0 ? juce::Image::RGB : juce::Image::ARGB);
}
BENCHMARK(BM_MultiModDisplayMovingFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "rgb"})
    ->Unit(benchmark::kMillisecond);

// Slot 1 from its envelope to its LFO and back (one graph rebuild each), with 50 routings of which
// every fifth carries depth modulation from a macro; beside a plain walk over
// the 1,533 parameters asking whether each is routed from the slot (the
// search the move avoids).
void BM_MoveModulations(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512); // so that the release rebuilds the graph
    auto& modulation = *processor.getModulationManager();
    auto& graph = *processor.getAudioGraphManager();
    QXVMultiModDisplay row(&processor, 1, QXVMultiModDisplayConfig{});
    row.setDisplayGroup(0, 0);
    auto& tile = row.getDisplay(0);
    const auto ps = destinations(modulation, 5, 50);
    for (size_t i = 0; i < ps.size(); ++i)
    {
        modulation.addModulation(ps[i], 5, false);
        modulation.setModAmount(ps[i], 5, 0.3f);
        if (i % 5 == 0)
        {
            modulation.addDepthModulation(ps[i], 0, 5, false, false);
            modulation.setDepthModRange(ps[i], 5, 0.2f);
        }
    }
    auto& group = *graph.getProcessorGroup(0);
    std::vector<double> moved, walked;
    int position = 0;
    for (auto _ : state)
    {
        position = 1 - position;
        // The dropdown's choice: the switch and the move in one hold.
        auto start = tessaly::bench::Clock::now();
        tile.getDropdown().getDropdownBase().setSelectedItemIndex(position, juce::sendNotificationSync);
        moved.push_back(tessaly::bench::milliseconds(tessaly::bench::Clock::now() - start));

        start = tessaly::bench::Clock::now();
        int found = 0;
        const int k = group.getSelectedNodeModuleNumber() - 3;
        for (int p = 0; p < 1533; ++p)
            found += modulation.getModulation(p, k).valid ? 1 : 0;
        benchmark::DoNotOptimize(found);
        walked.push_back(tessaly::bench::milliseconds(tessaly::bench::Clock::now() - start));
    }
    const double moveMs = tessaly::bench::median(moved), walkMs = tessaly::bench::median(walked);
    state.counters["move_ms"] = moveMs;
    state.counters["walk_ms"] = walkMs;
    state.counters["ratio"] = walkMs > 0.0 ? moveMs / walkMs : 0.0;
    processor.releaseResources();
}
BENCHMARK(BM_MoveModulations)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace
