#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVGraddoShifterView.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <vector>

// The reverb and shifter views on prepared slot-A nodes (software renderer):
// the diffusion field's paint (16 tails and 16 bars), the shelf's paint (one
// response per column) and a handle drag step, the shifter's lanes with 63
// echoes each and its backplate in each range mode, a full paint of each view
// at scale 1 and 2 beside a plain fill of the view's area, and the cost of
// one idle frame of an open view over a silent node, beside plain reads of
// the four peaks a view's meters take.
namespace
{
using namespace tessaly::bench;

constexpr int viewWidth = 746, viewHeight = 431;

struct Rig
{
    explicit Rig(int nodeType)
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        auto* group = processor.getAudioGraphManager()->getProcessorGroup(9);
        for (int i = 0; i < group->members.size(); ++i)
            if (group->members[i]->nodeType == nodeType)
            {
                group->setActiveSlot(i);
                group->setBypassed(false);
                module = group->members[i]->moduleNumber;
            }
        // The newly active effect asks for its prepare on its first block; the graph serves it.
        for (int round = 0; round < 50 && !processor.getAudioGraphManager()->getNode(module)->prepared.load();
             ++round)
        {
            render(1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        view = QXVTessalyEffectPanel::_createEffectPanelForType(&processor, nodeType);
        view->nodeId = module;
        view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(&processor, view.get()));
        view->getInputMeter().setNode(module, false);
        view->getOutputMeter().setNode(module, true);
        view->connectToNode();
        view->setSize(viewWidth, viewHeight);
    }
    ~Rig()
    {
        view.reset();
        processor.releaseResources();
    }
    void setPlain(int row, float value)
    {
        processor.getParameterManager()
            ->getModuleParameters(module)[static_cast<size_t>(row)]
            ->setPlainValueNotifyingHost(value);
    }
    void render(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    }

    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    int module = -1;
    std::unique_ptr<QXVEffectPanelBase> view;
};

QXVPlenthReverbView& reverbOf(Rig& rig)
{
    return dynamic_cast<QXVPlenthReverbView&>(*rig.view);
}
QXVGraddoShifterView& shifterOf(Rig& rig)
{
    return dynamic_cast<QXVGraddoShifterView&>(*rig.view);
}

// Arg 0: scale; arg 1: 1 with the modulation depth above 0 (a new record every frame).
void BM_ReverbDiffusionPaint(benchmark::State& state)
{
    Rig rig(QXVPlenthReverbNode::nodeTypeNumber);
    rig.setPlain(QXVPlenthReverbNode::modDepth, state.range(1) != 0 ? 0.5f : 0.0f);
    rig.render(8);
    auto& display = *reverbOf(rig).reverbDisplay;
    timePaintBesideFill(state, display.getWidth(), display.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            if (state.range(1) != 0)
                                rig.render(1);
                            display.step(true);
                            display.paintEntireComponent(g, false);
                        });
}
BENCHMARK(BM_ReverbDiffusionPaint)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_ReverbShelfPaint(benchmark::State& state)
{
    Rig rig(QXVPlenthReverbNode::nodeTypeNumber);
    rig.render(4);
    auto& shelf = *reverbOf(rig).shelfDisplay;
    timePaintBesideFill(state, shelf.getWidth(), shelf.getHeight(),
                        [&](juce::Graphics& g) { shelf.paintEntireComponent(g, false); });
}
BENCHMARK(BM_ReverbShelfPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One drag step of the handle (two parameter writes and the handle's move), in us.
void BM_ReverbShelfDragStep(benchmark::State& state)
{
    Rig rig(QXVPlenthReverbNode::nodeTypeNumber);
    auto& shelf = *reverbOf(rig).shelfDisplay;
    int step = 0;
    for (auto _ : state)
    {
        shelf.dragHandleTo({(step * 7) % shelf.getWidth(), (step * 3) % shelf.getHeight()});
        ++step;
    }
}
BENCHMARK(BM_ReverbShelfDragStep)->Unit(benchmark::kMicrosecond);

// Arg 0: scale. The lanes with 63 echoes each (a small shift at full feedback), backplate cached.
void BM_ShifterLanesPaint(benchmark::State& state)
{
    Rig rig(QXVGraddoShifterNode::nodeTypeNumber);
    auto& shifter =
        dynamic_cast<QXVGraddoShifterNode&>(*rig.processor.getAudioGraphManager()->getNode(rig.module));
    rig.setPlain(QXVGraddoShifterNode::feedback, 1.0f);
    QXVGraddoShifterNode::ViewState s;
    s.leftHz = 1.0f;
    s.rightHz = -1.0f;
    s.axisHalfWidth = 7500.0f;
    shifter.publishViewStateForTesting(s);
    auto& display = *shifterOf(rig).shifterDisplay;
    juce::Image warm(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    (void)timedPaint(display, warm, 1.0f, false);
    timePaintBesideFill(state, display.getWidth(), display.getHeight(),
                        [&](juce::Graphics& g) { display.paintEntireComponent(g, false); });
    state.counters["echoes"] = static_cast<double>(display.getDrawnLines(0).size() - 1);
}
BENCHMARK(BM_ShifterLanesPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: range mode. The backplate's own paint (grid and labels).
void BM_ShifterBackplateRedraw(benchmark::State& state)
{
    Rig rig(QXVGraddoShifterNode::nodeTypeNumber);
    auto& shifter =
        dynamic_cast<QXVGraddoShifterNode&>(*rig.processor.getAudioGraphManager()->getNode(rig.module));
    QXVGraddoShifterNode::ViewState s;
    s.frequencyMapping = static_cast<int>(state.range(0));
    s.axisHalfWidth = 7500.0f;
    shifter.publishViewStateForTesting(s);
    auto& display = *shifterOf(rig).shifterDisplay;
    juce::Image warm(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    (void)timedPaint(display, warm, 1.0f, false);
    juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    std::vector<double> painted, filled;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff1c1f24));
            display.getBackplate().paint(g);
        }
        painted.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff282c33));
        }
        filled.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    state.counters["paint_ms"] = median(painted);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(painted) / median(filled) : 0.0;
}
BENCHMARK(BM_ShifterBackplateRedraw)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Arg 0: scale; arg 1: node type (3 reverb, 9 shifter). The whole view, children included.
void BM_ReverbShifterViewPaint(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(1)));
    rig.setPlain(QXVPlenthReverbNode::modDepth, 0.0f);
    rig.render(8);
    if (auto* shifter = dynamic_cast<QXVGraddoShifterView*>(rig.view.get()))
        shifter->filterDisplay->getBandpassDisplay().handleFrame(10.0);
    timePaintBesideFill(state, viewWidth, viewHeight,
                        [&](juce::Graphics& g) { rig.view->paintEntireComponent(g, false); });
}
BENCHMARK(BM_ReverbShifterViewPaint)
    ->Args({1, 3})
    ->Args({2, 3})
    ->Args({1, 9})
    ->Args({2, 9})
    ->Unit(benchmark::kMillisecond);

