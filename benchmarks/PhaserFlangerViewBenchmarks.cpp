/*
 * Times how long two effect views take to paint and to run an idle frame, on top of a full
 * processor. A benchmark builds a Rig, sets parameters or node state, and in most cases places a
 * view on one node and feeds that node noise so there is signal to draw. Painting goes to
 * timePaintBesideFill as a lambda, while the idle benchmarks run their own timed loop. Views are
 * locals declared after the Rig, so they are destroyed before the processor they were given.
 */
#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/effects/QXVSarnetFlangerDisplay.h"
#include "ui/effects/QXVSarnetFlangerView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <benchmark/benchmark.h>

#include <memory>

// The phaser's and the flanger's views, beside a plain fill of the same area
// in the same run: the notch display's paint with both curves evaluated over
// its point grid and the two spectra, at 6 and 24 notches; the flanger's
// voice display with 8 voices at feedback 1 and damping 0, and its keyboard
// strip's repaint; a full paint of each view; and one idle frame of each
// open view on a prepared, silent node (every frame callback of the view).
namespace
{
using namespace tessaly::bench;
// Each type number must stay paired with the View passed to place, which casts the created panel
// to that class.
constexpr int phaserType = 7, flangerType = 5;
// Node numbers, used for graph lookups and, through moduleIdForNumber, for building parameter
// names.
constexpr int phaserA = 61, flangerA = 65;

struct Rig
{
    // The same rate and block size that render uses for its node and buffer.
    Rig() { processor.prepareToPlay(48000.0, 512); }
    ~Rig() { processor.releaseResources(); }
    QXVAudioGraphManagerInterface& graph() { return *processor.getAudioGraphManager(); }
    // Takes the value in the parameter's own units and normalises it over the active range, so
    // 8.0f for NumVoices means eight voices. An unknown name is skipped silently, leaving that
    // parameter as it was.
    void setPlain(int module, const char* name, float value)
    {
        if (auto* p = processor.getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(module) +
                                                                    "_" + name))
            p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), value));
    }
    // Feeds the node directly, bypassing the processor's own callback. Samples lie between -level
    // and level; 60 blocks of 512 are 30,720 samples, or 0.64 s at 48 kHz.
    void render(int module, int blocks, float level)
    {
        auto* node = graph().getNode(module);
        if (!node->prepared.load())
            node->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        // The fixed seed gives every run the same noise.
        juce::Random random(5);
        for (int b = 0; b < blocks; ++b)
        {
            // Refilled for each block, because processBlock works in place on this buffer.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(c, i, level * (random.nextFloat() * 2.0f - 1.0f));
            node->processBlock(buffer, midi);
        }
    }
    // Builds a panel and wires it by hand: the node id is set before connectToNode, and the meters
    // are pointed at the node's input and output. The caller owns the view, which must not outlive
    // the Rig.
    template <typename View> std::unique_ptr<View> place(int type, int module)
    {
        auto made = QXVTessalyEffectPanel::_createEffectPanelForType(&processor, type);
        // Ownership moves through release, so type must really produce a View: the result is used
        // unchecked.
        std::unique_ptr<View> view(dynamic_cast<View*>(made.release()));
        view->nodeId = module;
        view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(&processor, view.get()));
        view->getInputMeter().setNode(module, false);
        view->getOutputMeter().setNode(module, true);
        view->connectToNode();
        view->setSize(746, 431);
        return view;
    }
    // Declared before the processor, so the folders exist before it is constructed and remain
    // until after it is destroyed.
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
};

// Every frame callback of a view's components, once.
void frameOf(juce::Component& root, double t)
{
    // Components not currently asking for frame callbacks are passed over, but their children are
    // still visited.
    if (auto* c = dynamic_cast<QXVComponent*>(&root); c != nullptr && c->isCallingVBlankCallback())
        c->handleFrame(t);
    for (auto* child : root.getChildren())
        frameOf(*child, t);
}

// Args: scale, notches.
void BM_PhaserNotchDisplayPaint(benchmark::State& state)
{
    Rig rig;
    // Set before the view is placed, so it connects to a node that already has this notch count.
    rig.graph().getNodeStateTree(phaserA).setProperty("NumberOfNotches", static_cast<int>(state.range(1)),
                                                      nullptr);
    rig.setPlain(phaserA, "Feedback", 0.5f);
    auto view = rig.place<QXVPardunePhaserView>(phaserType, phaserA);
    auto& display = *view->notchDisplay;
    display.step(true); // the analysers run
    rig.render(phaserA, 60, 0.1f);
    juce::Thread::sleep(100);
    display.refreshResponse();
    // Evaluating the curves inside the lambda makes their cost part of each timed paint.
    timePaintBesideFill(state, 458, 159,
                        [&](juce::Graphics& g)
                        {
                            display.evaluateCurves();
                            display.paintEntireComponent(g, false);
                        });
    display.step(false);
}
// Scale comes first and notches second; the body reads only the second and passes the state on.
BENCHMARK(BM_PhaserNotchDisplayPaint)
    ->Args({1, 6})
    ->Args({2, 6})
    ->Args({1, 24})
    ->Args({2, 24})
    ->Unit(benchmark::kMicrosecond);

