#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/PlayViewFixtures.h"
#include "support/ScopedTestFolders.h"
#include "ui/play/QXVPackArtAnalysis.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayView.h"
#include "ui/play/QXVTessalyPlayViewEngineGroup.h"
#include "ui/play/QXVTessalyPlayViewMacroGroup.h"
#include "ui/play/QXVTessalyPlayViewXYPad.h"

#include <benchmark/benchmark.h>

#include <thread>

// The play view and its parts painted in software at scale 1 and 2 (the argument)
// beside a plain fill of the same area, and the pack-art analysis of a
// 1000 x 1000 cover with its clustering and its dithered backdrop apart.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

// A cover whose left half is blue and right half orange, with a soft diagonal
// gradient so that the clusters have work to do.
juce::Image testCover(int size)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3050c0u), 0.0f, 0.0f, juce::Colour(0xff102040u),
                                           static_cast<float>(size), static_cast<float>(size), false));
    g.fillRect(0, 0, size / 2, size);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe08020u), 0.0f, 0.0f, juce::Colour(0xff803010u),
                                           static_cast<float>(size), static_cast<float>(size), false));
    g.fillRect(size / 2, 0, size - size / 2, size);
    return image;
}

// One animation frame of the pad area (frame step and paint), at silence or full level.
void BM_PlayViewXYPadFrame(benchmark::State& state, float amplitude)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* output = processor.getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule);
    output->prepared.store(true);
    std::thread(
        [&]
        {
            output->setAmplitude("OUTPUT_AMP_LEFT", amplitude);
            output->setAmplitude("OUTPUT_AMP_RIGHT", amplitude);
        })
        .join();
    QXVPlayViewState view;
    view.derivedColour = juce::Colour(0xff0d1533u);
    QXVTessalyPlayViewXYPad pads(&processor, &view);
    pads.setSize(514, 514);
    pads.resetBlobPositions();
    view.setActiveXYPad(1);
    timePaintBesideFill(state, 514, 514,
                        [&](juce::Graphics& g)
                        {
                            pads.advanceFrame(true);
                            pads.paintEntireComponent(g, true);
                        });
    output->prepared.store(false);
}
BENCHMARK_CAPTURE(BM_PlayViewXYPadFrame, silence, 0.0f)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayViewXYPadFrame, fullLevel, 1.0f)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A factory pack with the two-colour cover and one of its presets, loaded.
void loadFactoryPresetWithTwoColourCover(TessalyAudioProcessor& processor)
{
    namespace pv = tessaly::test::playview;
    pv::addPack(&processor, "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "Night Shift", true,
                pv::twoColourCover());
    pv::addPreset(&processor, "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9", "My_Fat_Bass",
                  "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", true);
    pv::setLoadedPreset(&processor, "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9", "My_Fat_Bass");
}

// The whole play view at 1100 x 720 with the two-colour cover as a factory pack.
void BM_PlayViewPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    loadFactoryPresetWithTwoColourCover(processor);
    QXVTessalyPlayView view(&processor);
    view.setSize(1100, 720);
    timePaintBesideFill(state, 1100, 720, [&](juce::Graphics& g) { view.paintEntireComponent(g, true); });
}
BENCHMARK(BM_PlayViewPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One idle frame of the play page as the window paints it: the frame step in
// silence, then the view painted within the pads' animated area only, beside a
// plain fill of the same image. Second argument 1: the pads' blob layer opaque
// over its copy of what lies beneath and the view opaque (as built); 0: both
// made transparent, so that the backdrop, the art and the ring paint again
// under every frame (the reference). Third argument 1: the markers apart
// (macros at 20, 30, 80 and 70 %), 0: together in the centre. Fourth argument
// 1: one frame, painted whether it repaints or not (the cost of one repaint);
// 0: one second of frames at the frame rate, only those that repaint painted,
// as the window paints them (paint_ms is then the cost of a second of idle
// frames); repainted_share is the part of the frames that repainted.
void BM_PlayViewIdleFrame(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    loadFactoryPresetWithTwoColourCover(processor);
    auto* output = processor.getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule);
    output->prepared.store(true);
    QXVTessalyPlayView view(&processor);
    view.setSize(1100, 720);
    if (state.range(2) != 0)
    {
        const float values[] = {0.2f, 0.3f, 0.8f, 0.7f};
        for (int p = 0; p < 4; ++p)
            processor.getParameterManager()->getParameter(p)->setValueNotifyingHost(values[p]);
    }
    auto& pads = view.getXYPads();
    pads.resized();
    pads.resetBlobPositions();
    const bool opaque = state.range(1) != 0;
    view.setOpaque(opaque);
    pads.getBlobLayer().setOpaque(opaque);
    for (int i = 0; i < 300; ++i)
        pads.advanceFrame(true); // the level settles at silence
    const auto first = pads.getAnimatedArea(0), second = pads.getAnimatedArea(1);
    const bool everyFrame = state.range(3) != 0;
    const int repaintedBefore = pads.getRepaintedFrameCount();
    int framesStepped = 0;
    const int painted = first.intersects(second)
                            ? first.getUnion(second).getWidth() * first.getUnion(second).getHeight()
                            : first.getWidth() * first.getHeight() + second.getWidth() * second.getHeight();
    timePaintBesideFill(state, 1100, 720,
                        [&](juce::Graphics& g)
                        {
                            const int frames =
                                everyFrame ? 1 : juce::roundToInt(1000.0 / pads.getFrameIntervalMs());
                            for (int f = 0; f < frames; ++f)
                            {
                                const int count = pads.getRepaintedFrameCount();
                                pads.advanceFrame(true);
                                ++framesStepped;
                                if (!everyFrame && pads.getRepaintedFrameCount() == count)
                                    continue;
                                const juce::Graphics::ScopedSaveState saved(g);
                                const auto& pos = pads.getPosition();
                                const auto a = pads.getAnimatedArea(0), b = pads.getAnimatedArea(1);
                                if (a.intersects(b))
                                    g.reduceClipRegion(a.getUnion(b) + pos);
                                else
                                {
                                    juce::RectangleList<int> both(a + pos);
                                    both.add(b + pos);
                                    g.reduceClipRegion(both);
                                }
                                view.paintEntireComponent(g, true);
                            }
                        });
    state.counters["area_px"] = painted;
    state.counters["repainted_share"] =
        framesStepped > 0
            ? static_cast<double>(pads.getRepaintedFrameCount() - repaintedBefore) / framesStepped
            : 0.0;
    output->prepared.store(false);
}
BENCHMARK(BM_PlayViewIdleFrame)
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}, {1, 0}})
    ->ArgNames({"scale", "opaque", "apart", "every"})
    ->Unit(benchmark::kMillisecond);

