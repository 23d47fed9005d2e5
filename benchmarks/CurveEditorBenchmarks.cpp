/*
 * Feeds synthetic mouse events, paints and frame callbacks to a drawn-curve editor that works on
 * the curve of a real processor's node. Rig builds that set-up and fills the curve, and the
 * benchmarks then act on the editor or on a container made for the same modulator. In the edit and
 * idle benchmarks each iteration times the editor's work first and a bare curve operation right
 * after it, adding both to separate sums that end up as a ratio. Resets and undo clean-up stay
 * outside the timed spans.
 */
#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/modulation/QXVClickableWavetableComponent.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The drawn-curve editor (476 x 142 as its container places it): its paint
// with 16 and 256 points beside a plain fill, and so the whole container's
// and the tool preview's; one point-drag step (move,
// sanitise, commit) with 32 and 256 points and a 32-column stamp stroke,
// each beside the curve's own setPoints of the same points (the table
// build every edit needs); and the frame callback when nothing moved,
// beside a plain read of the phase.
namespace
{
using namespace tessaly::bench;

constexpr int editorWidth = 476, editorHeight = 142;

// Editor and node share one curve, so points set through the node are the ones the editor works
// on. The node is a plain pointer obtained from the processor's graph. Members are destroyed in
// reverse order, so the editor goes before the processor it points to.
struct Rig
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    // Relies on the processor being declared above. The cast yields null if node 10 has another
    // type, and the constructor uses the pointer without a check.
    QXVSynthClickableEnvelopeNode* node =
        dynamic_cast<QXVSynthClickableEnvelopeNode*>(processor.getAudioGraphManager()->getNode(10));
    std::unique_ptr<QXVClickableWavetableComponent> editor;

    explicit Rig(int numPoints)
    {
        editor = std::make_unique<QXVClickableWavetableComponent>(&processor, &node->getCurve(), 7);
        editor->pointSize = 7.0f;
        editor->setSize(editorWidth, editorHeight);
        QXVClickableWavetable::Points points;
        for (int i = 0; i < numPoints; ++i)
        {
            // Spreads x evenly from 0 to 1, which needs at least two points, as one would divide 0
            // by 0. With 16 points the spacing is 1/15, about 0.067, and the third value lies
            // 0.3/16 = 0.019 left of x, so it stays right of the preceding point. The sine keeps y
            // between 0.1 and 0.9.
            const float x = static_cast<float>(i) / static_cast<float>(numPoints - 1);
            const float y = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.7f);
            points.add({x, y, x - 0.3f / static_cast<float>(numPoints), 1.0f - y, 0});
        }
        node->getCurve().setPoints(points);
    }
    juce::MouseEvent event(juce::Point<float> at, juce::Point<float> downAt)
    {
        const auto now = juce::Time::getCurrentTime();
        // Positions are in the editor's own coordinates. The last argument marks the event as
        // dragged when the position differs from the press, so equal points make a plain press or
        // release.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, editor.get(), editor.get(), now, downAt, now, 1, at != downAt);
    }
};

// Args: points, scale.
void BM_CurveEditorPaint(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    rig.node->getCurve().displayPhase.store(0.4);
    // The image grows with the scale, 952 x 284 at scale 2, while the editor keeps its logical
    // size.
    juce::Image image(juce::Image::ARGB, editorWidth * static_cast<int>(state.range(1)),
                      editorHeight * static_cast<int>(state.range(1)), true);
    std::vector<double> painted, filled;
    for (auto _ : state)
    {
        painted.push_back(timedPaint(*rig.editor, image, static_cast<float>(state.range(1)), true));
        const auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(static_cast<float>(state.range(1))));
            g.fillAll(juce::Colour(0xff282c33));
        }
        // Reading a pixel back gives the fill a result that is used.
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    // Medians keep a single slow iteration from shifting the figures; the ratio is that of the
    // medians, not a median of ratios.
    state.counters["paint_ms"] = median(painted);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(painted) / median(filled);
}
BENCHMARK(BM_CurveEditorPaint)
    ->Args({16, 1})
    ->Args({16, 2})
    ->Args({256, 1})
    ->Args({256, 2})
    ->Unit(benchmark::kMillisecond);

// Args: points, scale. The whole container (998 x 142).
void BM_CurveContainerPaint(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    QXVClickableWavetableContainer_Synth container(&rig.processor);
    container.setSize(998, editorHeight);
    container.setModulatorID(7);
    // The closing 1 names the position of the scale among the arguments, since position 0 holds
    // the point count here.
    timePaintBesideFill(
        state, 998, editorHeight, [&](juce::Graphics& g) { container.paintEntireComponent(g, false); }, 1);
}
BENCHMARK(BM_CurveContainerPaint)
    ->Args({16, 1})
    ->Args({16, 2})
    ->Args({256, 1})
    ->Args({256, 2})
    ->Unit(benchmark::kMillisecond);

