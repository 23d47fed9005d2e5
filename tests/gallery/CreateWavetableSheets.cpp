/*
 * Puts three create-wavetable panels in a row, each forced into one state so that all three can be
 * seen in a single picture. The constructor does all the work through one lambda, then adds the
 * detail each state needs: a lit cell, a suggested note, a chosen animation frame.
 */
#include "CreateWavetableSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVCreateWavetablePanel.h"
#include "ui/toolkit/QXVLoadingAnimation.h"
#include "ui/toolkit/QXVTextEditor.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int width = QXVCreateWavetablePanel::panelWidth;
constexpr int height = QXVCreateWavetablePanel::panelHeight;
} // namespace

CreateWavetableSheet::CreateWavetableSheet(QXVProcessorInterface* processor)
{
    const auto place =
        [this, processor](std::unique_ptr<QXVCreateWavetablePanel>& panel, int oscillator, int x, int state)
    {
        panel = std::make_unique<QXVCreateWavetablePanel>(processor);
        panel->setOscillatorIndex(oscillator);
        panel->setBounds(x, margin, width, height);
        // Set before the update call, so that the components made visible match this state.
        panel->state = state;
        panel->_updateVisibleComponents();
        addAndMakeVisible(*panel);
    };
    place(choosing, 1, margin, 0);
    choosing->sliceSynthCell->forceLitForTesting = true;
    place(entering, 2, 2 * margin + width, 1);
    // Sent once the panel for oscillator 2 exists, as the message name carries that index.
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(QXVMessageNames::wavesliceSuggestedPitchComputed(2), 220.0, {}, {}, {});
    place(processing, 1, 3 * margin + 2 * width, 2);
    processing->processingAnimation->frameIndex = 5;
    // Three panels take four margins, one at each side and two between.
    setSize(4 * margin + 3 * width, 2 * margin + height);
}

CreateWavetableSheet::~CreateWavetableSheet() = default;

void CreateWavetableSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
