#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVStackBlur.h"
#include "ui/toolkit/QXVSvg.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

// The editor's message-thread work. Each benchmark reports its time against a
// plain reference measured in the same run (the ratio counters).
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// Opening an editor (the processor exists), its first snapshot and closing it,
// against filling an image of the editor's size.
void BM_EditorOpenSnapshotClose(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    Clock::duration opening{}, painting{}, closing{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto* editor = processor.createEditorIfNeeded();
        const auto opened = Clock::now();
        auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
        const auto painted = Clock::now();
        processor.editorBeingDeleted(editor);
        delete editor;
        opening += opened - start;
        painting += painted - opened;
        closing += Clock::now() - painted;
    }
    const auto iterations = state.iterations();
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        juce::Image image(juce::Image::ARGB, 1100, 720, false);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff1c1f24));
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, iterations);
    state.counters["open_ms"] = nanosecondsPer(opening, iterations) * 1e-6;
    state.counters["snapshot_ms"] = nanosecondsPer(painting, iterations) * 1e-6;
    state.counters["close_ms"] = nanosecondsPer(closing, iterations) * 1e-6;
    state.counters["fill_ms"] = referenceNs * 1e-6;
    state.counters["snapshot_ratio"] = nanosecondsPer(painting, iterations) / referenceNs;
}
BENCHMARK(BM_EditorOpenSnapshotClose)->Unit(benchmark::kMillisecond);

// One shadow render, stale (the layers are blurred) and cached (one image
// draw), against drawing an image of the shadow's size.
void BM_ShadowRender(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int style = static_cast<int>(state.range(2));
    constexpr int margin = 20;
    const juce::Rectangle<int> area(0, 0, width + 2 * margin, height + 2 * margin);
    juce::Image target(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g(target);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 6.0f);

    QXVShadowRenderer renderer;
    renderer.setStyle(style);
    renderer.setMargin(margin, margin);
    Clock::duration stale{}, cached{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        renderer.markStale();
        renderer.render(g, area, outline);
        const auto rendered = Clock::now();
        renderer.render(g, area, outline);
        cached += Clock::now() - rendered;
        stale += rendered - start;
    }
    const auto iterations = state.iterations();
    const juce::Image plain(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
        g.drawImageAt(plain, 0, 0);
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, iterations);
    state.counters["stale_us"] = nanosecondsPer(stale, iterations) * 1e-3;
    state.counters["cached_us"] = nanosecondsPer(cached, iterations) * 1e-3;
    state.counters["image_draw_us"] = referenceNs * 1e-3;
    state.counters["stale_ratio"] = nanosecondsPer(stale, iterations) / referenceNs;
    state.counters["cached_ratio"] = nanosecondsPer(cached, iterations) / referenceNs;
}
BENCHMARK(BM_ShadowRender)->Args({100, 40, 10})->Args({600, 400, 14})->Unit(benchmark::kMicrosecond);

// The stack blur of a 256 x 256 mask, against copying the mask once.
void BM_StackBlur256(benchmark::State& state)
{
    const int radius = static_cast<int>(state.range(0));
    juce::Image mask(juce::Image::SingleChannel, 256, 256, true);
    {
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillEllipse(40.0f, 60.0f, 170.0f, 120.0f);
    }
    const auto start = Clock::now();
    for (auto _ : state)
    {
        QXVStackBlur::blurSingleChannel(mask, radius);
        benchmark::ClobberMemory();
    }
    const double blurNs = nanosecondsPer(Clock::now() - start, state.iterations());

    std::vector<juce::uint8> source(256 * 256, 7), copy(256 * 256);
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        std::memcpy(copy.data(), source.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    const double copyNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    state.counters["ns_per_pixel"] = blurNs / (256.0 * 256.0);
    state.counters["copy_ratio"] = blurNs / copyNs;
}
BENCHMARK(BM_StackBlur256)->Arg(2)->Arg(11)->Arg(32)->Arg(254)->Unit(benchmark::kMicrosecond);

// An icon's first draw (with the parse), a later draw and a colour change,
// against filling the icon's area.
void BM_SvgIcon(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> area(0.0f, 0.0f, 24.0f, 24.0f);
    Clock::duration first{}, later{}, recolour{};
    bool red = false;
    for (auto _ : state)
    {
        QXVSvg icon(QXVBinaryData::Favorite_Off_Icon_24x24_svg,
                    QXVBinaryData::Favorite_Off_Icon_24x24_svgSize);
        const auto start = Clock::now();
        icon.drawWithin(g, area);
        const auto parsed = Clock::now();
        icon.drawWithin(g, area);
        const auto drawn = Clock::now();
        red = !red;
        icon.setColour(red ? juce::Colours::red : juce::Colours::blue);
        recolour += Clock::now() - drawn;
        first += parsed - start;
        later += drawn - parsed;
    }
    const auto iterations = state.iterations();
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        g.setColour(juce::Colours::white);
        g.fillRect(area);
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, iterations);
    state.counters["first_draw_us"] = nanosecondsPer(first, iterations) * 1e-3;
    state.counters["later_draw_us"] = nanosecondsPer(later, iterations) * 1e-3;
    state.counters["set_colour_us"] = nanosecondsPer(recolour, iterations) * 1e-3;
    state.counters["later_draw_ratio"] = nanosecondsPer(later, iterations) / referenceNs;
    state.counters["first_draw_ratio"] = nanosecondsPer(first, iterations) / referenceNs;
}
BENCHMARK(BM_SvgIcon)->Unit(benchmark::kMicrosecond);

struct CountingComponent : QXVComponent
{
    using QXVComponent::QXVComponent;
    void vBlankCallback(double) override { ++calls; }
    int calls = 0;
};

struct PlainCounter
{
    double last = 0.0;
    int calls = 0;
};

// One 60 Hz frame through the throttle of 500 components (60 frames per
// second setting), against a plain loop with the same comparison.
void BM_FrameThrottle500(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    std::vector<std::unique_ptr<CountingComponent>> components;
    for (int i = 0; i < 500; ++i)
        components.push_back(std::make_unique<CountingComponent>(&processor));
    double t = 100.0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        for (auto& c : components)
            c->handleFrame(t);
    }
    const double throttleNs = nanosecondsPer(Clock::now() - start, state.iterations());

    std::vector<PlainCounter> plain(500);
    const double intervalMs = 1000.0 / 60.0;
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        t += 1.0 / 60.0;
        for (auto& p : plain)
            if (QXVComponent::isFrameDue(t, p.last, intervalMs))
            {
                ++p.calls;
                p.last = t;
            }
        benchmark::DoNotOptimize(plain.data());
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    state.counters["ns_per_component"] = throttleNs / 500.0;
    state.counters["ratio"] = throttleNs / referenceNs;
}
BENCHMARK(BM_FrameThrottle500)->Unit(benchmark::kMicrosecond);
} // namespace
