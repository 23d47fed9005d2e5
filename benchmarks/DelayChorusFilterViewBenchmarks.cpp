/*
 * Times the drawing and curve work of three effect views on a real TessalyAudioProcessor, with no
 * window open, so the benchmarks call the frame steps and paints themselves. The usual path is to
 * write the node's settings, run blocks through it so that it publishes a state, attach a display
 * or view, and then time it. That order matters, since the pictures read what the node published.
 * The delay display is the exception: it draws from inputs filled by hand. Loops that keep their
 * own times report medians, so a single slow pass hardly moves the result.
 */
#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVNimbrelDelayDisplay.h"
#include "ui/effects/QXVNimbrelDelayView.h"
#include "ui/effects/QXVTarvoChorusDisplays.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The delay, chorus and filter views' pictures, each beside a plain
// reference in the same run: the tap display's paint (8 taps, feedback 1,
// unequal sequences, per stage type; and one idle tap) beside a fill of its
// area; the voice display with 2 and 24 voices beside a fill; a filter-graphic
// recompute and a response recompute per family (crossover off and on) beside
// the bare loop of magnitude calls; a full paint of each view; and each open
// view's work per frame with a prepared, silent node.
namespace
{
using namespace tessaly::bench;

// The same number selects the node, its state tree and, through moduleIdForNumber, the prefix of
// its parameter names.
constexpr int delayA = 57, chorusA = 56, filterA = 58;

// Runs a sine of the given level through a node in blocks of 64; level 0 gives silence. 50 blocks
// are 3,200 samples, about 67 ms at 48 kHz. The module must have a node, as the pointer is used
// unchecked.
void prepareAndPlay(TessalyAudioProcessor& processor, int module, int blocks, float level)
{
    auto* node = processor.getAudioGraphManager()->getNode(module);
    // A node that is already prepared keeps its state, so a second call carries on from the first.
    // The idle-frame benchmark relies on this when it plays silence after sound.
    if (!node->prepared.load())
        node->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer is refilled for each block because the node writes its output into it. The
        // phase runs on across blocks through b * 64 + i, so there is no click at their edges;
        // 0.03 rad per sample is about 229 Hz. The second call copies the left sample to the
        // right.
        for (int i = 0; i < 64; ++i)
            buffer.setSample(0, i, level * std::sin(0.03f * static_cast<float>(b * 64 + i))),
                buffer.setSample(1, i, buffer.getSample(0, i));
        node->processBlock(buffer, midi);
    }
}

void setPlain(TessalyAudioProcessor& processor, int module, const char* name, float value)
{
    // The parameter must exist: the lookup's result is used at once.
    processor.getParameterManager()
        ->getParameter(QXVModuleIds::moduleIdForNumber(module) + "_" + name)
        ->setPlainValue(value);
}

// Fills the display's inputs directly, with no node behind them, so the paint has the same load in
// each run whatever audio has played.
QXVNimbrelDelayDisplay::Inputs busyDelay(int type)
{
    QXVNimbrelDelayDisplay::Inputs in;
    auto& s = in.state;
    s.tapCount = 8;
    s.leftTime = 0.05f;
    s.rightTime = 0.07f;
    s.delaySeconds = 0.05f;
    s.syncUnitSeconds = 2.0f;
    for (int i = 0; i < 8; ++i)
    {
        // The left taps fill slots 0 to 7 and the right taps 8 to 15. Left runs from 0.05 to 0.40
        // s and right from 0.07 to 0.56 s; the two meet just once, at 0.35 s (left tap 7, right
        // tap 5), so nearly all taps are drawn at places of their own.
        s.tapTimeTargets[static_cast<size_t>(i)] = 0.05f * static_cast<float>(i + 1);
        s.tapTimeTargets[static_cast<size_t>(8 + i)] = 0.07f * static_cast<float>(i + 1);
        s.tapGainTargets[static_cast<size_t>(i)] = s.tapGainTargets[static_cast<size_t>(8 + i)] = 0.8f;
    }
    s.feedback = 1.0f;
    s.crossfeed = 0.3f;
    s.effectType = type;
    // Types 0 to 5 count as active; -1 and -2 both leave the stage idle.
    s.effectActivity = type >= 0 ? 3 : 0;
    s.effectDepth = 0.5f;
    s.effectWidth = 1.0f;
    s.effectRate = 0.5f;
    s.shiftHz = {300.0f, -300.0f};
    s.phaserLfo = s.flangerLfo = s.chorusLfo = {0.4f, -0.4f};
    s.wobbleRange = 48000.0f;
    s.wobbleOffset = {100.0f, -100.0f};
    in.dryWet = 0.5f;
    return in;
}

