/*
 * Lays out one sampler panel per processor in two columns, with an optional row of open sample
 * pickers below. Each processor's state, parameters and sample are set by prepare() before its
 * panel is built, and the position in the list decides which look it gets. The panels and the
 * granular picker are built on the processors passed in, which the sheet does not own, so the
 * caller must keep them alive longer than the sheet.
 */
#include "SamplerSheets.h"

#include "GallerySheets.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVSamplePickers.h"
#include "ui/sources/QXVSamplerPanel.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int width = QXVSamplerPanel::panelWidth;
constexpr int height = QXVSamplerPanel::panelHeight;

// Takes a value in the parameter's own units and converts it to the normalised value the setter
// expects. An index with no parameter is skipped silently.
void setPlain(QXVProcessorInterface* processor, int index, float plain)
{
    if (auto* p = processor->getParameterManager()->getParameter(index))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

// A two-second decaying tone at 48 kHz.
std::shared_ptr<QXVInMemorySample> makeSample(QXVProcessorInterface* processor)
{
    const int frames = 96000;
    juce::AudioBuffer<float> audio(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            // The envelope restarts every 0.5 s, giving four hits in two seconds, one per beat at
            // the 120 BPM set in prepare(). The slow sine is offset by the channel number, so left
            // and right differ in level; the peak stays below 0.9.
            const float t = static_cast<float>(i) / 48000.0f;
            audio.setSample(c, i,
                            std::exp(-1.6f * std::fmod(t, 0.5f)) * std::sin(2.0f * 3.14159265f * 110.0f * t) *
                                (0.6f + 0.3f * std::sin(3.0f * t + static_cast<float>(c))));
        }
    auto sample = std::make_shared<QXVInMemorySample>(processor->getAudioFormatManager());
    sample->setAudio(std::move(audio), 48000.0f);
    return sample;
}

// Index 0 gets warp mode 0, playback mode 1, filter mode 3 and a sample; index 1 warp mode 1 and a
// sample; index 2 is on without a sample; index 3 is off.
void prepare(QXVProcessorInterface* processor, int index)
{
    auto state = processor->getAudioGraphManager()->getNodeStateTree(52);
    state.setProperty("SamplerActive", index != 3, nullptr);
    state.setProperty("SamplerWarpMode", index == 1 ? 1 : 0, nullptr);
    state.setProperty("SamplerPlaybackMode", index == 0 ? 1 : 0, nullptr);
    state.setProperty("SamplerFlexSourceBPM", 120.0, nullptr);
    state.setProperty("SamplerFilterMode", index == 0 ? 3 : 0, nullptr);
    setPlain(processor, 278, 0.1f);  // start
    setPlain(processor, 279, 0.85f); // end
    setPlain(processor, 280, 0.4f);  // loop start
    setPlain(processor, 282, 0.08f); // fade in
    setPlain(processor, 283, 0.1f);  // fade out
    setPlain(processor, 285, 5.0f);  // unison voices
    if (index <= 1)
        if (auto* node = dynamic_cast<QXVTessalyNode*>(processor->getAudioGraphManager()->getNode(52)))
            node->getContentHandler().installSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler,
                                                    makeSample(processor));
}
} // namespace

SamplerSheet::SamplerSheet(std::vector<QXVProcessorInterface*> processors, bool pickersOpen)
{
    for (size_t i = 0; i < processors.size(); ++i)
    {
        prepare(processors[i], static_cast<int>(i));
        auto panel = std::make_unique<QXVSamplerPanel>(processors[i]);
        // Index 3 gives column 1, row 1, the bottom right cell.
        const int col = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
        panel->setBounds(margin + col * (width + margin), margin + row * (height + margin), width, height);
        addAndMakeVisible(*panel);
        panels.push_back(std::move(panel));
    }
    // This is one margin below the second row: the sheet's height without pickers, and the top of
    // the granular picker with them.
    int h = 3 * margin + 2 * height;
    if (pickersOpen && !panels.empty())
    {
        panels[0]->getSamplePicker().setBrowserOpen(true);
        granularPicker = std::make_unique<QXVGranularSamplerContentPopup>(processors[0]);
        granularPicker->openBounds = {margin, h, 687, height};
        granularPicker->closedBounds = {margin, h, 687, 21};
        // Both rectangles are filled in before the browser is opened, and the popup starts at its
        // open size.
        granularPicker->setBounds(granularPicker->openBounds);
        addAndMakeVisible(*granularPicker);
        granularPicker->setBrowserOpen(true);
        h += height + margin;
    }
    setSize(3 * margin + 2 * width, h);
}

// Defined here, where the panel types are complete; the header only forward-declares them and
// unique_ptr needs the full type to delete.
SamplerSheet::~SamplerSheet() = default;

void SamplerSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
