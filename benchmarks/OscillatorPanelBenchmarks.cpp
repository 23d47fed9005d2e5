#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"
#include "ui/sources/QXVOscillatorPanel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

// The wavetable oscillator panel: its construction with its binding to an
// oscillator beside a plain component that makes as many framework sliders
// (the panel's controls and the display's), and its full paint in software at
// scale 1 and 2 beside a plain fill of the same 340 x 406 area.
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
} // namespace
