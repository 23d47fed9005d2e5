#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"

#include <QXVBinaryData.h>

#include <benchmark/benchmark.h>

// The base under every effect view: the paint of a bare view (backplate,
// bar, footer row, meters) beside a plain fill; the idle frame of its two
// meters over a silent node beside the plain reads of the four peaks; the
// backplate's rebuild at a new scale and its paint with the scaled picture
// kept, beside a fill; and one bar step over 500 sub-preset files in 20
// folders beside the listing alone.
namespace
{
using namespace tessaly::bench;

constexpr int viewWidth = 746, viewHeight = 431;
constexpr int chorusType = 4;

class BareView : public QXVEffectPanelBase
{
public:
    explicit BareView(QXVProcessorInterface* p)
        : QXVEffectPanelBase(p, QXVBinaryData::Tarvo_Chorus_Backplate_png,
                             QXVBinaryData::Tarvo_Chorus_Backplate_pngSize, 0x0101)
    {
    }
    juce::String getEffectName() const override { return "Bench Effect"; }
};

// Counts the repaints that reach a component (its cached image is told).
struct RepaintCount : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
    int count = 0;
};

int slotAChorus(QXVProcessorInterface& p)
{
    auto* graph = p.getAudioGraphManager();
    for (int module : graph->getNodeModuleNumbers())
        if (graph->getNodeType(module) == chorusType && graph->getNodeProcessorGroup(module) == 9)
            return module;
    return -1;
}

std::unique_ptr<BareView> makeBareView(TessalyAudioProcessor& processor)
{
    auto view = std::make_unique<BareView>(&processor);
    view->nodeId = slotAChorus(processor);
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(&processor, view.get()));
    view->getInputMeter().setNode(view->nodeId, false);
    view->getOutputMeter().setNode(view->nodeId, true);
    view->connectToNode();
    view->setSize(viewWidth, viewHeight);
    return view;
}

// Arg: scale.
void BM_EffectPanelBasePaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto view = makeBareView(processor);
    timePaintBesideFill(state, viewWidth, viewHeight,
                        [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
}
BENCHMARK(BM_EffectPanelBasePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Both meters' frame steps over a prepared, silent node (µs per frame) beside
// the four peak reads that any meter needs; repaints counted.
void BM_EffectPanelMeterIdleFrame(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto view = makeBareView(processor);
    auto* node = processor.getAudioGraphManager()->getNode(view->nodeId);
    for (int i = 0; i < 30; ++i)
    {
        view->getInputMeter().step(true);
        view->getOutputMeter().step(true);
    }
    auto* inCount = new RepaintCount; // the meters own them
    auto* outCount = new RepaintCount;
    view->getInputMeter().setCachedComponentImage(inCount);
    view->getOutputMeter().setCachedComponentImage(outCount);
    inCount->count = outCount->count = 0;
    Clock::duration measured{}, reference{};
    float sink = 0.0f;
    for (auto _ : state)
    {
        auto start = Clock::now();
        view->getInputMeter().step(true);
        view->getOutputMeter().step(true);
        measured += Clock::now() - start;
        start = Clock::now();
        for (const char* key : {"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
            sink += node->getAmplitude(key);
        reference += Clock::now() - start;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    state.counters["reads_us"] = nanosecondsPer(reference, state.iterations()) / 1000.0;
    reportRatio(state, measured, reference);
    state.counters["repaints"] = inCount->count + outCount->count;
    processor.releaseResources();
}
BENCHMARK(BM_EffectPanelMeterIdleFrame);

// Arg: scale × 10. The rebuild (resampling the decoded picture) when the
// pixel scale changes, then a paint with the scaled picture kept, beside a fill.
void BM_EffectPanelBackplate(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    const float scale = static_cast<float>(state.range(0)) / 10.0f;
    QXVEffectPanelBackplate backplate(&processor);
    backplate.setImageData(QXVBinaryData::Tarvo_Chorus_Backplate_png,
                           QXVBinaryData::Tarvo_Chorus_Backplate_pngSize);
    backplate.setSize(viewWidth, viewHeight);
    backplate.setVisible(true);
    juce::Image image(juce::Image::ARGB, juce::roundToInt(viewWidth * scale),
                      juce::roundToInt(viewHeight * scale), true);
    juce::Image small(juce::Image::ARGB, 8, 8, true);
    std::vector<double> rebuilds, paints, fills;
    const auto paintAt = [&](juce::Image& target, float s)
    {
        const auto start = Clock::now();
        {
            juce::Graphics g(target);
            g.addTransform(juce::AffineTransform::scale(s));
            backplate.paint(g);
        }
        return milliseconds(Clock::now() - start);
    };
    for (auto _ : state)
    {
        paintAt(small, 1.0f); // back to scale 1
        rebuilds.push_back(paintAt(image, scale));
        paints.push_back(paintAt(image, scale));
        const auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff282c33));
        }
        fills.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["rebuild_ms"] = median(rebuilds);
    state.counters["cached_paint_ms"] = median(paints);
    state.counters["fill_ms"] = median(fills);
    state.counters["cached_ratio"] = median(fills) > 0.0 ? median(paints) / median(fills) : 0.0;
}
BENCHMARK(BM_EffectPanelBackplate)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond);

// One step of the bar over 500 files in 20 folders (listing, natural sort,
// match and the load of the next file) beside the listing alone.
void BM_EffectPresetBarStep(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    auto view = makeBareView(processor);
    auto& actions = processor.getPresetManager()->getSubPresetActions();
    const auto kind = view->getEffectName();
    const auto text = actions.createSubPresetTree(view->nodeId, "Bench").createXml()->toString();
    for (int folder = 0; folder < 20; ++folder)
        for (int file = 0; file < 25; ++file)
        {
            const auto f = getSubPresetsSubfolder(kind)
                               .getChildFile("Folder " + juce::String(folder))
                               .getChildFile("Preset " + juce::String(file) + ".xml");
            f.getParentDirectory().createDirectory();
            f.replaceWithText(text.replace("SubPresetName=\"Bench\"",
                                           "SubPresetName=\"Preset " + juce::String(file) + "\""));
        }
    auto* bar = view->getSubPresetBar();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        bar->_stepSubPreset(1);
        measured += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(listSubPresetFiles(kind).size());
        reference += Clock::now() - start;
        bar->refreshName(); // what the load's message does
    }
    state.counters["step_ms"] = nanosecondsPer(measured, state.iterations()) / 1.0e6;
    state.counters["listing_ms"] = nanosecondsPer(reference, state.iterations()) / 1.0e6;
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_EffectPresetBarStep)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