// The idle cost of the play view in a window, in silence at 60 frames a second
// (the pad area repaints every frame; the rows' meters only when they move),
// beside the same window with the play view hidden and an empty window (CPU
// per second, 5 s each). The output node is marked prepared, as a playing host
// leaves it. Needs a display.
void BM_IdlePlayViewWindow(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.getGlobalInfo()->setProperty(globalSettingsKeys().FRAME_RATE_INDEX, 2);
    auto* output = processor.getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule);
    output->prepared.store(true);
    double shownCpu = 0.0, hiddenCpu = 0.0, emptyCpu = 0.0;
    for (auto _ : state)
    {
        juce::Component window;
        window.setSize(1100, 720);
        QXVTessalyPlayView view(&processor);
        view.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(view);
        shownCpu = tessaly::bench::idleCpuPerSecond(window, 5);
        view.setVisible(false);
        hiddenCpu = tessaly::bench::idleCpuPerSecond(window, 5);
        juce::Component empty;
        empty.setSize(1100, 720);
        emptyCpu = tessaly::bench::idleCpuPerSecond(empty, 5);
    }
    output->prepared.store(false);
    state.counters["shown_cpu_ms_per_s"] = shownCpu * 1e3;
    state.counters["hidden_cpu_ms_per_s"] = hiddenCpu * 1e3;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
}
BENCHMARK(BM_IdlePlayViewWindow)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayViewEngineRowPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVTessalyPlayViewEngineGroup row(&processor, QXVSoundSourceOscA);
    row.setSize(192, 40);
    timePaintBesideFill(state, 192, 40, [&](juce::Graphics& g) { row.paintEntireComponent(g, true); });
}
BENCHMARK(BM_PlayViewEngineRowPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PlayViewMacroGroupPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVPlayViewState view;
    QXVTessalyPlayViewMacroGroup group(&processor, &view, 1);
    group.setSize(236, 63);
    timePaintBesideFill(state, 236, 63, [&](juce::Graphics& g) { group.paintEntireComponent(g, true); });
}
BENCHMARK(BM_PlayViewMacroGroupPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole analysis of a 1000 x 1000 cover (target under 30 ms), and its two
// costly steps apart: the clustering (canvas, k-means, filter, ranking) and
// the backdrop's dither.
void BM_AnalysePackImage(benchmark::State& state)
{
    QXVPlayViewState view;
    view.packImage = testCover(1000);
    view.packRecord.factory = true;
    std::vector<double> whole, clusters, dither;
    for (auto _ : state)
    {
        auto start = Clock::now();
        QXVPackArtAnalysis::analyse(view);
        whole.push_back(milliseconds(Clock::now() - start));

        start = Clock::now();
        auto palette = QXVPackArtAnalysis::extractPalette(view.packImage);
        benchmark::DoNotOptimize(palette.data());
        clusters.push_back(milliseconds(Clock::now() - start));

        start = Clock::now();
        QXVPackArtAnalysis::renderBackground(view.backgroundImage, view.derivedColour, 17);
        dither.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["analysis_ms"] = median(whole);
    state.counters["palette_ms"] = median(clusters);
    state.counters["dither_ms"] = median(dither);
}
BENCHMARK(BM_AnalysePackImage)->Unit(benchmark::kMillisecond);
} // namespace
