/*
 * Draws one keyboard tab with a power button and turns mouse input into either a click or a drag.
 * A drag carries a two-item description made by makeDragDescription, which a drop target can
 * recognise with isTabDragDescription. A release without a drag calls onClick instead.
 */
#include "ui/keyboard/QXVKeyboardTab.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <algorithm>

QXVKeyboardTab::QXVKeyboardTab(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(false, false);
    // paint looks up the hover state itself, and the tab is drawn through a cached image, so the
    // grip dots appear and vanish only if mouse activity triggers a repaint.
    setRepaintsOnMouseActivity(true);
    QXVComponent::setCachedImageEnabled(*this, true);

    powerButton = std::make_unique<QXVButton>(processorInterface);
    powerButton->setStyle(QXVButtonLook::FlatSVG);
    powerButton->style->icon =
        QXVSvg(QXVBinaryData::Power_Button_svg, static_cast<size_t>(QXVBinaryData::Power_Button_svgSize));
    applyIconColours(normalIconColours);
    // While off the bar lies flat.
    powerButton->iconRotationOff = juce::MathConstants<float>::halfPi;
    powerButton->iconRotationOn = 0.0f;
    // Sets the icon's angle for the current state at once, as the two values above only name the
    // angles for off and on.
    powerButton->style->icon.rotation =
        powerButton->getToggleState() ? powerButton->iconRotationOn : powerButton->iconRotationOff;
    addAndMakeVisible(*powerButton);
}

QXVKeyboardTab::~QXVKeyboardTab()
{
    powerButton.reset();
}

// The order of the array is off, off under the mouse, on, on under the mouse.
void QXVKeyboardTab::applyIconColours(const std::array<juce::uint32, 4>& colours)
{
    auto& style = *powerButton->style;
    style.colourOff = juce::Colour(colours[0]);
    style.colourOffOver = juce::Colour(colours[1]);
    style.colourOn = juce::Colour(colours[2]);
    style.colourOnOver = juce::Colour(colours[3]);
    powerButton->repaint();
}

juce::var QXVKeyboardTab::makeDragDescription() const
{
    return juce::var(juce::Array<juce::var>{juce::var(dragKind), juce::var(text)});
}

// Accepts only an array of exactly two items whose first is the dragKind string; a value that is
// no array gives a null pointer and is refused. The second item, the tab's text, is not checked.
bool QXVKeyboardTab::isTabDragDescription(const juce::var& description)
{
    const auto* items = description.getArray();
    return items != nullptr && items->size() == 2 && (*items)[0].isString() &&
           (*items)[0].toString() == dragKind;
}

void QXVKeyboardTab::resized()
{
    powerButton->setBounds(0, 6, getWidth(), 13);
}

void QXVKeyboardTab::mouseDrag(const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // mouseDrag keeps arriving while the mouse moves, so a running drag must not be started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    ++dragsStarted;
    // With an empty image JUCE drags a snapshot of the tab itself; false keeps the drag inside
    // this window.
    container->startDragging(makeDragDescription(), this, juce::ScaledImage(), false);
}

void QXVKeyboardTab::mouseUp(const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown() && onClick)
    {
        // The copy keeps the function alive if the callback destroys the tab, so no member may be
        // used after the call.
        const auto callback = onClick; // the owner may rebuild this tab
        callback();
    }
}

void QXVKeyboardTab::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());

    juce::Path body;
    body.addRoundedRectangle(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), 9.0f, 9.0f,
                             curveTopLeft, curveTopRight, curveBottomLeft, curveBottomRight);
    juce::Path inner;
    // A selected tab is filled one pixel further, up to its right edge: at width 24 the fill ends
    // at 24 instead of 23.
    inner.addRoundedRectangle(1.0f, curveTopLeft ? 1.0f : 0.0f,
                              std::max(w - 2.0f, 0.0f) + (isSelected ? 1.0f : 0.0f), h - 1.0f, 8.0f, 8.0f,
                              curveTopLeft, curveTopRight, curveBottomLeft, curveBottomRight);
    {
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(inner);
        g.setColour(juce::Colour(isSelected ? 0xff8d7affu : 0xff1c1f24u));
        g.fillPath(inner);
    }
    // A gradient with fewer than two colours means no outline.
    if (outlineFill.getNumColours() >= 2)
    {
        g.setGradientFill(outlineFill);
        g.strokePath(body, juce::PathStrokeType(1.0f));
    }

    {
        juce::Graphics::ScopedSaveState save(g);
        // A quarter turn to the left makes the text read upwards. The rectangle below is in turned
        // coordinates, so its x runs up the tab and kind 0 starts 2 pixels higher.
        g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi,
                                                       static_cast<float>(getWidth() / 2),
                                                       static_cast<float>(getHeight() / 2)));
        g.setColour(QXVPalette::grey2);
        g.setFont(QXVFonts::inter10());
        g.drawText(text, juce::Rectangle<int>(tabKind == 0 ? -15 : -17, 25, 52, 23),
                   juce::Justification::centredLeft, true);
    }

    bool over = false;
    // The power button is a component of its own, so pointing at it shows no dots. A touch counts
    // only while it is dragging.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || !source.isTouch()))
            over = true;
    if (over)
    {
        g.setColour(juce::Colour(isSelected ? 0xffe4e4ebu : 0xff434c5au));
        for (const float x : {6.0f, 11.5f, 17.0f})
            g.fillEllipse(x, 25.0f, 2.0f, 2.0f);
    }
}