// Arg: scale. The tool preview in the sine tool (80 x 69).
void BM_CurveToolPreviewPaint(benchmark::State& state)
{
    Rig rig(2);
    QXVClickableWavetableContainer_Synth container(&rig.processor);
    container.setSize(998, editorHeight);
    container.setModulatorID(7);
    // The tool has to be chosen before painting, as the preview shows the current one.
    container.clickCursorButton(5);
    timePaintBesideFill(state, 80, 69,
                        [&](juce::Graphics& g)
                        { container.singleStepDisplay->paintEntireComponent(g, false); });
}
BENCHMARK(BM_CurveToolPreviewPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: points. One drag step of a middle point, up and down by turns.
void BM_CurveEditorDragStep(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    auto& editor = *rig.editor;
    editor.snapToGrid = false;
    const int index = editor.points.size() / 2;
    // Taken from the point's own screen position, so the press lands on it and the drags move that
    // point.
    const auto from = editor.toScreen(editor.points[index]);
    editor.mouseDown(rig.event(from, from));
    // A copy made before any drag, so the reference commits the same unmoved points in each
    // iteration.
    const auto plain = rig.node->getCurve().getPoints();
    Clock::duration measured{}, reference{};
    int step = 0;
    for (auto _ : state)
    {
        // Step 1 goes 12 pixels up and step 2 goes 12 pixels down, so successive targets lie 24
        // pixels apart and no drag repeats the last position.
        const auto to = from + juce::Point<float>(0.0f, (++step % 2 == 0) ? 12.0f : -12.0f);
        auto start = Clock::now();
        editor.mouseDrag(rig.event(to, from));
        measured += Clock::now() - start;
        start = Clock::now();
        rig.node->getCurve().setPoints(plain);
        reference += Clock::now() - start;
    }
    editor.mouseUp(rig.event(from, from));
    reportRatio(state, measured, reference);
    state.counters["step_ms"] = nanosecondsPer(measured, state.iterations()) / 1.0e6;
}
BENCHMARK(BM_CurveEditorDragStep)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

// A step stamp across 32 columns in one fast stroke (replayed column by column).
void BM_CurveEditorStampStroke(benchmark::State& state)
{
    Rig rig(2);
    auto& editor = *rig.editor;
    // Over the full width a column is 476 / 32 = 14.875 pixels wide, so the stroke from x = 8 to x
    // = 468 runs from the first column to the last.
    rig.node->getCurve().setHorizontalGridDivisions(32);
    editor.cursorMode = 1;
    const juce::Point<float> from(8.0f, 40.0f), to(468.0f, 40.0f);
    const auto plain = rig.node->getCurve().getPoints();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        // Each stroke starts from the default curve, not from the stamps of the previous one or
        // the points set by the reference.
        editor.resetToDefaultCurve();
        auto start = Clock::now();
        editor.mouseDown(rig.event(from, from));
        editor.mouseDrag(rig.event(from + juce::Point<float>(1.0f, 0.0f), from));
        // One event jumps 459 pixels, so the cost of the columns between falls into this single
        // call.
        editor.mouseDrag(rig.event(to, from));
        editor.mouseUp(rig.event(to, from));
        measured += Clock::now() - start;
        start = Clock::now();
        rig.node->getCurve().setPoints(plain);
        reference += Clock::now() - start;
        // Keeps the undo history from growing with the iteration count and slowing later strokes.
        editor.clearUndoHistory();
    }
    reportRatio(state, measured, reference);
    state.counters["stroke_ms"] = nanosecondsPer(measured, state.iterations()) / 1.0e6;
}
BENCHMARK(BM_CurveEditorStampStroke)->Unit(benchmark::kMillisecond);

// The frame callback of an open editor whose playhead did not move.
void BM_CurveEditorIdleFrame(benchmark::State& state)
{
    Rig rig(16);
    juce::Image image(juce::Image::ARGB, editorWidth, editorHeight, true);
    timedPaint(*rig.editor, image, 1.0f, true); // the phase as painted
    Clock::duration measured{}, reference{};
    double t = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        // Time moves on 16 ms per call as with real frames, while the phase stays as it was
        // painted.
        rig.editor->vBlankCallback(t += 0.016);
        measured += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(rig.node->getCurve().displayPhase.load());
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_CurveEditorIdleFrame);
} // namespace
