/*
 * Shows the main view at a chosen onboarding step, and the highlight overlay alone above a striped
 * background. The walkthrough depends on the message loop: it runs once after the view is built
 * and again after the step is posted, so the constructor returns with that message's work given
 * time to finish.
 */
#include "OnboardingSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/shell/QXVHighlightOverlay.h"
#include "ui/shell/QXVTessalyMainView.h"

namespace tessaly::gallery
{
WalkthroughSheet::WalkthroughSheet(QXVProcessorInterface* processorInterface, int step)
{
    view = std::make_unique<QXVTessalyMainView>(processorInterface);
    view->setBounds(0, 0, 1100, 720);
    addAndMakeVisible(*view);
    setSize(1100, 720);
    tessaly::test::runMessageLoopFor(30);
    // Posted after the view exists and has been laid out, as the step is to be shown on it.
    processorInterface->getMessageManager()->postMessage(QXVMessageNames::BEGIN_ONBOARDING, step, {}, {}, {});
    tessaly::test::runMessageLoopFor(30);
}

WalkthroughSheet::~WalkthroughSheet() = default;

HighlightOverlaySheet::HighlightOverlaySheet()
{
    overlay = std::make_unique<QXVHighlightOverlay>();
    juce::Path outline;
    // Lies within the 500 x 240 overlay set below, leaving room around it for the veil.
    outline.addRoundedRectangle(120.0f, 60.0f, 260.0f, 120.0f, 8.0f);
    overlay->setHighlightOutline(outline);
    overlay->setBounds(0, 0, 500, 240);
    addAndMakeVisible(*overlay);
    setSize(500, 240);
}

HighlightOverlaySheet::~HighlightOverlaySheet() = default;

void HighlightOverlaySheet::paint(juce::Graphics& g)
{
    // Stripes show what the veil dims and what the outline leaves clear.
    g.fillAll(juce::Colour(sheetBackground));
    // Each stripe leans right by the sheet's height, so starting at x = 0 would leave the lower
    // left bare. With height 240 the first stripe starts at -240 on top and meets the bottom edge
    // at 0 to 12.
    for (int x = -getHeight(); x < getWidth(); x += 24)
    {
        juce::Path stripe;
        stripe.addQuadrilateral(static_cast<float>(x), 0.0f, static_cast<float>(x + 12), 0.0f,
                                static_cast<float>(x + 12 + getHeight()), static_cast<float>(getHeight()),
                                static_cast<float>(x + getHeight()), static_cast<float>(getHeight()));
        g.setColour(juce::Colour(0xff8d7aff));
        g.fillPath(stripe);
    }
}
} // namespace tessaly::gallery
