/*
 * Places the mod-matrix panel above, below or level with the selected control, and draws a border
 * round it and a connector line between the two. Selection data flows from the shared matrix state
 * through _computeLayout, which calculates without storing, into _updateLayout, which keeps the
 * result and moves the panel and the highlight child. The overlay paints the border, while the
 * child strokes the connector from the overlay's stored path and colour. A new selection starts an
 * animation whose frames run the layout again, because the stroke scale alters the connector's
 * shape as well as its thickness.
 */
#include "ui/modulation/QXVModMatrixSelectionOverlay.h"

#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVModMatrixPanel.h"

#include <cmath>

namespace
{
constexpr int bodyWidth = QXVModMatrixPanel::bodyWidth;
constexpr int rowHeight = QXVModMatrixPanel::rowHeight;
// Space in pixels that the row-dropping loops try to leave between the panel body and the
// overlay's top or bottom edge.
constexpr int margin = 36;

// Nearest whole number, halves to even.
int roundHalfEven(float v)
{
    return static_cast<int>(std::nearbyint(v));
}

// A path made of nothing but moves and closes counts as no outline, so the layout falls back to
// the selected rectangle.
bool holdsSegments(const juce::Path& path)
{
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo ||
            it.elementType == juce::Path::Iterator::quadraticTo ||
            it.elementType == juce::Path::Iterator::cubicTo)
            return true;
    return false;
}

QXVModulationManager* modulationOf(QXVProcessorInterface* processorInterface)
{
    return processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
}
} // namespace

//==============================================================================
QXVModMatrixAnimatedHighlight::QXVModMatrixAnimatedHighlight(QXVProcessorInterface* processorInterface,
                                                             QXVModMatrixSelectionOverlay& owner)
    : QXVComponent(processorInterface), overlay(owner)
{
    // Presses on the connector fall through to the overlay, whose own hit test then decides.
    setInterceptsMouseClicks(false, false);
    if (auto* modulation = modulationOf(processorInterface))
        matrixState = &modulation->getMatrixState();
}

// Eases out quadratically from double thickness to normal: progress 0 gives 2, 0.5 gives 1.25 and
// 1 gives 1.
float QXVModMatrixAnimatedHighlight::getStrokeScale() const noexcept
{
    if (!animating)
        return 1.0f;
    const float rest = 1.0f - progress;
    return 1.0f + rest * rest;
}

void QXVModMatrixAnimatedHighlight::startAnimation()
{
    animationStart = juce::Time::getMillisecondCounterHiRes();
    progress = 0.0f;
    // The start time, progress and flag must be set before the layout call, which reads the stroke
    // scale back from here; otherwise the first frame would use the old thickness.
    animating = true;
    overlay._updateLayout();
    repaint();
}

void QXVModMatrixAnimatedHighlight::advanceTo(double nowMs)
{
    if (!animating)
        return;
    // Clamped so that a late frame lands exactly on the end state instead of letting the scale
    // grow again past progress 1.
    progress = static_cast<float>(juce::jlimit(0.0, 1.0, (nowMs - animationStart) / animationMs));
    if (progress >= 1.0f)
    {
        // Cleared before the last layout, so that one is made with a scale of exactly 1 and later
        // callbacks return early.
        animating = false;
        progress = 1.0f;
    }
    overlay._updateLayout();
    repaint();
}

void QXVModMatrixAnimatedHighlight::vBlankCallback(double)
{
    // The callback's own timestamp is ignored: the start time was read from this clock, and the
    // two must share one time base.
    advanceTo(juce::Time::getMillisecondCounterHiRes());
}

void QXVModMatrixAnimatedHighlight::paint(juce::Graphics& g)
{
    if (!overlay.hasSelectionArea())
        return;
    const auto& connector = overlay.getConnector();
    if (g.getClipBounds().isEmpty() || connector.isEmpty())
        return;
    // The connector is stored in overlay coordinates, so the origin moves back by this child's
    // position within the overlay.
    g.setOrigin(-getPosition());
    g.setColour(overlay.getConnectorColour());
    g.strokePath(connector, stroke);
}