// Arg: node type. One idle frame of every frame callback of the open view
// (a silent node, the reverb's depth at 0), the displays and meters on their shown path, in
// us, beside plain reads of four peaks.
void BM_ReverbShifterIdleFrame(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    if (state.range(0) == QXVPlenthReverbNode::nodeTypeNumber)
        rig.setPlain(QXVPlenthReverbNode::modDepth, 0.0f);
    rig.render(40);
    std::vector<QXVComponent*> animated;
    std::function<void(juce::Component&)> collect = [&](juce::Component& c)
    {
        if (auto* q = dynamic_cast<QXVComponent*>(&c); q != nullptr && q->isCallingVBlankCallback())
            animated.push_back(q);
        for (auto* child : c.getChildren())
            collect(*child);
    };
    collect(*rig.view);
    // The displays' and meters' shown paths (a headless view is on no window).
    std::vector<std::function<void()>> shown{[&] { rig.view->getInputMeter().step(true); },
                                             [&] { rig.view->getOutputMeter().step(true); }};
    if (auto* reverb = dynamic_cast<QXVPlenthReverbView*>(rig.view.get()))
        shown.push_back([reverb] { reverb->reverbDisplay->step(true); });
    if (auto* shifter = dynamic_cast<QXVGraddoShifterView*>(rig.view.get()))
        shown.push_back([shifter] { shifter->shifterDisplay->step(true); });
    for (auto& f : shown)
        f(); // the first frame takes what the node holds
    std::atomic<float> peaks[4]{};
    double time = 100.0;
    std::vector<double> frames, reads;
    for (auto _ : state)
    {
        auto start = Clock::now();
        for (auto* c : animated)
            c->vBlankCallback(time);
        for (auto& f : shown)
            f();
        frames.push_back(milliseconds(Clock::now() - start) * 1000.0);
        time += 1.0 / 60.0;
        start = Clock::now();
        float sum = 0.0f;
        for (auto& p : peaks)
            sum += p.load(std::memory_order_relaxed);
        benchmark::DoNotOptimize(sum);
        reads.push_back(milliseconds(Clock::now() - start) * 1000.0);
    }
    state.counters["frame_us"] = median(frames);
    state.counters["peak_reads_us"] = median(reads);
    state.counters["callbacks"] = static_cast<double>(animated.size());
}
BENCHMARK(BM_ReverbShifterIdleFrame)->Arg(3)->Arg(9)->Unit(benchmark::kMicrosecond);
} // namespace
