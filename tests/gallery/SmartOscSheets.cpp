/*
 * Shows the smart oscillator panel in two sheets, one with different looks and one with three
 * moments of a held note. Each processor is prepared first, then audio blocks are run through it
 * by hand, and step() makes a display take up the result. No audio device is involved: time moves
 * on by the number of blocks rendered, 64 frames each at 48 kHz.
 */
#include "SmartOscSheets.h"

#include "GallerySheets.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVSmartOscPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int width = QXVSmartOscPanel::panelWidth;
constexpr int height = QXVSmartOscPanel::panelHeight;

// Converts a value in the parameter's own units to the normalised one the setter takes, and does
// nothing if the index has no parameter.
void setPlain(QXVProcessorInterface* processor, int index, float plain)
{
    if (auto* p = processor->getParameterManager()->getParameter(index))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

void prepare(QXVProcessorInterface* processor, bool on)
{
    auto state = processor->getAudioGraphManager()->getNodeStateTree(QXVSmartOscPanel::synthModule);
    state.setProperty("SmartSubActive", on, nullptr);
    state.setProperty("SmartOscConfigType", 4, nullptr); // "Stacked Saw"
    state.setProperty("SmartOscDriveType", 2, nullptr);  // "Solid"
    state.setProperty("SmartOscSubGainDB", -6.0, nullptr);
    state.setProperty("SmartOscPartialsGainDB", -18.0, nullptr);
    state.setProperty("SmartOscSubRangeActive", true, nullptr);
    setPlain(processor, 255, 8.0f);
    setPlain(processor, 261, 0.25f);
}
} // namespace

SmartOscSheet::SmartOscSheet(QXVProcessorInterface* onProcessor, QXVProcessorInterface* offProcessor)
{
    prepare(onProcessor, true);
    prepare(offProcessor, false);
    // A few blocks fill the display voice's records.
    if (auto* audio = dynamic_cast<juce::AudioProcessor*>(onProcessor))
    {
        // The 200 blocks make 12800 frames, about 0.27 s, with no notes sent. The off processor is
        // not rendered at all.
        audio->prepareToPlay(48000.0, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        for (int i = 0; i < 200; ++i)
            audio->processBlock(buffer, midi);
    }
    const auto place =
        [this](std::unique_ptr<QXVSmartOscPanel>& panel, QXVProcessorInterface* processor, int x, int y)
    {
        panel = std::make_unique<QXVSmartOscPanel>(processor);
        panel->setBounds(x, y, width, height);
        addAndMakeVisible(*panel);
        panel->getDisplayControls().getDisplay().step(true);
    };
    place(barsPanel, onProcessor, margin, margin);
    place(phasePanel, onProcessor, 2 * margin + width, margin);
    place(offPanel, offProcessor, 3 * margin + 2 * width, margin);
    auto& bars = barsPanel->getDisplayControls().getDisplay();
    bars._showGainBadge(bars.getSubHandle());
    // Set after place(), which creates the panel; both "on" panels share one processor, and only
    // this display is switched.
    phasePanel->getDisplayControls().getDisplay().setPhaseView(true);
    setSize(4 * margin + 3 * width, 2 * margin + height);
}

SmartOscSheet::~SmartOscSheet() = default;

void SmartOscSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

SmartOscDetuneSheet::SmartOscDetuneSheet(QXVProcessorInterface* processor)
{
    prepare(processor, true);
    setPlain(processor, 265, 1.0f); // Width
    setPlain(processor, 267, 1.0f); // Detune
    setPlain(processor, 268, 0.2f); // its rate
    auto* audio = dynamic_cast<juce::AudioProcessor*>(processor);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    // Runs the processor for a number of blocks. Pending MIDI goes into the first one and is
    // cleared after it, so the note-on is sent once; no note-off follows, so the note stays held.
    // Without an audio processor this does nothing.
    const auto render = [&](int blocks)
    {
        for (int i = 0; i < blocks && audio != nullptr; ++i)
        {
            buffer.clear();
            audio->processBlock(buffer, midi);
            midi.clear();
        }
    };
    if (audio != nullptr)
        audio->prepareToPlay(48000.0, 64);
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
    render(100);
    for (size_t i = 0; i < panels.size(); ++i)
    {
        auto& panel = panels[i];
        panel = std::make_unique<QXVSmartOscPanel>(processor);
        panel->setBounds(margin + static_cast<int>(i) * (margin + width), margin, width, height);
        addAndMakeVisible(*panel);
        // The editor's frames poll the display voice at about 60 a second.
        for (int frame = 0; frame < 10; ++frame)
        {
            render(12);
            panel->getDisplayControls().getDisplay().step(true);
        }
    }
    // The width is written out for three panels and must change with the size of the array.
    setSize(4 * margin + 3 * width, 2 * margin + height);
}

SmartOscDetuneSheet::~SmartOscDetuneSheet() = default;

void SmartOscDetuneSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
