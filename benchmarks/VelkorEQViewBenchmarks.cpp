#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVVelkorEQNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <benchmark/benchmark.h>

#include <complex>

// The EQ view's editor: a frame with Morph moving (placement only) and
// still, with blocks between frames and with the slot at rest; a full curve recompute beside a plain loop of
// the same complex evaluations; one drag step of a filter point (records, undo action and the node's
// hand-over); the whole view's paint at scale 1 and 2 with the grid cached and rebuilt; and the release's
// constraint of a 16-point filter whose control points sit at the band's corners.
namespace
{
using namespace tessaly::bench;

constexpr int eqA = 59;

struct EqRig
{
    explicit EqRig(int filters, int points)
    {
        node = dynamic_cast<QXVVelkorEQNode*>(processor.getAudioGraphManager()->getNode(eqA));
        node->prepareToPlay(48000.0, 512);
        std::vector<QXVVelkorEQ::PointGroup> groups;
        juce::Random random(3);
        for (int f = 0; f < filters; ++f)
        {
            QXVVelkorEQ::PointGroup g;
            g.filterType = f % 7;
            g.gainQ = 1.0f;
            for (int p = 0; p < points; ++p)
            {
                const float x = 0.05f + 0.9f * random.nextFloat(), y = 0.2f + 0.6f * random.nextFloat();
                g.points.push_back({x, y, x, y});
            }
            groups.push_back(std::move(g));
        }
        node->setPointGroups(groups, 1, -1);
        render();
        auto made =
            QXVTessalyEffectPanel::_createEffectPanelForType(&processor, QXVVelkorEQNode::nodeTypeNumber);
        view.reset(dynamic_cast<QXVVelkorEQView*>(made.release()));
        view->nodeId = eqA;
        view->connectToNode();
        view->setSize(746, 431);
        render();
        editor().refreshCurves();
    }
    void render()
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        node->processBlock(buffer, midi);
    }
    QXVVelkorEQComponent& editor() { return *view->getEditor(); }

    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    QXVVelkorEQNode* node = nullptr;
    std::unique_ptr<QXVVelkorEQView> view;
};

