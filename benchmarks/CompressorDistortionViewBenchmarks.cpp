#include "BenchmarkFolders.h"
#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVMultiJorvinDistortionDisplays.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "ui/effects/QXVQuillaneCompressorView.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The compressor and distortion views: their paints at scale 1 and 2 beside a
// plain fill (the compressor with 1, 3 and 6 bands, its envelope settled on a
// loud input or relaxing on a quiet one, which doubles the band-split queries;
// the distortion on each page), the band widget's layout of six columns beside
// moving eleven plain components, the single-cycle chain over 364 samples
// beside 364 sines, and the idle frame of each open view on a prepared, silent
// node beside a frame of a plain component, with its repaints per second.
namespace
{
using namespace tessaly::bench;

constexpr int viewWidth = 746, viewHeight = 431;

// Slot A's node of a type, the slot's active effect and prepared at 48 kHz.
int preparedModule(TessalyAudioProcessor& processor, int nodeType)
{
    auto* graph = processor.getAudioGraphManager();
    auto* group = graph->getProcessorGroup(9);
    for (int i = 0; i < group->members.size(); ++i)
        if (group->members[i]->nodeType == nodeType)
        {
            group->setActiveSlot(i);
            const int module = group->members[i]->moduleNumber;
            auto* node = graph->getNode(module);
            if (!node->isPreparedForPlayback())
                node->prepareToPlay(48000.0, 512);
            return module;
        }
    return -1;
}

void feed(TessalyAudioProcessor& processor, int module, float amplitude, int blocks = 40)
{
    auto* node = processor.getAudioGraphManager()->getNode(module);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    int t = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i, ++t)
        {
            const float x =
                amplitude * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * t / 48000.0f);
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
        }
        node->processBlock(buffer, midi);
    }
}

template <typename View> std::unique_ptr<View> makeView(TessalyAudioProcessor& processor, int module)
{
    auto view = std::make_unique<View>(&processor, QXVEffectPanelType::standard);
    view->nodeId = module;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(&processor, view.get()));
    view->getInputMeter().setNode(module, false);
    view->getOutputMeter().setNode(module, true);
    view->connectToNode();
    view->setSize(viewWidth, viewHeight);
    return view;
}

// Counts what reaches a component's repaint.
struct RepaintCount : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
    int count = 0;
};

// Args: scale, bands, input (0 loud: the envelope settled at 1, one split query per column;
// 1 silent: the envelope below 1, the resting response queried too).
void BM_CompressorViewPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const int module = preparedModule(processor, QXVQuillaneCompressorNode::nodeTypeNumber);
    processor.getAudioGraphManager()->getNodeStateTree(module).setProperty(
        "NumberOfCrossovers", static_cast<int>(state.range(1)) - 1, nullptr);
    auto view = makeView<QXVQuillaneCompressorView>(processor, module);
    view->display->setCrossoverCount(static_cast<int>(state.range(1)) - 1, true);
    feed(processor, module, state.range(2) == 0 ? 0.5f : 0.0f);
    juce::Image warm(juce::Image::ARGB, viewWidth, viewHeight, true);
    for (int i = 0; i < 30; ++i)
        timedPaint(*view, warm, 1.0f, false);
    timePaintBesideFill(state, viewWidth, viewHeight,
                        [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
    state.counters["envelope"] = view->display->getEnvelope();
    processor.releaseResources();
}
BENCHMARK(BM_CompressorViewPaint)->ArgsProduct({{1, 2}, {1, 3, 6}, {0, 1}})->Unit(benchmark::kMillisecond);

// The band widget's layout of six columns beside moving eleven plain components.
void BM_CompressorWidgetLayout(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const int module = preparedModule(processor, QXVQuillaneCompressorNode::nodeTypeNumber);
    processor.getAudioGraphManager()->getNodeStateTree(module).setProperty("NumberOfCrossovers", 5, nullptr);
    QXVQuillaneCompressorWidget widget(&processor, module);
    widget.setSize(644, 238);
    juce::Component parent;
    std::vector<std::unique_ptr<juce::Component>> plain;
    for (int i = 0; i < 11; ++i)
        parent.addAndMakeVisible(*plain.emplace_back(std::make_unique<juce::Component>()));
    Clock::duration measured{}, reference{};
    int flip = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        widget.updateLayout();
        measured += Clock::now() - start;
        start = Clock::now();
        ++flip;
        for (int i = 0; i < 11; ++i)
            plain[static_cast<size_t>(i)]->setBounds(i * 50 + (flip & 1), 0, 40, 238);
        reference += Clock::now() - start;
    }
    state.counters["layout_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    reportRatio(state, measured, reference);
    processor.releaseResources();
}
BENCHMARK(BM_CompressorWidgetLayout);

// Args: stages (1, 2), family (0..4 as the DSP numbers them; its first algorithm). The chain over one
// cycle of 364 samples beside 364 sines.
void BM_SingleCycleEvaluation(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const int module = preparedModule(processor, QXVMultiJorvinDistortionNode::nodeTypeNumber);
    QXVMultiJorvinSingleCycleDisplay display(&processor, module);
    display.setSize(364, 161);
    {
        juce::Image image(juce::Image::ARGB, 364, 161, true);
        juce::Graphics g(image);
        display.paintEntireComponent(g, false);
    }
    QXVMultiJorvinDistortionNode::DisplayRecord record;
    record.stageCount = static_cast<int>(state.range(0));
    record.positiveAlgorithm = record.negativeAlgorithm =
        static_cast<int>(state.range(1)) * QXVMultiJorvinDistortion::algorithmsPerFamily;
    record.positiveAmount = record.negativeAmount = 0.6f;
    record.driveGain = 4.0f;
    Clock::duration measured{}, reference{};
    float sink = 0.0f;
    for (auto _ : state)
    {
        auto start = Clock::now();
        display.evaluate(record);
        measured += Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < 364; ++i)
            sink += std::sin(static_cast<float>(i) * 0.0172f + sink * 1e-9f);
        reference += Clock::now() - start;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    reportRatio(state, measured, reference);
    processor.releaseResources();
}
BENCHMARK(BM_SingleCycleEvaluation)->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4}});

