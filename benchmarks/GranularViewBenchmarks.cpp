#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "SampleSourceBenchmarks.h"
#include "TessalyAudioProcessor.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/sources/QXVGrainShapeDisplay.h"
#include "ui/sources/QXVGranularWaveformControls.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"
#include "ui/sources/QXVGranulatorPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

// The granular engine's views: the grain record's publication beside a plain
// copy of its bytes; the waveform's paint with eight layers and many grains
// or none beside a fill; the grain shape display's frame with randomisation
// and without; the layer pattern strip's frame; a full paint of the panel;
// and the idle frame of the open panel over a silent node.
namespace
{
using namespace tessaly::bench;

void setPlain(TessalyAudioProcessor& processor, int row, float plain)
{
    if (auto* p = processor.getParameterManager()->getParameter(row))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

void installSample(TessalyAudioProcessor& processor, int seconds)
{
    installSynthSample(processor, QXVTessalyNode_ContentHandler::SampleTarget::granular, seconds, 0.00003f);
}

// Arg: grains in the record (0 or 256). The publication beside a memcpy of the record.
void BM_GrainRecordPublish(benchmark::State& state)
{
    const int grains = static_cast<int>(state.range(0));
    auto record = std::make_unique<QXVGranularGrainRecord>();
    record->voice = 0;
    record->active = record->hasSample = 1;
    record->numGrains = grains;
    for (int i = 0; i < grains; ++i)
        record->grains[static_cast<size_t>(i)] = {0.001f * i, 0.001f * i + 0.01f, i % 8, 0.5f};
    auto snapshot = std::make_unique<QXVPublishedSnapshot<QXVGranularGrainRecord>>();
    auto copy = std::make_unique<QXVGranularGrainRecord>();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        snapshot->publish(*record);
        measured += Clock::now() - start;
        start = Clock::now();
        std::memcpy(static_cast<void*>(copy.get()), record.get(), sizeof(QXVGranularGrainRecord));
        benchmark::ClobberMemory();
        reference += Clock::now() - start;
    }
    state.counters["publish_ns"] = nanosecondsPer(measured, state.iterations());
    state.counters["copy_ns"] = nanosecondsPer(reference, state.iterations());
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_GrainRecordPublish)->Arg(0)->Arg(256);

// Args: scale, a note held (1: eight layers at a 5 ms rate with their grains).
void BM_GranularWaveformPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    auto node = processor.getAudioGraphManager()->getNodeStateTree(52);
    node.setProperty("GranularActive", true, nullptr);
    node.setProperty("GranularPlaybackMode", 0, nullptr);
    setPlain(processor, 191, 8.0f);
    setPlain(processor, 194, 0.005f);
    setPlain(processor, 210, 0.1f);
    installSample(processor, 10);
    QXVGranulatorPanel panel(&processor);
    auto& display = panel.getWaveformControls().getDisplay();
    display.refreshSample();
    display.setFollowingGrains(true);
    juce::MidiBuffer midi;
    if (state.range(1) != 0)
        midi.addEvent(juce::MidiMessage::noteOn(2, 60, 0.8f), 0);
    renderBlocks(processor, midi, 200);
    display.takeGrainRecord();
    timePaintBesideFill(state, display.getWidth(), display.getHeight(),
                        [&](juce::Graphics& g) { display.paintEntireComponent(g, false); });
    state.counters["grains"] = display.getGrainRecord().numGrains;
    display.setFollowingGrains(false);
    processor.releaseResources();
}
BENCHMARK(BM_GranularWaveformPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

// Arg: randomisation on (both amounts 0.5) or off. One frame: the reads, and
// with a new picture the 89 window values and the paint into an image.
void BM_GrainShapeFrame(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    const float amount = state.range(0) != 0 ? 0.5f : 0.0f;
    setPlain(processor, 212, amount);
    setPlain(processor, 214, amount);
    QXVGrainShapeDisplay display(&processor);
    display.setBounds(0, 0, 101, 42);
    juce::Image image(juce::Image::ARGB, 101, 42, true);
    display.updateShownValues();
    int pictures = 0;
    Clock::duration measured{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        if (display.updateShownValues())
        {
            juce::Graphics g(image);
            display.paintEntireComponent(g, false);
            ++pictures;
        }
        measured += Clock::now() - start;
    }
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    state.counters["pictures"] = pictures;
}
BENCHMARK(BM_GrainShapeFrame)->Arg(1)->Arg(0);

// The pattern strip's frame with nothing changed, and a repaint of its lines.
void BM_LayerPatternFrame(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    setPlain(processor, 191, 8.0f);
    QXVGranulatorPanel panel(&processor);
    auto& strip = panel.getWaveformControls().getPatternDisplay();
    juce::Image image(juce::Image::ARGB, 57, 7, true);
    strip.checkForChange();
    Clock::duration check{}, paint{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(strip.checkForChange());
        check += Clock::now() - start;
        start = Clock::now();
        {
            juce::Graphics g(image);
            strip.paint(g);
        }
        paint += Clock::now() - start;
    }
    state.counters["check_ns"] = nanosecondsPer(check, state.iterations());
    state.counters["paint_us"] = nanosecondsPer(paint, state.iterations()) / 1000.0;
}
BENCHMARK(BM_LayerPatternFrame);

// Arg: scale. The whole panel with a ten-second sample.
void BM_GranulatorPanelPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.getAudioGraphManager()->getNodeStateTree(52).setProperty("GranularActive", true, nullptr);
    installSample(processor, 10);
    QXVGranulatorPanel panel(&processor);
    panel.setBounds(0, 0, 687, 406);
    panel.getWaveformControls().getDisplay().refreshSample();
    timePaintBesideFill(state, 687, 406, [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_GranulatorPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The frame of the open panel's animated views over a prepared, silent node
// with a sample (µs per frame), beside one parameter read.
void BM_GranulatorPanelIdleFrame(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    processor.getAudioGraphManager()->getNodeStateTree(52).setProperty("GranularActive", true, nullptr);
    installSample(processor, 2);
    QXVGranulatorPanel panel(&processor);
    panel.setBounds(0, 0, 687, 406);
    auto& controls = panel.getWaveformControls();
    auto& display = controls.getDisplay();
    display.refreshSample();
    auto* layers = processor.getParameterManager()->getParameter(191);
    Clock::duration measured{}, reference{};
    double t = 1.0;
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        auto start = Clock::now();
        display.handleFrame(t);
        controls.getPatternDisplay().handleFrame(t);
        panel.getShapeDisplay().handleFrame(t);
        measured += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(layers->getValue());
        reference += Clock::now() - start;
    }
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    reportRatio(state, measured, reference);
    state.counters["repaints"] = display.getFrameRepaints();
    processor.releaseResources();
}
BENCHMARK(BM_GranulatorPanelIdleFrame);
} // namespace
