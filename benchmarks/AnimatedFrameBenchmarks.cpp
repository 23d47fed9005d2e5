// One frame of what animates in the open editor, painted as the window
// paints it (the parent within the animated element's area only), beside a
// plain fill of the same image: a moving modulation ring of a knob on a
// panel, a ring that an LFO moves (the areas its frame repaints), and the
// mixer's scope with a new waveform. Second argument 1: the
// element opaque over its copy of what lies beneath (as built); 0: made
// transparent, so that everything beneath paints again (the reference).
#include "BenchmarkPaint.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/ParameterShapes.h"
#include "support/ScopedTestFolders.h"
#include "ui/instrument/QXVMixerPanel.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using tessaly::bench::timePaintBesideFill;

// A processor prepared as a host prepares it, in folders of its own.
struct PreparedProcessor
{
    PreparedProcessor() { processor.prepareToPlay(48000.0, 512); }
    ~PreparedProcessor() { processor.releaseResources(); }

    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};

// A panel with a gradient backplate under the knob, as the editor's panels are.
struct Panel : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff353d47), 0.0f, 0.0f, juce::Colour(0xff1c1f24),
                                               0.0f, static_cast<float>(getHeight()), false));
        g.fillRoundedRectangle(getLocalBounds().toFloat().reduced(1.0f), 8.0f);
    }
};

// The opaque view the panels sit on, with a panel's drop shadow blurred onto it.
struct Plate : juce::Component
{
    Plate() { setOpaque(true); }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff15171b));
        juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 12, {0, 3})
            .drawForRectangle(g, getLocalBounds().reduced(8));
    }
};

// A routed knob of the editor's size on such a panel, as a panel holds it.
struct KnobOnPanel
{
    KnobOnPanel(TessalyAudioProcessor& processor, int parameterIndex) : container(&processor)
    {
        panel.setBounds(0, 0, 120, 110);
        container.setStyle(QXVKnobLook::DarkSteelMini);
        container.attachToParameter(parameterIndex);
        container.setTopLeftPosition(16, 16);
        panel.addAndMakeVisible(container);
    }
    QXVRotaryModulationRings& rings()
    {
        return *dynamic_cast<QXVRotaryKnobLayerGroup&>(*container.getKnob().getLayerGroup()).rings;
    }

    Panel panel;
    QXVKnobContainer container;
};

void BM_ModulationRingFrame(benchmark::State& state)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    auto& modulation = *processor.getModulationManager();
    auto& parameters = *processor.getParameterManager();
    int index = -1;
    for (int p = 257; p < QXVParameterManager::numParameters && index < 0; ++p)
        if (parameters.getParameter(p)->isModulatable() && modulation.canAddModulation(p, 6))
            index = p;
    modulation.addModulation(index, 6, true);
    modulation.setModAmount(index, 6, 0.3f);
    KnobOnPanel knob(processor, index);
    auto& panel = knob.panel;
    auto& rings = knob.rings();
    rings.setOpaque(state.range(1) != 0);
    const auto area = panel.getLocalArea(&rings, rings.getLocalBounds());
    timePaintBesideFill(state, panel.getWidth(), panel.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            g.reduceClipRegion(area);
                            panel.paintEntireComponent(g, true);
                        });
}
BENCHMARK(BM_ModulationRingFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "opaque"})
    ->Unit(benchmark::kMillisecond);

