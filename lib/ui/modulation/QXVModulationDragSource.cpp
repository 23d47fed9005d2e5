/*
 * Draws a small round handle with a pair of arrows and starts a modulation drag when it is
 * pressed. The source index set on it goes into the drag's description and decides whether the
 * handle counts as the displayed modulator. That answer is cached in isDisplayed and refreshed
 * when the index or the highlight changes, and paint takes its colours from it. A press sets
 * isDragging, and the message that the global drag has finished clears it. resized builds the
 * circle that paint fills and the shadow follows.
 */
#include "ui/modulation/QXVModulationDragSource.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace
{
bool enabledUpwards(const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (!p->isEnabled())
            return false;
    return true;
}

void fillIfDrawable(juce::Graphics& g, const juce::Path& path)
{
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
        g.fillPath(path);
}
} // namespace

const juce::String& QXVModulationDragSource::tooltipText()
{
    return QXVHelpTexts::modulationControls().dragAndDropModulation;
}

QXVModulationDragSource::QXVModulationDragSource(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVModulationHighlightState::Listener(processorInterface)
{
    setSize(handleSize, handleSize);
    // Hover and drag changes call repaint themselves, so JUCE's automatic repaint on mouse
    // activity is not needed.
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    setTooltip(tooltipText());
    listenForMessage(QXVMessageNames::GLOBAL_DRAG_FINISHED);
    outline.setUsingNonZeroWinding(true);
}

QXVModulationDragSource::~QXVModulationDragSource()
{
    unlistenAll();
}

void QXVModulationDragSource::setModulationSource(int index)
{
    sourceIndex = index;
    dragDescription = juce::var();
    juce::Array<juce::var> description{juce::var("modulation source"), juce::var(index)};
    dragDescription = juce::var(description);
    // The highlight may already sit on the new index, so the cached flag has to be worked out
    // again after sourceIndex has changed.
    modulationHighlightChanged();
    repaint();
}

void QXVModulationDragSource::setDrawStyle(int style)
{
    if (style == drawStyle)
        return;
    drawStyle = style;
    repaint();
}

// True while the highlight state prefers this source. A negative index or an absent manager gives
// false, so an unassigned handle keeps the normal colour.
bool QXVModulationDragSource::computeDisplayed() const
{
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    return sourceIndex >= 0 && modulation != nullptr &&
           modulation->getHighlightState().getPreferredModulator() == sourceIndex;
}

// Repaints only when the answer flips, so highlight moves between two other modulators cost this
// handle nothing.
void QXVModulationDragSource::modulationHighlightChanged()
{
    const bool now = computeDisplayed();
    if (now == isDisplayed)
        return;
    isDisplayed = now;
    repaint();
}

juce::Colour QXVModulationDragSource::getModulationColour() const
{
    return juce::Colour(isDisplayed ? displayedColour : normalColour);
}

bool QXVModulationDragSource::arrowsPointUp() const
{
    return isDragging || isMouseOverOrDragging(true);
}

void QXVModulationDragSource::setDragging(bool on)
{
    isDragging = on;
    repaint();
}

void QXVModulationDragSource::mouseEnter(const juce::MouseEvent&)
{
    if (!enabledUpwards(*this))
        return;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    repaint();
}

void QXVModulationDragSource::mouseExit(const juce::MouseEvent&)
{
    if (!enabledUpwards(*this))
        return;
    // The hand cursor set on entry is replaced by whatever the parent shows now; with no parent it
    // stays.
    if (auto* parent = getParentComponent())
        setMouseCursor(parent->getMouseCursor());
    repaint();
}

void QXVModulationDragSource::mouseDown(const juce::MouseEvent& e)
{
    // One drag at a time: a further press is ignored until GLOBAL_DRAG_FINISHED resets the flag.
    if (isDragging)
        return;
    startModulationDrag(e);
}

void QXVModulationDragSource::startModulationDrag(const juce::MouseEvent& e)
{
    setDragging(true);
    renderComponentSnapshot(*this, dragDescription, e);
}

void QXVModulationDragSource::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::GLOBAL_DRAG_FINISHED)
        setDragging(false);
}