// Args: filters of 8 morph points, Morph moving (1) or still (0). Reports the
// frame's work in microseconds (the audio block between frames untimed).
void BM_EqFrame(benchmark::State& state)
{
    EqRig rig(static_cast<int>(state.range(0)), 8);
    auto* morph = rig.node->parameterHandler->parameters[QXVVelkorEQNode::morph];
    float value = 0.0f;
    Clock::duration total{};
    for (auto _ : state)
    {
        if (state.range(1) != 0 && morph != nullptr)
        {
            state.PauseTiming();
            value = value > 0.9f ? 0.0f : value + 0.01f;
            morph->setPlainValue(value);
            morph->jumpSmootherToValue();
            rig.render();
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        benchmark::DoNotOptimize(rig.editor().refreshCurves());
        total += Clock::now() - start;
    }
    state.counters["frame_us"] = nanosecondsPer(total, state.iterations()) / 1000.0;
}
BENCHMARK(BM_EqFrame)->Args({8, 1})->Args({16, 1})->Args({32, 1})->Args({8, 0})->Args({32, 0});

// As BM_EqFrame with the slot at rest (no block between frames): Morph moving
// (1: each frame builds the record from the settings) or still (0: an idle
// frame). Reports the frame's work in microseconds.
void BM_EqFrameAtRest(benchmark::State& state)
{
    EqRig rig(static_cast<int>(state.range(0)), 8);
    auto* morph = rig.node->parameterHandler->parameters[QXVVelkorEQNode::morph];
    float value = 0.0f;
    Clock::duration total{};
    for (auto _ : state)
    {
        if (state.range(1) != 0 && morph != nullptr)
        {
            state.PauseTiming();
            value = value > 0.9f ? 0.0f : value + 0.01f;
            morph->setPlainValue(value);
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        benchmark::DoNotOptimize(rig.editor().refreshCurves());
        total += Clock::now() - start;
    }
    state.counters["frame_us"] = nanosecondsPer(total, state.iterations()) / 1000.0;
}
BENCHMARK(BM_EqFrameAtRest)->Args({8, 1})->Args({32, 1})->Args({8, 0})->Args({32, 0});

// Arg: filters. Every curve of every filter designed and evaluated anew,
// beside a loop of the same number of second-order complex evaluations.
void BM_EqCurveRecompute(benchmark::State& state)
{
    const int filters = static_cast<int>(state.range(0));
    EqRig rig(filters, 1);
    QXVVelkorEQNode::DisplayRecord record;
    rig.node->getDisplaySnapshot().read(record);
    auto& cache = const_cast<QXVVelkorEQCurveCache&>(rig.editor().getCurveCache());
    const int width = rig.editor().getWidth();
    Clock::duration measured{}, reference{};
    std::vector<double> magnitudes(static_cast<size_t>(width + 1));
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(cache.update(record, width, rig.editor().getHeight(), 18.0f, true));
        measured += Clock::now() - start;

        start = Clock::now();
        for (int k = 0; k < 2 * filters; ++k)
            for (int j = 0; j <= width; ++j)
            {
                const double f =
                    (std::pow(1000.0, j / static_cast<double>(width)) - 1.0) / 999.0 * 21990.0 + 10.0;
                const auto z = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * f / 96000.0);
                const auto h = (0.2 + 0.4 * z + 0.2 * z * z) / (1.0 - 0.3 * z + 0.1 * z * z);
                magnitudes[static_cast<size_t>(j)] = std::abs(h);
            }
        benchmark::DoNotOptimize(magnitudes.data());
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
    state.counters["per_filter_channel_us"] =
        nanosecondsPer(measured, state.iterations()) / 1000.0 / (2.0 * filters);
}
BENCHMARK(BM_EqCurveRecompute)->Arg(1)->Arg(8)->Arg(32);

// One drag step of a filter point with 16 filters of 16 points: the path
// moved, the records built, the undo action performed and the node handed
// the list; microseconds per mouse event.
void BM_EqDragStep(benchmark::State& state)
{
    EqRig rig(16, 16);
    auto& editor = rig.editor();
    auto& path = *editor.paths[3];
    editor.undoManager.beginNewTransaction();
    float dx = 1.0f;
    for (auto _ : state)
    {
        dx = -dx;
        const auto centre = path.filterPoint->getComponentCentre().toFloat() + juce::Point<float>(dx, 0.0f);
        path.filterPoint->position = centre;
        path.filterPoint->centreAt(centre);
        for (auto& point : path.points)
            point->centreAt(point->getComponentCentre().toFloat() + juce::Point<float>(dx, 0.0f));
        editor.commitState();
        if (editor.undoManager.getNumActionsInCurrentTransaction() > 2000)
        {
            state.PauseTiming();
            editor.undoManager.clearUndoHistory();
            editor.undoManager.beginNewTransaction();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EqDragStep)->Unit(benchmark::kMicrosecond);

// Args: scale, grid rebuilt each paint (1) or cached (0), the whole view (0)
// or the curve editor alone (1). 8 filters, one selected and hovered, beside
// a plain fill.
void BM_EqViewPaint(benchmark::State& state)
{
    EqRig rig(8, 4);
    auto& editor = rig.editor();
    editor.setSelection(editor.paths[2].get(), editor.paths[2]->filterPoint.get());
    editor.hoveredFilterIndex = 5;
    const bool rebuild = state.range(1) != 0;
    juce::Component& painted = state.range(2) != 0 ? static_cast<juce::Component&>(editor) : *rig.view;
    timePaintBesideFill(state, painted.getWidth(), painted.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            if (rebuild)
                                editor.backgroundDirty = true;
                            painted.paintEntireComponent(g, false);
                        });
}
BENCHMARK(BM_EqViewPaint)
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Args({1, 0, 1})
    ->Args({2, 0, 1})
    ->Unit(benchmark::kMillisecond);

// The release's constraint of a 16-point filter whose control points all lie
// at the corners of the allowed band (on the 18 dB scale), set anew each time.
void BM_EqConstrainRelease(benchmark::State& state)
{
    EqRig rig(1, 16);
    auto& editor = rig.editor();
    auto& path = *editor.paths[0];
    const float w = static_cast<float>(editor.getWidth()), h = static_cast<float>(editor.getHeight());
    const float top = h * (18.0f - 36.0f) / 36.0f, bottom = h * (18.0f + 36.0f) / 36.0f;
    const juce::Point<float> corners[] = {{0.0f, top}, {w, top}, {w, bottom}, {0.0f, bottom}};
    for (auto _ : state)
    {
        for (size_t k = 0; k < path.points.size(); ++k)
            path.points[k]->controlPoint = corners[k % 4];
        path.constrainToArea(editor.getLocalBounds(), 18.0f, false);
        benchmark::DoNotOptimize(path.points[1]->controlPoint);
    }
}
BENCHMARK(BM_EqConstrainRelease)->Unit(benchmark::kMillisecond);
} // namespace
