#include "BenchmarkIdleWindow.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/toolkit/QXVStartEndMarkerGroup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

// The sample markers' message-thread work, each beside a plain reference
// measured in the same run.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::hasDisplay;
using tessaly::bench::idleCpuPerSecond;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::reportRatio;

constexpr int viewWidth = 420, viewHeight = 90;

// The owner's waveform view: a plate and the markers drawn over it.
struct View : juce::Component
{
    explicit View(QXVProcessorInterface* processor) : group(processor)
    {
        setSize(viewWidth, viewHeight);
        addAndMakeVisible(group);
        group.setBounds(getLocalBounds());
        group.waveformView = this;
        group.connectToParameters(95, 96, 97, "SamplerSyncStandardAndLoopPhases");
    }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        group.drawMarkers(g, true);
    }
    QXVStartEndMarkerGroup group;
};

QXVParameter& synthParameter(TessalyAudioProcessor& processor, int local)
{
    return *processor.getAudioGraphManager()
                ->getNode(52)
                ->parameterHandler->parameters[static_cast<size_t>(local)];
}

juce::MouseEvent eventOn(juce::Component& on, juce::Component& relativeTo, juce::Point<int> at,
                         juce::Point<int> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &relativeTo, &relativeTo, now, down.toFloat(), now, 1, at != down)
        .getEventRelativeTo(&on);
}

// The view painted at scale 1 or 2, outside and in loop mode (median ms),
// against filling an image of its size.
void BM_MarkerPaint(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    View view(&processor);
    view.group.setShowLoopMarkers(state.range(1) != 0);
    juce::Image image(juce::Image::ARGB, juce::roundToInt(viewWidth * scale),
                      juce::roundToInt(viewHeight * scale), true, juce::SoftwareImageType());
    std::vector<double> paints, fills;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            view.paintEntireComponent(g, true);
        }
        paints.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        juce::Graphics(image).fillAll(juce::Colours::black);
        fills.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    state.counters["paint_median_ms"] = median(paints);
    state.counters["fill_median_ms"] = median(fills);
    state.counters["ratio"] = median(paints) / std::max(1e-9, median(fills));
}
BENCHMARK(BM_MarkerPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

// One drag event of the end marker (three parameters set, the dragged one sent
// to the host as a gesture, the view repainted), against one gesture that
// sends the same parameter to the host.
void BM_MarkerDragEvent(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    View view(&processor);
    auto& end = view.group.getEndMarker();
    const juce::Point<int> from{end.getCentreX(), end.getBounds().getCentreY()};
    end.mouseDown(eventOn(end, view.group, from, from));
    auto& parameter = synthParameter(processor, 96);
    Clock::duration measured{}, reference{};
    int step = 0;
    for (auto _ : state)
    {
        const int x = 250 + (step++ % 100);
        auto start = Clock::now();
        end.mouseDrag(eventOn(end, view.group, {x, from.y}, from));
        measured += Clock::now() - start;
        start = Clock::now();
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost(static_cast<float>(x) / viewWidth);
        parameter.endChangeGesture();
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_MarkerDragEvent)->Unit(benchmark::kMicrosecond);

// Automation of the start parameter with a marker group listening (it
// re-centres the start marker), against the same change with nobody listening.
void BM_MarkerAutomation(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto& start = synthParameter(processor, 95);
    auto& other = synthParameter(processor, 5); // the granulator's start, unwatched
    auto view = std::make_unique<View>(&processor);
    Clock::duration measured{}, reference{};
    int step = 0;
    for (auto _ : state)
    {
        const float v = static_cast<float>(step++ % 100) * 0.005f;
        auto t = Clock::now();
        start.setValueNotifyingHost(v);
        measured += Clock::now() - t;
        t = Clock::now();
        other.setValueNotifyingHost(v);
        reference += Clock::now() - t;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_MarkerAutomation)->Unit(benchmark::kMicrosecond);

// The CPU time per second of a window showing five marker views (loop mode in
// two), idle for 10 s, against an empty window of the same size. The markers
// run no timer and no frame callback. Needs a display (run under the
// project's private X server).
void BM_IdleMarkersWindow(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    double markersCpu = 0.0, emptyCpu = 0.0;
    for (auto _ : state)
    {
        juce::Component window;
        std::vector<std::unique_ptr<View>> views;
        for (int i = 0; i < 5; ++i)
        {
            views.push_back(std::make_unique<View>(&processor));
            views.back()->group.setShowLoopMarkers(i % 2 == 1);
            views.back()->setTopLeftPosition(0, i * (viewHeight + 10));
            window.addAndMakeVisible(*views.back());
        }
        window.setSize(viewWidth, 5 * (viewHeight + 10));
        markersCpu = idleCpuPerSecond(window, 10);
        window.removeAllChildren();
        juce::Component empty;
        empty.setSize(window.getWidth(), window.getHeight());
        emptyCpu = idleCpuPerSecond(empty, 10);
    }
    state.counters["markers_cpu_ms_per_s"] = markersCpu * 1e3;
    state.counters["empty_window_cpu_ms_per_s"] = emptyCpu * 1e3;
}
BENCHMARK(BM_IdleMarkersWindow)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