// A value change of a knob (its face turns) and the paint it asks for, as
// the window paints it (an opaque plate holding the panel, within the rings'
// area). Second argument 0: the knob bright (its rings opaque over their
// copy, as built); 1: dimmed as a disabled panel of the editor is (the panel
// at alpha 0.75, and the container and the knob's layers fading with their
// disabling), so the framework paints everything beneath the rings again.
// The gap between the two is what a host's automation of a dimmed panel's
// knobs costs beyond a bright one's.
void BM_KnobValueChange(benchmark::State& state)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    const int index = tessaly::test::parameterShapes().modulatable;
    KnobOnPanel knob(processor, index);
    Plate plate;
    plate.setBounds(knob.panel.getBounds().expanded(8).withZeroOrigin());
    knob.panel.setTopLeftPosition(8, 8);
    plate.addAndMakeVisible(knob.panel);
    auto& rings = knob.rings();
    auto& slider = knob.container.getKnob();
    if (state.range(1) != 0)
    {
        knob.panel.setAlpha(0.75f);
        knob.container.setEnabled(false);
    }
    const auto area = plate.getLocalArea(&rings, rings.getLocalBounds());
    const double low = slider.proportionOfLengthToValue(0.3), high = slider.proportionOfLengthToValue(0.7);
    bool up = false;
    timePaintBesideFill(state, plate.getWidth(), plate.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            up = !up;
                            slider.setValue(up ? high : low, juce::sendNotificationSync);
                            g.reduceClipRegion(area);
                            plate.paintEntireComponent(g, true);
                        });
}
BENCHMARK(BM_KnobValueChange)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "dimmed"})
    ->Unit(benchmark::kMillisecond);

// A frame of a ring that an LFO moves: the live offset steps along a sine
// (about a pixel per frame), the rings' refresh picks the areas, and the
// panel paints within them. Second argument 1: the areas the refresh gives
// (as built); 0: the whole ring layer every frame (the reference).
void BM_ModulationRingLiveFrame(benchmark::State& state)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    auto& modulation = *processor.getModulationManager();
    auto& parameters = *processor.getParameterManager();
    const int index = tessaly::test::parameterShapes().modulatable;
    modulation.addModulation(index, 6, true);
    modulation.setModAmount(index, 6, 0.3f);
    auto* parameter = parameters.getParameter(index);
    parameter->setValue(0.5f);
    auto* node = processor.getAudioGraphManager()->getNode(parameter->getModuleNumber());
    const auto row = static_cast<size_t>(parameter->getLocalIndex());
    if (node == nullptr || node->parameterHandler == nullptr ||
        row >= node->parameterHandler->modulationSums.size())
    {
        state.SkipWithError("no published modulation sum for the parameter");
        return;
    }
    auto& sum = node->parameterHandler->modulationSums[row];
    KnobOnPanel knob(processor, index);
    auto& panel = knob.panel;
    auto& rings = knob.rings();
    const bool partial = state.range(1) != 0;
    const auto whole = panel.getLocalArea(&rings, rings.getLocalBounds());
    int frame = 0;
    juce::RectangleList<int> areas;
    timePaintBesideFill(state, panel.getWidth(), panel.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            sum.store(0.3f * std::sin(static_cast<float>(++frame) * 0.05f));
                            rings.refreshFrame();
                            areas.clear();
                            if (partial)
                                for (const auto& area : rings.getLastFrameAreas())
                                    areas.add(panel.getLocalArea(&rings, area));
                            else
                                areas.add(whole);
                            if (areas.isEmpty())
                                return;
                            g.reduceClipRegion(areas);
                            panel.paintEntireComponent(g, true);
                        });
}
BENCHMARK(BM_ModulationRingLiveFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "partial"})
    ->Unit(benchmark::kMillisecond);

void BM_MixerScopeFrame(benchmark::State& state)
{
    PreparedProcessor prepared;
    auto& processor = prepared.processor;
    processor.getAudioGraphManager()->getNodeStateTree(52).setProperty("Wavetable1Active", true, nullptr);
    QXVMixerPanel panel(&processor);
    panel.setBounds(0, 0, 286, 406);
    auto& scope = panel.getScope();
    scope.step(true);
    juce::AudioBuffer<float> buffer(juce::jmax(2, processor.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 0);
    for (int i = 0; i < 40; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
    }
    scope.step(true);
    scope.setOpaque(state.range(1) != 0);
    const auto area = scope.getBounds();
    timePaintBesideFill(state, panel.getWidth(), panel.getHeight(),
                        [&](juce::Graphics& g)
                        {
                            g.reduceClipRegion(area);
                            panel.paintEntireComponent(g, true);
                        });
    scope.step(false);
}
BENCHMARK(BM_MixerScopeFrame)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"scale", "opaque"})
    ->Unit(benchmark::kMillisecond);
} // namespace