//==============================================================================
QXVModMatrixSelectionOverlay::QXVModMatrixSelectionOverlay(QXVProcessorInterface* processorInterface,
                                                           QXVModMatrixPanel* p)
    : QXVComponent(processorInterface), QXVModulationHighlightState::Listener(processorInterface),
      QXVModulationMatrixState::Listener(processorInterface), panel(p)
{
    // The overlay takes the presses its hit test keeps; its child takes none.
    setInterceptsMouseClicks(true, false);
    // Stays null without a modulation manager; the layout then works from empty areas and no
    // selection.
    if (auto* modulation = modulationOf(processorInterface))
        matrixState = &modulation->getMatrixState();
    // The layout and selection handlers return early while this is null, so a call arriving before
    // this point does nothing.
    highlight = std::make_unique<QXVModMatrixAnimatedHighlight>(processorInterface, *this);
    addAndMakeVisible(*highlight);
}

QXVModMatrixSelectionOverlay::~QXVModMatrixSelectionOverlay() = default;

bool QXVModMatrixSelectionOverlay::hasSelectionArea() const
{
    if (matrixState == nullptr)
        return false;
    const auto& area = matrixState->getSelectedArea();
    return area.getWidth() > 0.0f && area.getHeight() > 0.0f;
}

// Works out the panel body, row count, colour and connector for stroke scale s, which runs from 2
// down to 1. It changes no members; _updateLayout applies the result.
QXVModMatrixSelectionOverlay::Layout QXVModMatrixSelectionOverlay::_computeLayout(float s) const
{
    Layout layout;
    const int W = getWidth(), H = getHeight();
    const bool global = matrixState != nullptr && matrixState->isGlobalMatrixSelected();
    const int m = matrixState != nullptr ? matrixState->getSelectedModulator() : -1;
    const int p = matrixState != nullptr ? matrixState->getSelectedParameter() : -1;
    const juce::Rectangle<float> A =
        matrixState != nullptr ? matrixState->getSelectedArea() : juce::Rectangle<float>();
    const juce::Rectangle<float> B =
        matrixState != nullptr ? matrixState->getSelectedSecondaryArea() : juce::Rectangle<float>();
    static const juce::Path noOutline;
    const juce::Path& O = matrixState != nullptr ? matrixState->getSelectedOutline() : noOutline;
    const auto offset = panel != nullptr ? panel->placementOffset : juce::Point<int>();
    const bool segments = holdsSegments(O);

    int rows = global || m >= 0 ? 6 : 4;
    int height = 68 + rowHeight * rows;
    const int gap = segments ? 64 : 8;

    int y = 0;
    if (segments && (global || m >= 0))
    {
        // With an outline and a modulator or the global matrix selected, the panel sits at a fixed
        // height and keeps all six rows.
        y = offset.y + 95;
    }
    else if (static_cast<float>(H) / 2.0f > A.getY() + A.getHeight() / 2.0f)
    {
        // Control centred in the upper half: the panel hangs below it. With no outline, an area
        // ending at 100 puts the top at 108. The top stays put, so dropping rows pulls the bottom
        // edge up until it fits.
        y = roundHalfEven(A.getY() + A.getHeight()) + gap;
        while (y + height > H - margin && rows > 0)
        {
            --rows;
            height = juce::jmax(height - rowHeight, 0);
        }
    }
    else
    {
        const int top = roundHalfEven(A.getY());
        y = top - gap - height;
        while (y < margin && rows > 0)
        {
            --rows;
            height = juce::jmax(height - rowHeight, 0);
            // Here the bottom edge is the anchor, so the top has to be worked out again after each
            // dropped row.
            y = top - gap - height;
        }
    }

    int x = segments ? offset.x + W / 2 - 401 : roundHalfEven(A.getX() + A.getWidth() / 2.0f) - 401;
    if (x + bodyWidth > W - 24)
        x = W - 827;
    // Tested after the right-hand limit so the left one wins in a narrow overlay: at W = 840 the
    // line above gives 13, which becomes 24.
    if (x < 24)
        x = 24;

    layout.bounds = {x, y, bodyWidth, height};
    layout.rows = rows;

    auto* modulation = modulationOf(getProcessorInterface());
    // The highlighted colour needs a selected modulator that is also the preferred one; a
    // selection without a modulator keeps the normal colour.
    const bool displayed =
        m >= 0 && modulation != nullptr && modulation->getHighlightState().getPreferredModulator() == m;
    layout.colour = juce::Colour(displayed ? highlightedColour : normalColour);

    const auto P = layout.bounds.toFloat();
    auto& path = layout.connector;
    if (segments)
    {
        const auto ob = O.getBounds();
        if (ob.getY() > P.getY() && ob.getBottom() < P.getBottom())
        {
            // The control lies beside the panel: one straight line to it.
            const float mid = ob.getY() + ob.getHeight() / 2.0f;
            if (P.getX() > ob.getX())
            {
                path.startNewSubPath(ob.getRight(), mid);
                path.lineTo(P.getX(), mid);
            }
            else
            {
                path.startNewSubPath(ob.getX(), mid);
                path.lineTo(P.getX() + static_cast<float>(bodyWidth), mid);
            }
        }
        else
        {
            // Down from the panel's bottom centre, then across to the control.
            const float c = P.getX() + 401.5f, b = P.getBottom();
            juce::Path route;
            route.startNewSubPath(c, b);
            route.lineTo(c, b + 26.0f);
            // A control more than 100 pixels left of the panel is reached by a vertical run at x =
            // 87 and then its mid-height; others are met at the middle of their top edge.
            if (P.getX() > ob.getRight() + 100.0f)
            {
                route.lineTo(87.0f, b + 26.0f);
                route.lineTo(87.0f, ob.getY() + ob.getHeight() / 2.0f);
                route.lineTo(ob.getRight(), ob.getY() + ob.getHeight() / 2.0f);
            }
            else
            {
                route.lineTo(ob.getX() + ob.getWidth() / 2.0f, b + 26.0f);
                route.lineTo(ob.getX() + ob.getWidth() / 2.0f, ob.getY());
            }
            path = route.createPathWithRoundedCorners(9.0f);
        }
        // Added after the corner rounding, so the control's outline keeps its own shape and is
        // stroked together with the line.
        path.addPath(O);
    }
    else
    {
        // With a parameter selected the connector points at the secondary area, though the side it
        // leaves the panel from still follows the primary one.
        const auto R = p >= 0 ? B : A;
        // The target rectangle tightens as the stroke thins: at s = 2 a width of 40 stays 40, and
        // at s = 1 it is inset by 1 on both sides to 38.
        const float K = s - 2.0f;
        const juce::Rectangle<float> Rg(R.getX() - K, R.getY() - K, juce::jmax(R.getWidth() + 2.0f * K, 0.0f),
                                        juce::jmax(R.getHeight() + 2.0f * K, 0.0f));
        const float c = A.getY() + A.getHeight() / 2.0f;
        const float half = static_cast<float>(H) / 2.0f;
        // Must agree with the above-or-below test that placed the panel. A centre exactly on the
        // middle line counts as the lower half in both, so the line leaves the panel's bottom
        // edge.
        const float startY = c >= half ? P.getBottom() : P.getY();
        const float edgeY = c < half ? Rg.getBottom() : Rg.getY();
        path.startNewSubPath(Rg.getCentreX(), startY);
        path.lineTo(Rg.getCentreX(), edgeY);
        // A bar along the control's facing edge, lengthened by half of s at both ends.
        path.startNewSubPath(Rg.getX() - s / 2.0f, edgeY);
        path.lineTo(Rg.getRight() + s / 2.0f, edgeY);
    }
    return layout;
}