// Arg 0: scale; arg 1: stage type (0..5), -1 no stage, -2 one idle tap.
void BM_DelayDisplayPaint(benchmark::State& state)
{
    // Declared before the processor, so the folders are set up before it is built and outlast it.
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    QXVNimbrelDelayDisplay display(&processor);
    display.setSize(458, 158);
    const int type = static_cast<int>(state.range(1));
    auto inputs = busyDelay(type);
    // busyDelay() has filled eight taps; this cuts them to one, without feedback and with 0.07 s
    // on both sides.
    if (type == -2)
    {
        inputs.state.tapCount = 1;
        inputs.state.feedback = 0.0f;
        inputs.state.leftTime = inputs.state.rightTime;
    }
    // The scale in range(0) is not read here; it reaches the timing helper inside state, and the
    // size is given unscaled.
    timePaintBesideFill(state, 458, 158, [&](juce::Graphics& g) { display.paintFrom(g, inputs); });
}
BENCHMARK(BM_DelayDisplayPaint)
    ->ArgsProduct({{1, 2}, {-2, -1, 0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

// Arg 0: scale; arg 1: the voice option (0: 2 voices, 5: 24).
void BM_ChorusVoiceDisplayPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    // Set before the node is prepared, so it starts with the chosen number of voices.
    processor.getAudioGraphManager()->getNodeStateTree(chorusA).setProperty(
        "VoiceCountOption", static_cast<int>(state.range(1)), nullptr);
    setPlain(processor, chorusA, "Feedback", 0.5f);
    prepareAndPlay(processor, chorusA, 50, 0.3f);
    QXVTarvoChorusDisplay display(&processor);
    // With no parent view to connect it, the display is given its node by hand; it must have one
    // before the paint.
    display.node = dynamic_cast<QXVTarvoChorusNode*>(processor.getAudioGraphManager()->getNode(chorusA));
    display.setSize(457, 158);
    timePaintBesideFill(state, 457, 158, [&](juce::Graphics& g) { display.paint(g); });
}
BENCHMARK(BM_ChorusVoiceDisplayPaint)
    ->Args({1, 0})
    ->Args({1, 5})
    ->Args({2, 5})
    ->Unit(benchmark::kMillisecond);

// A filter-graphic recompute at 168 wide beside the bare magnitude loop over its columns.
void BM_ChorusGraphicRecompute(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.getAudioGraphManager()->getNodeStateTree(chorusA).setProperty("FilterBypass", false, nullptr);
    prepareAndPlay(processor, chorusA, 10, 0.3f);
    auto* node = dynamic_cast<QXVTarvoChorusNode*>(processor.getAudioGraphManager()->getNode(chorusA));
    QXVTarvoChorusFilterGraphic graphic(&processor);
    graphic.setSize(168, 77);
    graphic.node = node;
    QXVTarvoChorusNode::ViewState published;
    // One copy of the published state serves all passes. No audio runs inside the loop, so the
    // graphic and the bare call work from the same settings.
    node->getViewSnapshot().read(published);
    // One value per column: the graphic's width, this size and the count passed to
    // filterMagnitudes must stay equal, or the call would write past the end.
    std::vector<float> magnitudes(168);
    std::vector<double> recomputes, bare;
    for (auto _ : state)
    {
        auto start = Clock::now();
        graphic.recompute();
        // The bare call follows at once in the same pass, so a change in the machine's speed
        // touches both lists alike.
        recomputes.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        QXVTarvoChorusNode::filterMagnitudes(published, graphic.getFrequencies().data(), magnitudes.data(),
                                             168);
        benchmark::DoNotOptimize(magnitudes.data());
        bare.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["recompute_us"] = 1000.0 * median(recomputes);
    state.counters["bare_us"] = 1000.0 * median(bare);
    // The floor prevents a division by zero when the bare call is too short for the clock.
    state.counters["ratio"] = median(recomputes) / std::max(1.0e-9, median(bare));
}
BENCHMARK(BM_ChorusGraphicRecompute)->Unit(benchmark::kMillisecond);

// Arg 0: filter type (one per family: 1, 20, 40, 55); arg 1: crossover on.
// The recompute at 374 wide beside the bare loop of getMagnitude calls over the same points.
void BM_FilterResponseRecompute(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    // A ValueTree is a shared handle, so changes through this local copy reach the node's own
    // state.
    auto tree = processor.getAudioGraphManager()->getNodeStateTree(filterA);
    tree.setProperty("FilterMode", static_cast<int>(state.range(0)), nullptr);
    // The argument says crossover on while the property says bypass, hence the inversion: 1 gives
    // false.
    tree.setProperty("LowBandBypass", state.range(1) == 0, nullptr);
    prepareAndPlay(processor, filterA, 20, 0.0f);
    auto* node = dynamic_cast<QXVDorrelFilterNode*>(processor.getAudioGraphManager()->getNode(filterA));
    QXVDorrelFilterResponseView response(&processor);
    response.setSize(374, 171);
    response.node = node;
    // One step ahead of the loop keeps first-time work out of the measured passes.
    response.step(true);
    QXVDorrelFilterNode::ViewState published;
    node->getViewSnapshot().read(published);
    QXVDorrelFilterNode::ViewCurve curve;
    // The curve gets its sample rate before the update, which needs it to turn the published
    // settings into filters. It is built from the same snapshot that recompute() receives.
    curve.prepare(published.sampleRate);
    curve.update(published);
    std::vector<double> recomputes, bare;
    for (auto _ : state)
    {
        auto start = Clock::now();
        response.recompute(published);
        recomputes.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        float sum = 0.0f;
        // The points are those the recompute has just made, so both sides cover the same
        // frequencies. The sum uses each result, which stops the compiler from dropping the calls.
        for (const auto& point : response.getPoints())
        {
            float l = 0.0f, r = 0.0f;
            curve.getMagnitude(point.value, l, r);
            sum += l + r;
        }
        benchmark::DoNotOptimize(sum);
        bare.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["points"] = static_cast<double>(response.getPoints().size());
    state.counters["recompute_us"] = 1000.0 * median(recomputes);
    state.counters["bare_us"] = 1000.0 * median(bare);
    state.counters["ratio"] = median(recomputes) / std::max(1.0e-9, median(bare));
}
BENCHMARK(BM_FilterResponseRecompute)->ArgsProduct({{1, 20, 40, 55}, {0, 1}})->Unit(benchmark::kMillisecond);

// Builds a view and wires it by hand in a fixed order: settings and audio first, then the node id,
// then the connection that uses it, and the size before the first step. The view keeps using the
// processor, so callers declare it after the processor and it is destroyed first.
std::unique_ptr<QXVEffectPanelBase> makeLiveView(TessalyAudioProcessor& processor, int type, int module)
{
    auto tree = processor.getAudioGraphManager()->getNodeStateTree(module);
    // The property holds the tap count less one, so 7 means eight taps.
    if (type == 8)
        tree.setProperty("NumberOfTaps", 7, nullptr), setPlain(processor, module, "Feedback", 0.9f);
    if (type == 12)
        tree.setProperty("LowBandBypass", false, nullptr);
    prepareAndPlay(processor, module, 50, 0.2f);
    auto view = QXVTessalyEffectPanel::_createEffectPanelForType(&processor, type);
    view->nodeId = module;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(&processor, view.get()));
    view->connectToNode();
    view->setSize(746, 431);
    // The filter and chorus curves are computed in step(), not in paint, and for the current size.
    // Without this call after setSize() the first paint would have no finished curve to draw.
    if (auto* filter = dynamic_cast<QXVDorrelFilterView*>(view.get()))
        filter->response->step(true);
    if (auto* chorus = dynamic_cast<QXVTarvoChorusView*>(view.get()))
        chorus->filterGraphic->step();
    return view;
}

int moduleOf(int type)
{
    // A type other than 8 or 4 falls through to the filter.
    return type == 8 ? delayA : type == 4 ? chorusA : filterA;
}

// Arg 0: scale; arg 1: node type (8 delay, 4 chorus, 12 filter). The goal: under 3 ms at scale 1.
void BM_DelayChorusFilterViewPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    const int type = static_cast<int>(state.range(1));
    auto view = makeLiveView(processor, type, moduleOf(type));
    // Paints the children too, so the figure covers the controls as well as the pictures.
    timePaintBesideFill(state, 746, 431, [&](juce::Graphics& g) { view->paintEntireComponent(g, false); });
}
BENCHMARK(BM_DelayChorusFilterViewPaint)->ArgsProduct({{1, 2}, {8, 4, 12}})->Unit(benchmark::kMillisecond);

// Arg: node type. One frame of an open view whose node is prepared and
// silent: the frame work of its pictures (what vBlank runs while shown) and
// the repaint of what they marked, in microseconds, beside a fill of the
// view's display areas.
void BM_DelayChorusFilterViewIdleFrame(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    const int type = static_cast<int>(state.range(0));
    auto view = makeLiveView(processor, type, moduleOf(type));
    // 200 silent blocks, about 267 ms, follow the sine that makeLiveView() played, so the view is
    // measured after the signal has stopped.
    prepareAndPlay(processor, moduleOf(type), 200, 0.0f);
    juce::Image image(juce::Image::ARGB, 746, 431, true);
    // One of the three casts succeeds for the chosen type, and the null checks in the loop pick
    // that view's frame work.
    auto* delay = dynamic_cast<QXVNimbrelDelayView*>(view.get());
    auto* chorus = dynamic_cast<QXVTarvoChorusView*>(view.get());
    auto* filter = dynamic_cast<QXVDorrelFilterView*>(view.get());
    std::vector<double> frames;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            // The inner braces destroy the Graphics before the clock is read, so any drawing it
            // finishes in its destructor is counted.
            juce::Graphics g(image);
            if (delay != nullptr)
            {
                // Moves the origin to where the display sits in its view, so it paints at its real
                // place.
                g.setOrigin(delay->getDisplay()->getPosition());
                delay->getDisplay()->paint(g);
            }
            if (chorus != nullptr)
            {
                chorus->filterGraphic->step();
                juce::Graphics::ScopedSaveState saved(g);
                g.setOrigin(chorus->display->getPosition());
                chorus->display->paint(g);
            }
            if (filter != nullptr)
            {
                // The curve step comes before the paint, as in a real frame. This picture is
                // painted with its children, the other two through their own paint() alone.
                filter->response->step(true);
                g.setOrigin(filter->response->getPosition());
                filter->response->paintEntireComponent(g, false);
            }
        }
        frames.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["frame_us"] = 1000.0 * median(frames);
}
BENCHMARK(BM_DelayChorusFilterViewIdleFrame)->Arg(8)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);
} // namespace
