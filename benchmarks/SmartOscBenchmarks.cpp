#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ScopedTestFolders.h"
#include "ui/sources/QXVSmartOscPanel.h"

#include <benchmark/benchmark.h>

#include <memory>

// The smart sub oscillator's display and panel: the display's paint with
// eight partials and the full panel's paint in software at scale 1 and 2
// beside a plain fill; the display's frame callback while the gains change
// (the handle layout) and while nothing changes (an open idle panel on a
// prepared, silent node), each beside a plain reference in the same run.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;
using tessaly::bench::timePaintBesideFill;

constexpr int synthModule = 52;

// A processor prepared at 48 kHz with the sub on at eight partials, its
// display voice filled by rendered blocks.
struct RenderedSub
{
    RenderedSub()
    {
        processor.prepareToPlay(48000.0, 64);
        state().setProperty("SmartSubActive", true, nullptr);
        state().setProperty("SmartOscSubGainDB", -6.0, nullptr);
        state().setProperty("SmartOscPartialsGainDB", -18.0, nullptr);
        if (auto* p = processor.getParameterManager()->getParameter(255))
            p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), 8.0f));
        render(200);
    }
    ~RenderedSub() { processor.releaseResources(); }
    juce::ValueTree state() { return processor.getAudioGraphManager()->getNodeStateTree(synthModule); }
    void render(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    }

    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::AudioBuffer<float> buffer{2, 64};
    juce::MidiBuffer midi;
};

void BM_SmartOscDisplayPaint(benchmark::State& state)
{
    RenderedSub sub;
    QXVSmartOscPanel panel(&sub.processor);
    auto& display = panel.getDisplayControls().getDisplay();
    display.step(true);
    timePaintBesideFill(state, display.getWidth(), display.getHeight(),
                        [&](juce::Graphics& g) { display.paintEntireComponent(g, false); });
}
BENCHMARK(BM_SmartOscDisplayPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SmartOscPanelPaint(benchmark::State& state)
{
    RenderedSub sub;
    QXVSmartOscPanel panel(&sub.processor);
    panel.getDisplayControls().getDisplay().step(true);
    timePaintBesideFill(state, QXVSmartOscPanel::panelWidth, QXVSmartOscPanel::panelHeight,
                        [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_SmartOscPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reference of the frame callbacks: the two gains read from the state
// and two plain components centred on them.
struct PlainFrame
{
    explicit PlainFrame(juce::ValueTree stateToRead) : tree(std::move(stateToRead))
    {
        a.setSize(40, 218);
        b.setSize(286, 218);
    }
    void step()
    {
        const double gs = tree.getProperty("SmartOscSubGainDB");
        const double gp = tree.getProperty("SmartOscPartialsGainDB");
        a.setCentrePosition(20, static_cast<int>(gs));
        b.setCentrePosition(183, static_cast<int>(gp));
    }
    juce::ValueTree tree;
    juce::Component a, b;
};

// Arg 1: a gain changes before every frame (the handles move and the display
// repaints); arg 0: nothing changes (the idle panel), records arriving as
// the silent node renders.
void BM_SmartOscDisplayFrame(benchmark::State& state)
{
    RenderedSub sub;
    QXVSmartOscPanel panel(&sub.processor);
    auto& display = panel.getDisplayControls().getDisplay();
    PlainFrame plain(sub.state());
    const bool moving = state.range(0) != 0;
    Clock::duration measured{}, reference{};
    double gain = -6.0;
    for (auto _ : state)
    {
        if (moving)
        {
            gain = gain < -50.0 ? -6.0 : gain - 0.5;
            sub.state().setProperty("SmartOscSubGainDB", gain, nullptr);
        }
        else
        {
            sub.render(12); // one display interval's records, as an idle host renders
        }
        auto start = Clock::now();
        display.step(true);
        measured += Clock::now() - start;

        start = Clock::now();
        plain.step();
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_SmartOscDisplayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