// Args: scale, page (0 single cycle, 1 multiband).
void BM_DistortionViewPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const int module = preparedModule(processor, QXVMultiJorvinDistortionNode::nodeTypeNumber);
    processor.getAudioGraphManager()->getNodeStateTree(module).setProperty("MultiBandActive", true, nullptr);
    auto view = makeView<QXVMultiJorvinDistortionView>(processor, module);
    view->selectPage(static_cast<int>(state.range(1)));
    feed(processor, module, 0.3f);
    timePaintBesideFill(state, viewWidth, viewHeight,
                        [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
    view->selectPage(0);
    processor.releaseResources();
}
BENCHMARK(BM_DistortionViewPaint)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// Arg: view (0 compressor, 1 distortion single cycle, 2 distortion multiband).
// One frame of every frame-driven part of the open view with a prepared,
// silent node beside a frame of a plain component; repaints per second of frames.
void BM_CompressorDistortionIdleFrame(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const int which = static_cast<int>(state.range(0));
    const int type =
        which == 0 ? QXVQuillaneCompressorNode::nodeTypeNumber : QXVMultiJorvinDistortionNode::nodeTypeNumber;
    const int module = preparedModule(processor, type);
    std::unique_ptr<QXVEffectPanelBase> view;
    std::vector<QXVComponent*> framed;
    if (which == 0)
    {
        auto made = makeView<QXVQuillaneCompressorView>(processor, module);
        framed.push_back(made->display.get());
        for (int k = 0; k < 6; ++k)
            framed.push_back(&made->display->getWidget().getBand(k));
        view = std::move(made);
    }
    else
    {
        auto made = makeView<QXVMultiJorvinDistortionView>(processor, module);
        made->selectPage(which == 1 ? 0 : 1);
        if (which == 1)
            framed.push_back(made->singleCycleDisplay.get());
        else
            framed.push_back(made->multiBandDisplay->widget.get());
        view = std::move(made);
    }
    juce::Component window;
    window.setSize(viewWidth, viewHeight);
    window.addAndMakeVisible(*view);
    window.addToDesktop(0);
    window.setVisible(true);
    feed(processor, module, 0.0f);
    QXVComponent plainFrame(&processor);
    double t = framed.front()->getLastVBlankTime() + 1000.0;
    // Settle first: the envelope and the first pictures.
    juce::Image image(juce::Image::ARGB, viewWidth, viewHeight, true);
    for (int i = 0; i < 60; ++i)
    {
        t += 1.0 / 60.0;
        for (auto* c : framed)
            c->handleFrame(t);
        timedPaint(*view, image, 1.0f, false);
    }
    // Counted from here (a component with this image paints nothing itself).
    auto* counter = new RepaintCount();
    framed.front()->setCachedComponentImage(counter);
    const int before = counter->count;
    Clock::duration measured{}, reference{};
    long long frames = 0;
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        auto start = Clock::now();
        for (auto* c : framed)
            c->handleFrame(t);
        measured += Clock::now() - start;
        start = Clock::now();
        plainFrame.handleFrame(t);
        reference += Clock::now() - start;
        ++frames;
    }
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    state.counters["repaints_per_s"] =
        frames > 0 ? (counter->count - before) * 60.0 / static_cast<double>(frames) : 0.0;
    reportRatio(state, measured, reference);
    framed.front()->setCachedComponentImage(nullptr);
    window.removeFromDesktop();
    view.reset();
    processor.releaseResources();
}
BENCHMARK(BM_CompressorDistortionIdleFrame)->Arg(0)->Arg(1)->Arg(2);
} // namespace
