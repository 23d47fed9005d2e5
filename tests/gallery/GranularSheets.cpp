/*
 * Lays out granulator panels and grain shape displays on sheets, one processor per example, with
 * the position in the list deciding what that example shows. Each processor is configured through
 * its state tree and parameters before its component is built, and the component is then refreshed
 * explicitly so that it shows those values. The sheets keep their components but only borrow the
 * processors, which must outlive them.
 */
#include "GranularSheets.h"

#include "GallerySheets.h"
#include "TessalyAudioProcessor.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVGrainShapeDisplay.h"
#include "ui/sources/QXVGranularWaveformControls.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"
#include "ui/sources/QXVGranulatorPanel.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int width = QXVGranulatorPanel::panelWidth;
constexpr int height = QXVGranulatorPanel::panelHeight;

// Takes the value in the parameter's own units and converts it through the active range, because
// the host call expects 0 to 1. An index without a parameter is skipped.
void setPlain(QXVProcessorInterface* processor, int index, float plain)
{
    if (auto* p = processor->getParameterManager()->getParameter(index))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

// Gives null when node 52 is not a QXVTessalyNode, so callers must check the result.
QXVTessalyNode* synthOf(QXVProcessorInterface* processor)
{
    return dynamic_cast<QXVTessalyNode*>(processor->getAudioGraphManager()->getNode(52));
}

// A two-second swelling chord at 48 kHz.
std::shared_ptr<QXVInMemorySample> makeSample(QXVProcessorInterface* processor)
{
    const int frames = 96000;
    juce::AudioBuffer<float> audio(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const float t = static_cast<float>(i) / 48000.0f;
            // Swells between 0.05 and 0.95 at 0.75 Hz, one and a half cycles in two seconds. The
            // channel number shifts the phase, so left and right differ.
            const float swell =
                0.5f + 0.45f * std::sin(2.0f * 3.14159265f * 0.75f * t + static_cast<float>(c));
            // The two sines reach at most 1.5 together, so the peak stays below 0.95 * 0.5 * 1.5 =
            // 0.71 and does not clip.
            audio.setSample(c, i,
                            swell * 0.5f *
                                (std::sin(2.0f * 3.14159265f * 220.0f * t) +
                                 0.5f * std::sin(2.0f * 3.14159265f * 277.0f * t)));
        }
    auto sample = std::make_shared<QXVInMemorySample>(processor->getAudioFormatManager());
    sample->setAudio(std::move(audio), 48000.0f);
    return sample;
}

// Index 0 gets its own filter, layer and shape settings, 1 to 3 select the playback modes, 4
// switches the granulator off, and 5 keeps the common settings.
void prepare(QXVProcessorInterface* processor, int index)
{
    auto state = processor->getAudioGraphManager()->getNodeStateTree(52);
    state.setProperty("GranularActive", index != 4, nullptr);
    // Index 2 gives mode 2, while 0, 4 and 5 give mode 0.
    state.setProperty("GranularPlaybackMode", index >= 1 && index <= 3 ? index : 0, nullptr);
    state.setProperty("GranularFilterMode", index == 0 ? 2 : 0, nullptr);
    state.setProperty("GranularLayerMode", index == 0 ? 4 : 1, nullptr);
    state.setProperty("GranularBipolarSpanActive", index == 2, nullptr);
    setPlain(processor, 191, index == 0 ? 4.0f : 3.0f); // layers
    setPlain(processor, 207, 0.35f);                    // position
    setPlain(processor, 208, 0.6f);                     // span
    setPlain(processor, 210, 0.08f);                    // spray
    setPlain(processor, 188, 0.15f);                    // start
    setPlain(processor, 189, 0.8f);                     // end
    setPlain(processor, 212, index == 0 ? 0.4f : 0.0f); // shape randomness
    if (auto* node = synthOf(processor))
        node->getContentHandler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::granular,
                                                makeSample(processor));
}

// Runs 60 blocks of 256 samples, 0.32 seconds at 48 kHz, and sends no note-off, so the note is
// still held on return.
void holdNote(QXVProcessorInterface* processor)
{
    auto* audio = dynamic_cast<TessalyAudioProcessor*>(processor);
    if (audio == nullptr)
        return;
    audio->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(2, 60, 0.9f), 0);
    for (int b = 0; b < 60; ++b)
    {
        buffer.clear();
        audio->processBlock(buffer, midi);
        // Without this the note-on would be sent again in every block.
        midi.clear();
    }
}
} // namespace

GranularSheet::GranularSheet(std::vector<QXVProcessorInterface*> processors)
{
    for (size_t i = 0; i < processors.size(); ++i)
    {
        const int index = static_cast<int>(i);
        // Comes before the panel is built, so that the panel finds the state and sample in place.
        prepare(processors[i], index);
        auto panel = std::make_unique<QXVGranulatorPanel>(processors[i]);
        const int col = index % 2, row = index / 2;
        panel->setBounds(margin + col * (width + margin), margin + row * (height + margin), width, height);
        addAndMakeVisible(*panel);
        auto& display = panel->getWaveformControls().getDisplay();
        display.refreshSample();
        if (index == 0)
        {
            // Following is switched on before the note plays, and the record is taken once its
            // grains exist.
            display.setFollowingGrains(true);
            holdNote(processors[i]);
            display.takeGrainRecord();
        }
        if (index == 5)
            panel->getSamplePicker().setBrowserOpen(true);
        panel->_refreshControls();
        panels.push_back(std::move(panel));
    }
    // Rounds up, so five processors need three rows, as six do.
    const int rows = (static_cast<int>(processors.size()) + 1) / 2;
    setSize(3 * margin + 2 * width, margin + rows * (height + margin));
}

// Runs while the panels still exist, since members are destroyed only after this body.
GranularSheet::~GranularSheet()
{
    for (auto& panel : panels)
        panel->getWaveformControls().getDisplay().setFollowingGrains(false);
}

void GranularSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

GrainShapeSheet::GrainShapeSheet(std::vector<QXVProcessorInterface*> processors)
{
    const float shapes[] = {-1.0f, 0.0f, 1.0f};
    const float skews[] = {0.5f, 0.3f, 0.5f};
    int x = margin;
    // Stops at three, the length of the tables; further processors are ignored.
    for (size_t i = 0; i < processors.size() && i < 3; ++i)
    {
        setPlain(processors[i], 211, shapes[i]);
        setPlain(processors[i], 213, skews[i]);
        setPlain(processors[i], 212, 0.0f);
        setPlain(processors[i], 214, 0.0f);
        for (const int zoom : {1, 3})
        {
            auto display = std::make_unique<QXVGrainShapeDisplay>(processors[i]);
            display->updateShownValues();
            // The small display spans 24 to 66 vertically and the enlarged one starts at 90, one
            // margin below.
            display->setBounds(x, zoom == 1 ? margin : 2 * margin + 42, 101 * zoom, 42 * zoom);
            addAndMakeVisible(*display);
            displays.push_back(std::move(display));
        }
        x += 3 * 101 + margin;
    }
    // x already includes the right margin: three processors give 24 + 3 * 327 = 1005.
    setSize(x, 3 * margin + 42 * 4);
}

GrainShapeSheet::~GrainShapeSheet() = default;

void GrainShapeSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xff1c1f24));
    for (auto& display : displays)
        g.fillRoundedRectangle(display->getBounds().toFloat(), 10.0f);
}
} // namespace tessaly::gallery
