/*
 * Builds the sheets that show oscillator panels in fixed states for rendering to an image. State
 * properties and parameters are written to the processor first, then the panels are constructed
 * over that processor and laid out on a grid. What is written lives in the processor rather than
 * in the sheet, so it remains after the sheet is destroyed. The views sheet also installs a
 * generated table and runs audio blocks before its panels exist, which requires preparing the
 * processor beforehand.
 */
#include "OscillatorPanelSheets.h"

#include "GallerySheets.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVWavetableDisplay.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int width = QXVOscillatorPanel::panelWidth;
constexpr int height = QXVOscillatorPanel::panelHeight;

// Converts the plain value with the range the parameter has at the time of the call, so anything
// that changes that range must be written earlier. An index without a parameter is skipped
// silently.
void setPlain(QXVProcessorInterface* processor, int index, float plain)
{
    if (auto* p = processor->getParameterManager()->getParameter(index))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

// The on flag reaches just the two Active properties. Warp modes and parameters are written alike
// in both cases, so the two rows of the sheet differ in the switch alone.
void prepare(QXVProcessorInterface* processor, bool on)
{
    auto state = processor->getAudioGraphManager()->getNodeStateTree(QXVOscillatorPanel::synthModule);
    state.setProperty("Wavetable1Active", on, nullptr);
    state.setProperty("Wavetable2Active", on, nullptr);
    state.setProperty("Wavetable1TimeWarpMode", 6, nullptr);     // "Bend"
    state.setProperty("Wavetable2SpectralWarpMode", 5, nullptr); // "Comb"
    setPlain(processor, 217, 5.0f);
    setPlain(processor, 236, 14.0f);
}
} // namespace

OscillatorPanelSheet::OscillatorPanelSheet(QXVProcessorInterface* onProcessor,
                                           QXVProcessorInterface* offProcessor, bool pickerOpen)
{
    prepare(onProcessor, true);
    prepare(offProcessor, false);
    for (int i = 0; i < 2; ++i)
    {
        // Column 0 starts at 24 and column 1 at 48 + width, which leaves one margin before,
        // between and after the two panels.
        const int x = margin + i * (width + margin);
        onPanels[i] = std::make_unique<QXVOscillatorPanel>(onProcessor);
        // Oscillator numbers start at 1 while the arrays start at 0, hence i + 1.
        onPanels[i]->setOscillatorIndex(i + 1);
        onPanels[i]->setBounds(x, margin, width, height);
        addAndMakeVisible(*onPanels[i]);
        offPanels[i] = std::make_unique<QXVOscillatorPanel>(offProcessor);
        offPanels[i]->setOscillatorIndex(i + 1);
        offPanels[i]->setBounds(x, 2 * margin + height, width, height);
        addAndMakeVisible(*offPanels[i]);
    }
    if (pickerOpen)
        onPanels[1]->getContentPopup().setBrowserOpen(true);
    setSize(3 * margin + 2 * width, 3 * margin + 2 * height);
}

OscillatorPanelSheet::~OscillatorPanelSheet() = default;

OscillatorPanelViewsSheet::OscillatorPanelViewsSheet(QXVProcessorInterface* processor)
{
    // The interface is cast across to the JUCE processor because prepareToPlay and processBlock
    // are called on it. If the cast or the node lookup fails, the sheet keeps its zero size and
    // null panels, which paint and the destructor both tolerate.
    auto* audio = dynamic_cast<juce::AudioProcessor*>(processor);
    auto* node = QXVSampleImport::findSynthNode(processor);
    if (audio == nullptr || node == nullptr)
        return;
    // Has to precede the processBlock calls below, whose buffer matches the 512 samples announced
    // here.
    audio->prepareToPlay(48000.0, 512);
    auto state = processor->getAudioGraphManager()->getNodeStateTree(QXVOscillatorPanel::synthModule);
    state.setProperty("Wavetable1Active", true, nullptr);
    state.setProperty("Wavetable1InterpolateFrames", true, nullptr);
    state.setProperty("Wavetable2Active", false, nullptr); // the last panel shows oscillator B off
    // 64 frames from a sine to a saw made of its first 24 harmonics.
    auto table = std::make_shared<QXVRawWavetableFrames>();
    for (int f = 0; f < 64; ++f)
    {
        juce::AudioBuffer<float> frame(1, QXVRawWavetableFrames::frameSize);
        // Frame 0 gets mix 0, the pure sine; frame 21 gets 1/3; frame 63 gets 1, the pure saw.
        // Dividing by 63 rather than 64 makes the last frame reach the end.
        const float mix = static_cast<float>(f) / 63.0f;
        for (int s = 0; s < frame.getNumSamples(); ++s)
        {
            // One cycle spans 2048 samples: s = 512 gives a quarter turn, where the sine is 1.
            const float t = juce::MathConstants<float>::twoPi * static_cast<float>(s) / 2048.0f;
            float saw = 0.0f;
            for (int k = 1; k <= 24; ++k)
                saw += std::sin(t * static_cast<float>(k)) / static_cast<float>(k);
            // A full saw series peaks at pi/2, about 1.57, so the factor 0.6 brings it to about
            // 0.94, close to the sine's level.
            frame.setSample(0, s, (1.0f - mix) * std::sin(t) + mix * 0.6f * saw);
        }
        table->frames.push_back(std::move(frame));
    }
    node->getVoiceHandler().installWavetableFrames(1, table);
    setPlain(processor, 230, 0.6f); // position
    setPlain(processor, 223, 0.6f); // start phase
    setPlain(processor, 224, 0.3f); // phase randomness
    setPlain(processor, 225, 0.5f); // fade window
    setPlain(processor, 217, 7.0f); // unison voices
    setPlain(processor, 234, 0.4f);
    setPlain(processor, 235, 0.8f);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // Twenty blocks of 512 samples are about 213 ms at 48 kHz. The buffer is cleared each time
    // because processBlock writes its output in place, and that output would otherwise be the next
    // block's input.
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        audio->processBlock(buffer, midi);
    }

    for (int i = 0; i < 8; ++i)
    {
        panels[i] = std::make_unique<QXVOscillatorPanel>(processor);
        panels[i]->setOscillatorIndex(i == 7 ? 2 : 1);
        // Four columns by two rows: panel 5 lands in column 1 of row 1.
        panels[i]->setBounds(margin + (i % 4) * (width + margin), margin + (i / 4) * (height + margin), width,
                             height);
        addAndMakeVisible(*panels[i]);
        auto& display = panels[i]->getDisplayControls().getDisplay();
        // Panels 0 to 3 take views 0 to 3. The second row stays on view 0, where panels 4, 5 and 6
        // turn on one overlay each and panel 7 none.
        display.viewMode = i < 4 ? i : 0;
        display.showPhaseWindow = i == 4;
        display.showFadeWindow = i == 5;
        display.showUnisonSpread = i == 6;
        // The display's fields are assigned directly, so the redraw flag is raised by hand, and
        // refresh comes last to work from the final values.
        display.needsRedraw = true;
        display.refresh(true);
    }
    setSize(5 * margin + 4 * width, 3 * margin + 2 * height);
}

OscillatorPanelViewsSheet::~OscillatorPanelViewsSheet()
{
    for (auto& panel : panels)
        panel.reset();
}

void OscillatorPanelViewsSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

void OscillatorPanelSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
