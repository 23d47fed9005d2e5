#include "QXVInstrumentView.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

QXVInstrumentView::QXVInstrumentView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The bar first, so that it hears the tabs the two areas post as they are built.
    tabBar = std::make_unique<QXVInstrumentTabBar>(processorInterface);
    addAndMakeVisible(*tabBar);
    engineArea = std::make_unique<QXVEngineArea>(processorInterface);
    addAndMakeVisible(*engineArea);
    filterModArea = std::make_unique<QXVFilterModArea>(processorInterface);
    addAndMakeVisible(*filterModArea);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack4);
    updateFrameCallbacks();
}

QXVInstrumentView::~QXVInstrumentView() = default;

void QXVInstrumentView::paint(juce::Graphics& g)
{
    // Inside the outline's reach the body is a plain fill; the outline's path
    // is filled only around it, as a ring whose inner edges lie on whole
    // pixels (a path over the whole body would have the renderer cut the
    // plain part and every opaque panel in front out of it on each paint).
    g.setColour(juce::Colour(bodyFill));
    g.fillRect(insideOfBody());
    g.fillPath(bodyRim);
    g.setColour(juce::Colour(bodyStroke));
    g.strokePath(bodyOutline, juce::PathStrokeType(1.0f));
}

juce::Rectangle<int> QXVInstrumentView::insideOfBody() const
{
    return {2, 34, juce::jmax(0, getWidth() - 4), 407};
}

void QXVInstrumentView::resized()
{
    const int w = getWidth();
    bodyOutline.clear();
    bodyOutline.setUsingNonZeroWinding(true);
    bodyOutline.addRoundedRectangle(0.5f, 32.5f, static_cast<float>(juce::jmax(w - 1, 0)), 419.0f, 9.0f, 9.0f,
                                    false, false, true, true);
    getShadow().setShadowPath(bodyOutline);
    bodyRim = bodyOutline;
    if (const auto inside = insideOfBody(); !inside.isEmpty())
    {
        // The inner rectangle wound the other way: a hole under non-zero winding.
        const auto r = inside.toFloat();
        bodyRim.startNewSubPath(r.getX(), r.getY());
        bodyRim.lineTo(r.getX(), r.getBottom());
        bodyRim.lineTo(r.getRight(), r.getBottom());
        bodyRim.lineTo(r.getRight(), r.getY());
        bodyRim.closeSubPath();
    }
    QXVShadowCover::setCoveredArea(*this, getLocalBounds()); // the body is filled opaque

    tabBar->setBounds(0, 0, w, QXVInstrumentTab::tabHeight);
    engineArea->setBounds(0, 32, 700, 446);
    filterModArea->setBounds(701, 39, 286, 406);
}

void QXVInstrumentView::visibilityChanged()
{
    QXVComponent::visibilityChanged();
    updateFrameCallbacks();
}

void QXVInstrumentView::updateFrameCallbacks()
{
    // Hidden: nothing below animates. Shown: everything again but the engine
    // area's panels of the tabs not shown. The view's own flag decides: the editor
    // and its window above it are the host's, shown after the page is built.
    setFrameCallbacksSuspendedBelow(*this, !isVisible());
    engineArea->updatePanelFrameCallbacks();
}
