/*
 * Shows the effects page and the rack preset strip at fixed sizes on plain backgrounds. Each sheet
 * owns its components and does all its layout in the constructor, so painting only fills the area
 * behind them.
 */
#include "EffectsViewSheets.h"

#include "GallerySheets.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/rack/QXVFullRackMenu.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
} // namespace

EffectsViewSheet::EffectsViewSheet(QXVProcessorInterface* processorInterface)
{
    view = std::make_unique<QXVEffectsView>(processorInterface);
    view->setBounds(margin, margin, 994, 452);
    addAndMakeVisible(*view);
    setSize(994 + 2 * margin, 452 + 2 * margin);
}

EffectsViewSheet::~EffectsViewSheet() = default;

void EffectsViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

RackStripSheet::RackStripSheet(QXVProcessorInterface* processorInterface)
{
    playing = std::make_unique<QXVFullRackMenu>(processorInterface, 0);
    playing->setBounds(margin, margin, 226, 36);
    addAndMakeVisible(*playing);
    bypassed = std::make_unique<QXVFullRackMenu>(processorInterface, 0);
    bypassed->setBounds(2 * margin + 226, margin, 226, 36);
    // Both strips share one processor, so the bypassed look is set on this button alone. Without a
    // notification no click handler runs, and the rack itself isn't switched.
    bypassed->powerButton->setToggleState(true, juce::dontSendNotification);
    addAndMakeVisible(*bypassed);
    // Two strips with three margins: 72 + 452 = 524 wide, and 48 + 36 = 84 high.
    setSize(3 * margin + 2 * 226, 2 * margin + 36);
}

RackStripSheet::~RackStripSheet() = default;

void RackStripSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282c33));
}
} // namespace tessaly::gallery