void QXVModMatrixSelectionOverlay::_updateLayout()
{
    if (highlight == nullptr)
        return;
    const float s = highlight->getStrokeScale();
    auto layout = _computeLayout(s);
    panelBounds = layout.bounds;
    rows = layout.rows;
    connector = std::move(layout.connector);
    connectorColour = layout.colour;

    if (panel != nullptr)
    {
        // The layout may drop to zero rows, but the panel is told to show at least one.
        const int wantedRows = juce::jmax(rows, 1);
        // This runs on every animation frame, so the backplate is repainted just when the row
        // count changes.
        if (panel->visibleRows != wantedRows)
        {
            panel->visibleRows = wantedRows;
            panel->getBackplate().repaint();
        }
        // The panel component is 20 pixels larger than its body on all sides; the hit test takes
        // the same 20 off again.
        panel->setBounds(panelBounds.getX() - 20, panelBounds.getY() - 20, bodyWidth + 40,
                         panelBounds.getHeight() + 40);
    }
    highlight->setStrokeThickness(s);

    if (hasSelectionArea())
    {
        const auto b = connector.getBounds();
        const int x0 = roundHalfEven(b.getX()), y0 = roundHalfEven(b.getY());
        const int x1 = roundHalfEven(b.getRight()), y1 = roundHalfEven(b.getBottom());
        // Four pixels of padding leave room for the stroke, which reaches beyond the path: a
        // connector from x = 10 to 50 gets x = 6 and width 48.
        highlight->setBounds(x0 - 4, y0 - 4, juce::jmax(x1 - x0, -8) + 8, juce::jmax(y1 - y0, -8) + 8);
    }
    else
    {
        highlight->setBounds({});
    }
}

