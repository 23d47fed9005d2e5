#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVWavetableDisplay.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

// The wavetable oscillator panel: its construction with its binding to an
// oscillator beside a plain component that makes as many framework sliders
// (the panel's controls and the display's), and its full paint in software at
// scale 1 and 2 beside a plain fill of the same 340 x 406 area; the panel in
// each of its display's four views over a 256-frame table (the frame stack
// with blend on), the display's frame callback when nothing changed beside a
// plain 8 KB copy and comparison, and its rebuild under position automation.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;
using tessaly::bench::timePaintBesideFill;

// The reference: a component with 30 framework sliders, about the number of
// controls the panel, its display strip and its picker build.
struct PlainPanel : juce::Component
{
    PlainPanel()
    {
        for (auto& slider : sliders)
        {
            slider = std::make_unique<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag,
                                                    juce::Slider::NoTextBox);
            addAndMakeVisible(*slider);
        }
        setSize(QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
    }
    std::array<std::unique_ptr<juce::Slider>, 30> sliders;
};

void BM_OscillatorPanelConstruction(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            QXVOscillatorPanel panel(&processor);
            panel.setOscillatorIndex(2);
            benchmark::DoNotOptimize(panel.getOscillatorIndex());
        }
        measured += Clock::now() - start;

        start = Clock::now();
        {
            PlainPanel plain;
            benchmark::DoNotOptimize(plain.getWidth());
        }
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_OscillatorPanelConstruction)->Unit(benchmark::kMillisecond);

void BM_OscillatorPanelPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVOscillatorPanel panel(&processor);
    panel.setOscillatorIndex(1);
    panel.setBounds(0, 0, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
    timePaintBesideFill(state, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight,
                        [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_OscillatorPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A prepared processor whose oscillator A plays a 256-frame table.
struct PlayingPanel
{
    PlayingPanel()
    {
        processor.prepareToPlay(48000.0, 512);
        auto state = processor.getAudioGraphManager()->getNodeStateTree(QXVOscillatorPanel::synthModule);
        state.setProperty("Wavetable1Active", true, nullptr);
        state.setProperty("Wavetable1InterpolateFrames", true, nullptr);
        auto table = std::make_shared<QXVRawWavetableFrames>();
        for (int f = 0; f < 256; ++f)
        {
            juce::AudioBuffer<float> frame(1, QXVRawWavetableFrames::frameSize);
            for (int s = 0; s < frame.getNumSamples(); ++s)
            {
                const float t = juce::MathConstants<float>::twoPi * static_cast<float>(s) / 2048.0f;
                frame.setSample(0, s, std::sin(t) + 0.3f * std::sin(t * static_cast<float>(2 + f % 9)));
            }
            table->frames.push_back(std::move(frame));
        }
        if (auto* node = QXVSampleImport::findSynthNode(&processor))
            node->getVoiceHandler().installWavetableFrames(1, table);
        render(10);
        panel = std::make_unique<QXVOscillatorPanel>(&processor);
        panel->setOscillatorIndex(1);
        panel->setBounds(0, 0, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
    }
    ~PlayingPanel()
    {
        panel.reset();
        processor.releaseResources();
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
    void setPosition(float normalised)
    {
        processor.getParameterManager()->getParameter(230)->setValueNotifyingHost(normalised);
    }
    QXVWavetableDisplay& display() { return panel->getDisplayControls().getDisplay(); }

    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    std::unique_ptr<QXVOscillatorPanel> panel;
};

// Arguments: view 0..3, scale.
void BM_OscillatorPanelViewPaint(benchmark::State& state)
{
    PlayingPanel playing;
    auto& display = playing.display();
    display.viewMode = static_cast<int>(state.range(0));
    display.needsRedraw = true;
    display.refresh(true);
    timePaintBesideFill(
        state, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight,
        [&](juce::Graphics& g) { playing.panel->paintEntireComponent(g, false); }, 1);
}
BENCHMARK(BM_OscillatorPanelViewPaint)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->ArgNames({"view", "scale"})
    ->Unit(benchmark::kMillisecond);

// The frame callback with nothing changed (one module step and the 8 KB
// comparison) beside a plain copy and comparison of 2048 floats.
void BM_WavetableDisplayFrameUnchanged(benchmark::State& state)
{
    PlayingPanel playing;
    auto& display = playing.display();
    display.refresh(true);
    std::vector<float> a(2048, 0.5f), b(2048, 0.5f);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        display.refresh(true);
        measured += Clock::now() - start;

        start = Clock::now();
        std::memcpy(b.data(), a.data(), sizeof(float) * a.size());
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), sizeof(float) * a.size()));
        reference += Clock::now() - start;
    }
    state.counters["rebuilds"] = display.getRebuildCount();
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_WavetableDisplayFrameUnchanged)->Unit(benchmark::kMicrosecond);

// A rebuild and repaint of the display when the host moves the position
// (records rendered outside the timing), in views 0..3; goal under 2 ms.
void BM_WavetableDisplayRebuildUnderAutomation(benchmark::State& state)
{
    PlayingPanel playing;
    auto& display = playing.display();
    display.viewMode = static_cast<int>(state.range(0));
    juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    std::vector<double> times;
    int step = 0;
    for (auto _ : state)
    {
        playing.setPosition(static_cast<float>(step++ % 16) / 15.0f);
        playing.render(2);
        const auto start = Clock::now();
        display.refresh(true);
        {
            juce::Graphics g(image);
            display.paintEntireComponent(g, false);
        }
        times.push_back(tessaly::bench::milliseconds(Clock::now() - start));
    }
    state.counters["rebuild_ms"] = tessaly::bench::median(times);
    state.counters["rebuilds"] = display.getRebuildCount();
}
// The message thread's longest gap between loop iterations while a single
// import of a 100 MB WAV is checked and refused (goal: no gap above 20 ms).
void BM_WavetableDisplayLargeImportStall(benchmark::State& state)
{
    PlayingPanel playing;
    const auto big = playing.folders.root().getChildFile("big.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = big.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        juce::AudioBuffer<float> audio(1, 4096);
        audio.clear();
        writer->writeFromAudioSampleBuffer(audio, 0, 4096);
    }
    std::filesystem::resize_file(big.getFullPathName().toStdString(), std::uintmax_t{100} << 20);
    double longest = 0.0;
    for (auto _ : state)
    {
        auto last = Clock::now();
        playing.display().importChosenWavetables({big});
        longest = std::max(longest, tessaly::bench::milliseconds(Clock::now() - last));
        last = Clock::now();
        while (QXVWavetableDisplay::getNumImportsRunning() > 0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            const auto now = Clock::now();
            longest = std::max(longest, tessaly::bench::milliseconds(now - last));
            last = now;
        }
    }
    state.counters["longest_gap_ms"] = longest;
}
BENCHMARK(BM_WavetableDisplayLargeImportStall)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WavetableDisplayRebuildUnderAutomation)
    ->DenseRange(0, 3)
    ->ArgName("view")
    ->Unit(benchmark::kMillisecond);
} // namespace
