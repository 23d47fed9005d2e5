#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVShadowRenderer.h"

// The base of the editor's floating panels: an overlay over the whole main
// view that dims what lies behind it, may draw one rounded card with a drop
// shadow, and hides itself on HIDE_ALL_FLOATING_PANELS. Message thread only.
class QXVFloatingPanelBase : public QXVComponent
{
public:
    static constexpr QXVShadowLook::Look shadowStyle = QXVShadowLook::ElevationBlack8;
    static constexpr juce::uint32 backdropColour = QXVPalette::floatingPanelBase::backdrop;
    // Room around the card for its shadow (the style reaches 8 down and blurs 16).
    static constexpr int shadowMargin = 40;

    explicit QXVFloatingPanelBase(QXVProcessorInterface* processorInterface);
    ~QXVFloatingPanelBase() override;

    // The card's corner size and rectangle in the panel's coordinates (none in the base).
    virtual float getPanelCornerSize() const { return 8.0f; }
    virtual juce::Rectangle<int> getPanelBounds() const { return {}; }

    void handleMessage(const QXVMessage* message) override;
    // Rebuilds the card's outline and the shadow from the present card rectangle.
    void resized() override;

    const juce::Path& getOutline() const noexcept { return outline; }
    const QXVShadowRenderer& getShadowRenderer() const noexcept { return shadow; }

protected:
    // The backdrop over the whole panel, then, for a card of at least 1 x 1,
    // its shadow and the card itself.
    void paintPanel(juce::Graphics& g);
    // Makes the button the panel's close button (FlatSVG, the 12 x 12 cross;
    // a press hides the panel) and adds it.
    void addCloseButton(QXVButton& button);

private:
    juce::Path outline;
    juce::Path shadowOutline; // the outline relative to the card's corner
    QXVShadowRenderer shadow;

    JUCE_DECLARE_NON_COPYABLE(QXVFloatingPanelBase)
};