// Returning false lets the press through to whatever lies beneath. That applies to the selected
// control, the panel body, the free rectangles, and the whole overlay while the command modifier
// is held.
bool QXVModMatrixSelectionOverlay::hitTest(int x, int y)
{
    const juce::Point<int> point(x, y);
    if (matrixState != nullptr)
    {
        const auto& A = matrixState->getSelectedArea();
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        if (A.getX() <= fx && fx < A.getRight() && A.getY() <= fy && fy < A.getBottom())
            return false;
    }
    if (panel != nullptr)
    {
        const auto b = panel->getBounds();
        if (b.getX() + 20 <= x && x < b.getX() + 20 + juce::jmax(b.getWidth() - 40, 0) &&
            b.getY() + 20 <= y && y < b.getY() + 20 + juce::jmax(b.getHeight() - 40, 0))
            return false;
    }
    for (const auto& free : freeRectangles)
        if (free.contains(point))
            return false;
    if (juce::ModifierKeys::currentModifiers.isCommandDown())
        return false;
    return true;
}

void QXVModMatrixSelectionOverlay::mouseDown(const juce::MouseEvent&)
{
    // Presses arrive here just where the hit test returned true, that is, outside the panel body
    // and the selected control. The overlay doesn't hide itself but posts the request to close.
    if (auto* bus =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
}

void QXVModMatrixSelectionOverlay::paint(juce::Graphics& g)
{
    if (!hasSelectionArea())
        return;
    // A panel without a size has not been laid out yet, so the stored bounds are refreshed before
    // the border is drawn from them.
    if (panel != nullptr && (panel->getWidth() < 1 || panel->getHeight() < 1))
        _updateLayout();
    g.setColour(connectorColour);
    g.drawRoundedRectangle(panelBounds.toFloat(), 9.0f, 1.0f);
}

void QXVModMatrixSelectionOverlay::resized()
{
    _updateLayout();
}

void QXVModMatrixSelectionOverlay::selectionChanged()
{
    if (highlight == nullptr)
        return;
    // Starting the animation also runs the layout, so the panel moves to the new selection at
    // once; the repaint redraws the border around it.
    highlight->startAnimation();
    repaint();
}

void QXVModMatrixSelectionOverlay::modulationHighlightChanged()
{
    const int m = matrixState != nullptr ? matrixState->getSelectedModulator() : -1;
    // The highlight state affects nothing but the colour, and that needs a selected modulator, so
    // other cases skip the work. The animation is not restarted.
    if (highlight == nullptr || QXVComponent::isHiddenUpwards(*this) || m < 0)
        return;
    _updateLayout();
    highlight->repaint();
    repaint();
}