// The square that holds the circle and arrows: knobDiameter wide and centred when that is
// positive, otherwise the whole bounds.
juce::Rectangle<float> QXVModulationDragSource::handleBox() const
{
    const auto bounds = getLocalBounds().toFloat();
    if (knobDiameter > 0.0f)
        return juce::Rectangle<float>(knobDiameter, knobDiameter).withCentre(bounds.getCentre());
    return bounds;
}

// The circle and shadow pick up knobDiameter here, while paint reads it afresh for the arrows, so
// a new diameter needs another resized call to keep them aligned.
void QXVModulationDragSource::resized()
{
    outline.clear();
    outline.addEllipse(handleBox());
    getShadow().setShadowPath(outline);
}

void QXVModulationDragSource::paint(juce::Graphics& g)
{
    const auto colour = getModulationColour();
    const float x = static_cast<float>(getX()), y = static_cast<float>(getY());
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (drawStyle == macroStyle)
    {
        auto* processor = getProcessorInterface();
        auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
        // The bright rim needs this source to be both the preferred and the selected modulator;
        // being preferred alone colours just the core.
        const bool selectedAndShown = isDisplayed && modulation != nullptr &&
                                      modulation->getHighlightState().getSelectedModulator() == sourceIndex;
        if (selectedAndShown)
            g.setColour(juce::Colour(displayedColour));
        else
            g.setGradientFill(
                juce::ColourGradient(QXVPalette::grey5, x, y, QXVPalette::grey7, x + w, y + h, false));
        fillIfDrawable(g, outline);

        // Inset by one pixel, so the fill beneath stays visible as a thin rim.
        juce::Path inner;
        inner.addEllipse(1.0f, 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, h - 2.0f));
        g.setGradientFill(
            juce::ColourGradient(QXVPalette::grey7, x, y, QXVPalette::grey8, x + w, y + h, false));
        fillIfDrawable(g, inner);

        // An eighth is left free on each side: a width of 32 gives a core 24 wide, starting at 4.
        juce::Path core;
        core.addEllipse(w / 8.0f, h / 8.0f, juce::jmax(0.0f, w - w / 4.0f), juce::jmax(0.0f, h - h / 4.0f));
        g.setColour(colour);
        fillIfDrawable(g, core);
    }
    else
    {
        g.setColour(colour);
        fillIfDrawable(g, outline);
    }

    auto box = handleBox();
    if (drawStyle == macroStyle)
        box = box.reduced(box.getWidth() / 8.0f);
    const float l = box.getX(), t = box.getY();
    const float wd = juce::jmax(0.0f, box.getWidth()), ht = juce::jmax(0.0f, box.getHeight());
    // aw is how far from the box's edge an arrow's base lies, r half the base's length. In a 16
    // pixel box they are 7 and 3, so the upper arrow has its tip at (8, 2) and its base from (5,
    // 7) to (11, 7), two pixels short of the lower arrow's base at 9.
    const float aw = 7.0f * wd / 16.0f, r = 3.0f * ht / 16.0f;
    juce::Path arrows;
    if (arrowsPointUp())
    {
        arrows.addTriangle(l + wd / 2.0f, t + 2.0f, l + wd / 2.0f - r, t + aw, l + wd / 2.0f + r, t + aw);
        arrows.addTriangle(l + wd / 2.0f, t + ht - 2.0f, l + wd / 2.0f - r, t + ht - aw, l + wd / 2.0f + r,
                           t + ht - aw);
    }
    else
    {
        arrows.addTriangle(l + 2.0f, t + ht / 2.0f, l + aw, t + ht / 2.0f - r, l + aw, t + ht / 2.0f + r);
        arrows.addTriangle(l + wd - 2.0f, t + ht / 2.0f, l + wd - aw, t + ht / 2.0f - r, l + wd - aw,
                           t + ht / 2.0f + r);
    }
    g.setColour(arrowColour);
    fillIfDrawable(g, arrows);
}
