#include "QXVFloatingPanelBase.h"

#include "constants/QXVMessageNames.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <cmath>

QXVFloatingPanelBase::QXVFloatingPanelBase(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    listenForMessage(QXVMessageNames::HIDE_ALL_FLOATING_PANELS);
}

QXVFloatingPanelBase::~QXVFloatingPanelBase() = default;

void QXVFloatingPanelBase::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS)
        setVisible(false);
}

void QXVFloatingPanelBase::resized()
{
    outline.clear();
    const auto card = getPanelBounds().toFloat();
    const auto corner = getPanelCornerSize();
    outline.addRoundedRectangle(card.getX(), card.getY(), card.getWidth(), card.getHeight(), corner, corner);
    // The shadow is rendered into the card's area grown by the margin, not
    // over the whole panel: the same picture in a much smaller image.
    shadowOutline = outline;
    shadowOutline.applyTransform(juce::AffineTransform::translation(-card.getX(), -card.getY()));
    shadow.setMargin(shadowMargin, shadowMargin);
    shadow.markStale();
    shadow.setStyle(shadowStyle);
}

void QXVFloatingPanelBase::paintPanel(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backdropColour));
    const auto card = getPanelBounds();
    if (card.getWidth() < 1 || card.getHeight() < 1)
        return;
    {
        // The card covers its inside whole: the shadow is drawn only around it
        // (the corners' squares stay, the rounding shows the shadow there).
        const juce::Graphics::ScopedSaveState saved(g);
        const int corner = static_cast<int>(std::ceil(getPanelCornerSize()));
        g.excludeClipRegion(card.reduced(corner, 0));
        g.excludeClipRegion(card.reduced(0, corner));
        // The cached shadow is a soft blur: scaled up without interpolation it looks the same.
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        shadow.render(g, card.expanded(shadowMargin), shadowOutline);
    }
    drawGradientPanel(g, card, getPanelCornerSize());
}

void QXVFloatingPanelBase::addCloseButton(QXVButton& button)
{
    button.setClickingTogglesState(false);
    button.setStyle(QXVButtonLook::FlatSVG);
    button.style->icon =
        QXVSvg(QXVBinaryData::Floating_Panel_Exit_Icon_svg, QXVBinaryData::Floating_Panel_Exit_Icon_svgSize);
    button.onClick = [this] { setVisible(false); };
    addAndMakeVisible(button);
}