// Arg: scale.
void BM_FlangerVoiceDisplayPaint8VoicesFeedback1(benchmark::State& state)
{
    Rig rig;
    rig.setPlain(flangerA, "NumVoices", 8.0f);
    rig.setPlain(flangerA, "FeedbackNorm", 1.0f);
    rig.setPlain(flangerA, "DampingAmount", 0.0f);
    rig.setPlain(flangerA, "VoiceSpread", 0.6f);
    rig.setPlain(flangerA, "WidthAmount", 0.5f);
    auto view = rig.place<QXVSarnetFlangerView>(flangerType, flangerA);
    rig.render(flangerA, 40, 0.1f);
    auto& display = *view->display;
    // Calls paint alone, so child components are not included in the time.
    timePaintBesideFill(state, 457, 140, [&](juce::Graphics& g) { display.paint(g); });
    state.counters["marks"] = static_cast<double>(display.getMarks().size());
}
BENCHMARK(BM_FlangerVoiceDisplayPaint8VoicesFeedback1)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Arg: scale. The strip's own paint (what its buffer redraws when the view pushes settings).
void BM_FlangerKeyboardRepaint(benchmark::State& state)
{
    Rig rig;
    // The strip stands alone here, without a view or node, so its scale and degrees are set by
    // hand.
    QXVSarnetFlangerKeyboard keyboard(&rig.processor);
    keyboard.setSize(457, 19);
    keyboard.setScaleActive(true);
    keyboard.setScale(2, 0, QXVScaleControlsComponentBase::getScaleMask(0));
    keyboard.setDegrees({0, 1, 2, 3, 4, 5, 6});
    timePaintBesideFill(state, 457, 19, [&](juce::Graphics& g) { keyboard.paint(g); });
}
BENCHMARK(BM_FlangerKeyboardRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Arg: scale.
void BM_PhaserViewFullPaint(benchmark::State& state)
{
    Rig rig;
    auto view = rig.place<QXVPardunePhaserView>(phaserType, phaserA);
    view->notchDisplay->step(true);
    rig.render(phaserA, 60, 0.1f);
    view->notchDisplay->refreshResponse();
    // Unlike the display benchmarks, this paints the view with its children.
    timePaintBesideFill(state, 746, 431, [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
    view->notchDisplay->step(false);
}
BENCHMARK(BM_PhaserViewFullPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: scale.
void BM_FlangerViewFullPaint(benchmark::State& state)
{
    Rig rig;
    rig.setPlain(flangerA, "NumVoices", 8.0f);
    rig.setPlain(flangerA, "FeedbackNorm", 0.6f);
    rig.graph().getNodeStateTree(flangerA).setProperty("ScaleModeBypassed", false, nullptr);
    auto view = rig.place<QXVSarnetFlangerView>(flangerType, flangerA);
    rig.render(flangerA, 40, 0.1f);
    timePaintBesideFill(state, 746, 431, [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
}
BENCHMARK(BM_FlangerViewFullPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One idle frame of the open view on a prepared node that does not process,
// beside an empty call; counts the notch display's and the lines' repaints.
template <typename View> void idleFrames(benchmark::State& state, int type, int module)
{
    Rig rig;
    auto view = rig.place<View>(type, module);
    double t = 10.0;
    // One untimed frame first keeps first-frame work out of the samples.
    frameOf(*view, t);
    std::vector<double> frames, empty;
    for (auto _ : state)
    {
        // Time advances by a fixed 60 Hz step, however long the frame took.
        t += 1.0 / 60.0;
        auto start = Clock::now();
        frameOf(*view, t);
        // The display is stepped explicitly as well, within the timed span.
        if constexpr (std::is_same_v<View, QXVPardunePhaserView>)
            view->notchDisplay->step(true);
        else
            view->display->step(true);
        // Milliseconds to microseconds: 0.25 ms is stored as 250.
        frames.push_back(milliseconds(Clock::now() - start) * 1000.0);
        // Times an empty span the same way, showing how much of frame_us is clock overhead.
        start = Clock::now();
        benchmark::ClobberMemory();
        empty.push_back(milliseconds(Clock::now() - start) * 1000.0);
    }
    // The median keeps a few slow frames from shifting the result. The benchmark's own time also
    // covers the empty span and the bookkeeping, so read the frame cost from this counter.
    state.counters["frame_us"] = median(frames);
    state.counters["empty_us"] = median(empty);
    if constexpr (std::is_same_v<View, QXVPardunePhaserView>)
    {
        state.counters["line_paints"] = static_cast<double>(view->blendLines->getPaintCount());
        view->notchDisplay->step(false);
    }
}

void BM_PhaserViewIdleFrame(benchmark::State& state)
{
    idleFrames<QXVPardunePhaserView>(state, phaserType, phaserA);
}
BENCHMARK(BM_PhaserViewIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_FlangerViewIdleFrame(benchmark::State& state)
{
    idleFrames<QXVSarnetFlangerView>(state, flangerType, flangerA);
}
BENCHMARK(BM_FlangerViewIdleFrame)->Unit(benchmark::kMicrosecond);
} // namespace
