/*
 * Draws a pill-shaped toggle and turns clicks into open and close messages. isOpen is the button's
 * own note of whether the matrix is open: a click flips it, while a close message on the bus or
 * the end of the global mode, noticed through the matrix state's listener calls, clears it. One
 * outline, rebuilt on each resize, serves the fill, the stroke and the shadow; a click makes
 * another in the editor's coordinates for the matrix state.
 */
#include "ui/modulation/QXVModMatrixButton.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
QXVModulationMatrixState* matrixStateOf(QXVProcessorInterface* processorInterface)
{
    // Null when either the processor interface or the modulation manager is absent, so callers
    // have one pointer to test.
    auto* modulation = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
    return modulation != nullptr ? &modulation->getMatrixState() : nullptr;
}

bool drawable(const juce::Graphics& g, const juce::Path& path)
{
    return !g.getClipBounds().isEmpty() && !path.isEmpty();
}
} // namespace

QXVModMatrixButton::QXVModMatrixButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVModulationMatrixState::Listener(processorInterface)
{
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    getShadow().setDrawingEnabled(true, false);
    listenForMessage(QXVMessageNames::CLOSE_MOD_MATRIX);
}

QXVModMatrixButton::~QXVModMatrixButton()
{
    unlistenAll();
}

juce::Path QXVModMatrixButton::makeOutline(juce::Rectangle<float> area) const
{
    // The half pixel on each side keeps the one-pixel stroke, which is centred on the path, inside
    // the area.
    const float left = area.getX() + 0.5f, top = area.getY() + 0.5f;
    const float w = juce::jmax(area.getWidth() - 1.0f, 0.0f), h = juce::jmax(area.getHeight() - 1.0f, 0.0f);
    const float right = left + w, bottom = top + h;
    // The reach of a corner curve. A vertical 30 x 100 area with all corners curved has w 29 and e
    // 14.5, so the two top curves meet in the middle and no straight top edge is left.
    float e = isVertical ? w : h;
    if ((curveTopLeft && curveBottomLeft) || (curveTopRight && curveBottomRight))
        e *= 0.5f;

    juce::Path path;
    path.setUsingNonZeroWinding(true);
    // A curved corner uses the corner point as the control point of its curve; a square one passes
    // through it. The path runs clockwise from the top left.
    if (curveTopLeft)
    {
        path.startNewSubPath(left, top + e);
        path.quadraticTo(left, top, left + e, top);
    }
    else
    {
        path.startNewSubPath(left, top);
    }
    if (curveTopRight)
    {
        path.lineTo(right - e, top);
        path.quadraticTo(right, top, right, top + e);
    }
    else
    {
        path.lineTo(right, top);
    }
    if (curveBottomRight)
    {
        path.lineTo(right, bottom - e);
        path.quadraticTo(right, bottom, right - e, bottom);
    }
    else
    {
        path.lineTo(right, bottom);
    }
    if (curveBottomLeft)
    {
        path.lineTo(left + e, bottom);
        path.quadraticTo(left, bottom, left, bottom - e);
    }
    else
    {
        path.lineTo(left, bottom);
    }
    path.closeSubPath();
    return path;
}

juce::Rectangle<float> QXVModMatrixButton::getAreaInEditor() const
{
    return areaInEditor(*this);
}

void QXVModMatrixButton::resized()
{
    outline = makeOutline(getLocalBounds().toFloat());
    getShadow().setShadowPath(outline);
}

juce::Colour QXVModMatrixButton::getOutlineColour() const
{
    // The order is the priority: hovering beats open, open beats the custom colour, and that beats
    // the resting colour.
    if (isMouseOver(false))
        return juce::Colour(hoverOutlineColour);
    if (isOpen)
        return juce::Colour(openOutlineColour);
    if (hasCustomOutlineColour)
        return customOutlineColour;
    return juce::Colour(gradientTopColour); // the top of the resting gradient
}

void QXVModMatrixButton::paint(juce::Graphics& g)
{
    if (drawable(g, outline))
    {
        g.setColour(juce::Colour(fillColour));
        g.fillPath(outline);
    }

    g.setFont(QXVFonts::inter10().withExtraKerningFactor(0.02f));
    g.setColour(juce::Colour(captionColour));
    const auto bounds = getLocalBounds().toFloat();
    if (isVertical)
    {
        // Reads from bottom to top.
        juce::Graphics::ScopedSaveState saved(g);
        const auto turn = juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi,
                                                          bounds.getCentreX(), bounds.getCentreY());
        g.addTransform(turn);
        // Turning the bounds about their own centre makes a 30 x 100 button a 100 x 30 text area,
        // so the caption is fitted to the long side.
        const auto turned = bounds.transformedBy(turn);
        g.drawText(caption, turned, juce::Justification::centred, true);
    }
    else
    {
        g.drawText(caption, bounds, juce::Justification::centred, true);
    }

    if (!drawable(g, outline))
        return;
    // These are the same three conditions as in getOutlineColour, which can return only a single
    // colour; a new state has to be added in both places or it would be stroked with the gradient.
    if (isMouseOver(false) || isOpen || hasCustomOutlineColour)
        g.setColour(getOutlineColour());
    else
        g.setGradientFill(juce::ColourGradient(juce::Colour(gradientTopColour), 0.0f, 0.0f,
                                               juce::Colour(gradientBottomColour), 0.0f,
                                               static_cast<float>(getHeight()), false));
    g.strokePath(outline,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void QXVModMatrixButton::post(const char* name)
{
    // Without a processor or a message bus nothing is sent.
    if (auto* bus =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        bus->postMessage(name, {}, {}, {}, {});
}

void QXVModMatrixButton::mouseDown(const juce::MouseEvent&)
{
    isOpen = !isOpen;
    if (!isOpen)
    {
        post(QXVMessageNames::CLOSE_MOD_MATRIX);
        return;
    }
    const auto area = getAreaInEditor();
    // The outline is built anew from the editor-space area instead of reusing the local one, and
    // is handed over before the open message is posted.
    if (auto* state = matrixStateOf(getProcessorInterface()))
        state->setGlobalMatrixSelected(area, makeOutline(area));
    post(QXVMessageNames::OPEN_MOD_MATRIX);
}

void QXVModMatrixButton::mouseEnter(const juce::MouseEvent&)
{
    // The outline colour depends on the hover state, so entering and leaving both need a repaint.
    repaint();
}

void QXVModMatrixButton::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void QXVModMatrixButton::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::CLOSE_MOD_MATRIX)
        isOpen = false;
}

void QXVModMatrixButton::globalModeMayHaveEnded()
{
    auto* state = matrixStateOf(getProcessorInterface());
    // Reached on every change of the selected modulator or parameter. Without a matrix state
    // isOpen is left as it is.
    if (state != nullptr && !state->isGlobalMatrixSelected())
        isOpen = false;
}
