/*
 * Keeps an editable copy of a curve's points, draws it with a moving playhead and writes edits
 * back to the wavetable. An edit changes points first, then goes through _commitToWavetable, which
 * repairs the points, hands them over and keeps them as committedPoints to fall back on; a
 * snapshot for undo is pushed as a separate step afterwards. Changes made elsewhere arrive in
 * liveWavetableChanged and reload the points, except during a commit. Coordinates run from 0 to 1
 * with y growing downwards, and style->area maps them to pixels. A point carries the control of
 * the segment that ends at it.
 */
#include "ui/modulation/QXVClickableWavetableComponent.h"

#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
// Upper bound in pixels for moving a control point off a guard line, so the search in
// _sanitisePoints ends even when no position is clear.
constexpr int maxGuardSteps = 10001;

juce::String bulletLine(const char* text)
{
    return juce::String::charToString(static_cast<juce::juce_wchar>(0x2022)) + juce::String::fromUTF8(text);
}
} // namespace

juce::String QXVClickableWavetableComponent::tooltipText()
{
    return juce::String(
               "Curve Editor\n\nUse the curve editor to create a custom modulation signal.\n\n"
               "When the mouse tool is selected, you can click and drag to select multiple points.\n\n"
               "Additionally, the following key commands are available:\n\n") +
           bulletLine(" Move Off Grid: Hold down shift while dragging on a point.\n\n") +
           bulletLine(" Straighten Curve: Shift-click on a line or selection.\n\n") +
           bulletLine(" Move Segment: Control-click and drag on a line.\n\n") +
           bulletLine(" Delete Selection: Press \"Backspace\" on your keyboard.\n\n") +
           bulletLine(" Delete Point: Double-click on an existing point.");
}

QXVClickableWavetableComponent::QXVClickableWavetableComponent(QXVProcessorInterface* processorInterface,
                                                               QXVClickableWavetable* wavetableToEdit,
                                                               int modulatorIndexToUse, bool isDisplayOnly)
    : QXVComponent(processorInterface), wavetable(wavetableToEdit), displayOnly(isDisplayOnly)
{
    setWantsKeyboardFocus(true);
    if (displayOnly)
    {
        // A display-only instance leaves here, before any listener, message or frame callback is
        // registered, and modulatorIndex stays at -1. The destructor tests the same flag, so
        // registration and removal have to stay paired.
        style = std::make_unique<QXVClickableWavetableStyle_Dummy>(*this);
        return;
    }
    style = std::make_unique<QXVClickableWavetableStyle_Synth>(*this);
    setTooltip(tooltipText());
    if (wavetable != nullptr)
        wavetable->addListener(this);
    modulatorIndex = modulatorIndexToUse;
    setMouseClickGrabsKeyboardFocus(true);
    addChildComponent(lasso);
    selection.addChangeListener(this);
    // The load has to come before _pushUndoState: the loaded curve becomes the oldest snapshot,
    // and without it the first edit would have nothing to undo to.
    loadPointsFromWavetable();
    updateFrameCallback();
    _pushUndoState();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
}

QXVClickableWavetableComponent::~QXVClickableWavetableComponent()
{
    if (!displayOnly)
    {
        if (wavetable != nullptr)
            wavetable->removeListener(this);
        selection.removeChangeListener(this);
    }
}

//==============================================================================
juce::Point<float> QXVClickableWavetableComponent::toScreen(float x, float y) const noexcept
{
    const auto& a = style->area;
    return {a.getX() + a.getWidth() * x, a.getY() + a.getHeight() * y};
}

juce::Point<float> QXVClickableWavetableComponent::fromScreen(juce::Point<float> screen) const noexcept
{
    const auto& a = style->area;
    const float inset = style->inset;
    // Before the first layout the area can be empty; a divisor of 1 avoids a division by zero.
    const float w = a.getWidth() > 0.0f ? a.getWidth() : 1.0f;
    const float h = a.getHeight() > 0.0f ? a.getHeight() : 1.0f;
    return {(screen.x - inset) / w, (screen.y - inset) / h};
}

juce::Point<float> QXVClickableWavetableComponent::pointAt(int index) const noexcept
{
    // An index out of range gives the origin, which a caller cannot tell from a real point at (0,
    // 0).
    if (!juce::isPositiveAndBelow(index, points.size()))
        return {};
    const auto& p = points.getReference(index);
    return {p.endX, p.endY};
}

juce::Point<float> QXVClickableWavetableComponent::controlAt(int index) const noexcept
{
    if (!juce::isPositiveAndBelow(index, points.size()))
        return {};
    const auto& p = points.getReference(index);
    return {p.controlX, p.controlY};
}

int QXVClickableWavetableComponent::horizontalDivisions() const noexcept
{
    // At least 1, because snapToGridLines divides by this number.
    return wavetable != nullptr ? std::max(1, wavetable->getHorizontalGridDivisions()) : 16;
}

int QXVClickableWavetableComponent::verticalDivisions() const noexcept
{
    return wavetable != nullptr ? std::max(1, wavetable->getVerticalGridDivisions()) : 8;
}

// Snaps each axis on its own to the nearest of divisions + 1 lines, both edges included. With
// inset 4, length 160 and 16 divisions the lines lie at 4, 14, 24 and so on, so 17 goes to 14. A
// value halfway, such as 19, also goes to 14, because a later line has to be strictly nearer to
// win.
juce::Point<float> QXVClickableWavetableComponent::snapToGridLines(juce::Point<float> screen) const noexcept
{
    const auto& a = style->area;
    const float inset = style->inset;
    auto nearest = [inset](float value, float length, int divisions)
    {
        float best = value, bestDistance = std::numeric_limits<float>::max();
        for (int i = 0; i <= divisions; ++i)
        {
            const float line = inset + static_cast<float>(i) * length / static_cast<float>(divisions);
            const float distance = std::abs(line - value);
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = line;
            }
        }
        return best;
    };
    return {nearest(screen.x, a.getWidth(), horizontalDivisions()),
            nearest(screen.y, a.getHeight(), verticalDivisions())};
}

//==============================================================================
void QXVClickableWavetableComponent::loadPointsFromWavetable()
{
    // The selection holds indices into points, which would refer to other points after the reload.
    selection.deselectAll();
    points.clear();
    if (wavetable != nullptr)
    {
        const auto loaded = wavetable->getPoints(); // a copy taken under the curve's lock
        for (auto point : loaded)
        {
            point.selected = 0;
            points.add(point);
        }
    }
    // A refused edit returns to this state, so it has to follow each load as well as each commit.
    committedPoints = points;
}

// Puts the present points at the front of the history. Entries newer than undoIndex are dropped
// first: after two undos undoIndex is 2, entries 0 and 1 go, the restored state becomes entry 0
// and the new snapshot is placed before it. Redo is therefore gone after a new edit.
void QXVClickableWavetableComponent::_pushUndoState()
{
    if (displayOnly)
        return;
    undoHistory.removeRange(0, undoIndex);
    undoIndex = 0;
    auto snapshot = points;
    // Selection is not part of the history, so a restored snapshot comes back with nothing
    // flagged.
    for (auto& p : snapshot)
        p.selected = 0;
    undoHistory.insert(0, snapshot);
    while (undoHistory.size() > maxUndoSnapshots)
        undoHistory.removeLast();
    if (onHistoryChanged)
        onHistoryChanged();
}

void QXVClickableWavetableComponent::clearUndoHistory()
{
    undoHistory.clear();
    undoIndex = 0;
}

// Steps to the next older snapshot and commits it. No snapshot is pushed here, since that would
// drop the newer entries redo needs.
bool QXVClickableWavetableComponent::undo()
{
    if (!canUndo())
        return false;
    ++undoIndex;
    points = undoHistory.getReference(undoIndex);
    _commitToWavetable();
    if (onHistoryChanged)
        onHistoryChanged();
    return true;
}

bool QXVClickableWavetableComponent::redo()
{
    if (!canRedo())
        return false;
    --undoIndex;
    points = undoHistory.getReference(undoIndex);
    _commitToWavetable();
    if (onHistoryChanged)
        onHistoryChanged();
    return true;
}

// Changes only points; the curve itself keeps its old shape until the caller commits.
void QXVClickableWavetableComponent::resetToDefaultCurve()
{
    points.clear();
    points.add({0.0f, 0.5f, 0.0f, 0.5f, 0});
    points.add({1.0f, 0.5f, 0.5f, 0.5f, 0});
}

bool QXVClickableWavetableComponent::_commitToWavetable()
{
    // Tested before anything is handed over, so an edit with too many points leaves the curve
    // untouched. Callers have to look at the result before they push a snapshot.
    if (points.size() > maxPoints)
    {
        // The curve would refuse it and fall back to its default: keep what it holds.
        points = committedPoints;
        selection.deselectAll();
        gestureRefused = true;
        repaint();
        return false;
    }
    // While this is set, liveWavetableChanged ignores notifications. Otherwise a commit that
    // notifies this listener would reload the points and clear the selection in the middle of an
    // edit.
    committing = true;
    _sanitisePoints();
    auto copy = points;
    for (auto& p : copy)
        p.selected = 0;
    if (wavetable != nullptr)
        wavetable->setPoints(copy);
    committedPoints = copy;
    gestureCommitted = true;
    repaint();
    committing = false;
    return true;
}

// Brings points into the form the rest of the code relies on: values within 0..1, ascending x,
// first point at x 0 and last at x 1, controls between their segment's ends. Where the area has a
// size, it also moves controls vertically so that segments do not bulge out of it.
void QXVClickableWavetableComponent::_sanitisePoints()
{
    for (auto& p : points)
    {
        p.endX = juce::jlimit(0.0f, 1.0f, p.endX);
        p.endY = juce::jlimit(0.0f, 1.0f, p.endY);
    }
    // The sort is stable because points with equal x form a vertical jump, and swapping them would
    // reverse it.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.endX < b.endX; });
    if (points.isEmpty())
        return;
    // Pinning follows the sort, so the outermost points are the ones moved and the order still
    // holds. After a deletion at either end, the next point is stretched to the edge in this way.
    points.getReference(0).endX = 0.0f;
    points.getReference(points.size() - 1).endX = 1.0f;

    const auto& a = style->area;
    const bool hasArea = a.getWidth() > 0.0f && a.getHeight() > 0.0f;
    // One pixel in normalised height, for example 0.005 for an area 200 pixels high. Without an
    // area there is nothing to measure against, and only the horizontal limits are applied.
    const float pixel = hasArea ? 1.0f / a.getHeight() : 0.0f;
    // The guards lie one pixel outside the rounded area: for a top of 10 and a height of 200 they
    // are at 9 and 211. A curve that just touches the edge therefore does not count as crossing.
    const float topGuard = std::round(a.getY()) - 1.0f;
    const float bottomGuard = std::round(a.getY()) + std::round(a.getHeight()) + 1.0f;

    for (int k = 1; k < points.size(); ++k)
    {
        const auto& s = points.getReference(k - 1);
        auto& e = points.getReference(k);
        // A vertical jump has no width to bend in, so its control goes to the midpoint: from y 0.2
        // to 0.8 it gets y 0.5.
        if (s.endX == e.endX)
        {
            e.controlX = (s.endX + e.endX) * 0.5f;
            e.controlY = (s.endY + e.endY) * 0.5f;
        }
        // Keeping the control between both ends stops the curve from running backwards in x. The
        // limits are in order only because the points are sorted by now.
        e.controlX = juce::jlimit(s.endX, e.endX, e.controlX);
        if (!hasArea)
            continue;

        const auto start = toScreen(s.endX, s.endY);
        const auto end = toScreen(e.endX, e.endY);
        // The guard reaches a pixel past both ends, so it has a width even for a vertical segment.
        const float left = std::trunc(start.x) - 1.0f;
        const float right = std::trunc(end.x) + 1.0f;
        const float baseControlY = e.controlY;
        // Tests a trial height for the control by flattening the resulting curve into lines and
        // intersecting each with the guard. Nothing is stored, so the searches below can try any
        // height.
        auto crosses = [&](float guardY, float controlY)
        {
            juce::Path segment;
            segment.startNewSubPath(start);
            segment.quadraticTo(toScreen(e.controlX, controlY), end);
            const juce::Line<float> guard(left, guardY, right, guardY);
            for (juce::PathFlatteningIterator it(segment); it.next();)
                if (juce::Line<float>(it.x1, it.y1, it.x2, it.y2).intersects(guard))
                    return true;
            return false;
        };
        // The fewest whole-pixel steps (0..maxGuardSteps) after which the segment no
        // longer crosses the guard; crossing falls off monotonically with the steps.
        auto fewestSteps = [&](float guardY, float direction)
        {
            auto at = [&](int steps) { return baseControlY + direction * static_cast<float>(steps) * pixel; };
            if (!crosses(guardY, at(0)))
                return 0;
            // Still crossing at the largest step means there is no clear end to search towards, so
            // the limit itself is used.
            if (crosses(guardY, at(maxGuardSteps)))
                return maxGuardSteps;
            int low = 0, high = maxGuardSteps; // crosses at low, clear at high
            // Halves the range until low and high are neighbours, so high is the first clear step.
            // This takes about 14 tests instead of up to 10001, each of which flattens a path.
            while (high - low > 1)
            {
                const int mid = low + (high - low) / 2;
                (crosses(guardY, at(mid)) ? low : high) = mid;
            }
            return high;
        };
        e.controlY = baseControlY + static_cast<float>(fewestSteps(topGuard, 1.0f)) * pixel;
        // The bottom search starts from the height the top search left and moves the other way, so
        // its steps count from here and not from baseControlY.
        const float afterTop = e.controlY;
        auto upAt = [&](int steps) { return afterTop - static_cast<float>(steps) * pixel; };
        if (crosses(bottomGuard, upAt(0)))
        {
            int low = 0, high = maxGuardSteps;
            // Setting both bounds to the limit skips the loop below, and the control moves by the
            // full limit.
            if (crosses(bottomGuard, upAt(maxGuardSteps)))
                low = high = maxGuardSteps;
            while (high - low > 1)
            {
                const int mid = low + (high - low) / 2;
                (crosses(bottomGuard, upAt(mid)) ? low : high) = mid;
            }
            e.controlY = upAt(high);
        }
    }
}

void QXVClickableWavetableComponent::_removePoints(juce::Array<int> indices)
{
    // Removal runs from the highest index down so that the remaining indices stay valid. Sorting
    // also puts duplicates side by side, where all but one are skipped: 2, 5, 5 removes point 5
    // once and then point 2.
    indices.sort();
    for (int i = indices.size(); --i >= 0;)
        if (i == indices.size() - 1 || indices[i] != indices[i + 1])
            points.remove(indices[i]);
}

//==============================================================================
void QXVClickableWavetableComponent::_postBeginCustomModChanges(float y)
{
    if (auto* pi = getProcessorInterface())
        pi->getMessageManager()->postMessage(QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES, modulatorIndex,
                                             static_cast<double>(juce::jlimit(0.0f, 1.0f, 1.0f - y)), 3, {});
}

void QXVClickableWavetableComponent::_postCustomModChanged(float y)
{
    if (auto* pi = getProcessorInterface())
        pi->getMessageManager()->postMessage(QXVMessageNames::CUSTOM_MOD_CHANGED, modulatorIndex,
                                             static_cast<double>(juce::jlimit(0.0f, 1.0f, 1.0f - y)), 3, {});
}

void QXVClickableWavetableComponent::_postEndCustomModChanges()
{
    if (auto* pi = getProcessorInterface())
        pi->getMessageManager()->postMessage(QXVMessageNames::END_CUSTOM_MOD_CHANGES, modulatorIndex, {}, {},
                                             {});
}

//==============================================================================
juce::Point<float> QXVClickableWavetableComponent::playheadPosition(float phase) const
{
    const auto path = createCurvePath(*this, points, false);
    if (points.isEmpty())
        return {};
    // Both ends are handled apart, so that rounding in x cannot make the search miss the first or
    // last piece.
    if (phase <= 0.0f)
        return toScreen(points.getReference(0));
    if (phase >= 1.0f)
        return path.getPointAlongPath(path.getLength());
    const float x = style->inset + phase * style->area.getWidth();
    for (juce::PathFlatteningIterator it(path); it.next();)
        if (it.x1 <= x && x <= it.x2)
        {
            const juce::Line<float> line(it.x1, it.y1, it.x2, it.y2);
            // A vertical piece has no width to interpolate over and would divide by zero, so its
            // starting height is taken.
            if (it.x1 == it.x2)
                return {x, it.y1};
            // For a piece from (50, 20) to (60, 40) and x 54, t is 0.4 and the height is 28.
            const float t = (x - it.x1) / (it.x2 - it.x1);
            return {x, it.y1 + (it.y2 - it.y1) * t};
        }
    return {};
}

juce::Rectangle<int> QXVClickableWavetableComponent::playheadArea(float phase) const
{
    const auto centre = playheadPosition(phase);
    const float d = style->playheadScale * pointSize;
    // Two pixels beyond the dot on each side leave room for smoothed edges: a dot of 6 gives a
    // strip 10 wide. The strip takes the full height because the playhead line may be drawn too.
    const float halfWidth = d / 2.0f + 2.0f;
    return juce::Rectangle<float>(centre.x - halfWidth, 0.0f, 2.0f * halfWidth,
                                  static_cast<float>(getHeight()))
        .getSmallestIntegerContainer();
}

void QXVClickableWavetableComponent::paint(juce::Graphics& g)
{
    style->draw(g);
    if (displayOnly || wavetable == nullptr || points.isEmpty())
        return;
    const float phase = juce::jlimit(0.0f, 1.0f, static_cast<float>(wavetable->displayPhase.load()));
    // Remembered so that vBlankCallback can skip frames without movement and knows which strip to
    // clear.
    lastPaintedPhase = phase;
    const auto centre = playheadPosition(phase);
    const float d = style->playheadScale * pointSize;
    g.setColour(style->playheadColour);
    g.fillEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
    if (style->playheadLine)
        g.fillRect(juce::Rectangle<float>(centre.x - 0.5f, style->inset, 1.0f,
                                          std::max(0.0f, static_cast<float>(getHeight()) - style->inset)));
}

void QXVClickableWavetableComponent::vBlankCallback(double)
{
    if (wavetable == nullptr)
        return;
    // Limited just as in paint, so the exact comparison below holds while the phase rests and no
    // repaint is requested.
    const float phase = juce::jlimit(0.0f, 1.0f, static_cast<float>(wavetable->displayPhase.load()));
    if (phase == lastPaintedPhase)
        return;
    // Only the playhead moved: the strips of its old and new place.
    if (lastPaintedPhase >= 0.0f)
        repaint(playheadArea(lastPaintedPhase));
    repaint(playheadArea(phase));
    lastPaintedPhase = phase;
}

void QXVClickableWavetableComponent::resized()
{
    style->layout();
    // A negative value means that no playhead position is known. No limited phase equals it, so
    // the next frame repaints the new strip, and the old strip is not cleared at a place computed
    // from the new layout.
    lastPaintedPhase = -1.0f;
}

void QXVClickableWavetableComponent::updateFrameCallback()
{
    // Frame callbacks run only while the component is visible, so a hidden editor does no work per
    // frame.
    if (!displayOnly)
        setCallVBlankCallback(isVisible());
}

void QXVClickableWavetableComponent::visibilityChanged()
{
    QXVComponent::visibilityChanged();
    updateFrameCallback();
}

void QXVClickableWavetableComponent::parentHierarchyChanged()
{
    QXVComponent::parentHierarchyChanged();
    updateFrameCallback();
}

//==============================================================================
bool QXVClickableWavetableComponent::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::deleteKey && key.getKeyCode() != juce::KeyPress::backspaceKey)
        return false;
    juce::Array<int> indices;
    for (int k = 0; k < points.size(); ++k)
        if (points.getReference(k).selected != 0)
            indices.add(k);
    // The indices were gathered from the flags first, because this empties the selection. It has
    // to happen before the removal, which shifts the indices. The change message arrives later, so
    // the flags are cleared by hand as well.
    selection.deselectAll();
    for (auto& p : points)
        p.selected = 0;
    _removePoints(indices);
    const bool committed = _commitToWavetable();
    // A key press with nothing selected, or a refused commit, leaves no snapshot, but the key
    // still counts as handled.
    if (!indices.isEmpty() && committed)
        _pushUndoState();
    return true;
}

void QXVClickableWavetableComponent::findLassoItemsInArea(juce::Array<int>& results,
                                                          const juce::Rectangle<int>& area)
{
    // The first and last points are left out, so a lasso cannot select the ends of the curve.
    for (int k = 1; k < points.size() - 1; ++k)
    {
        const auto screen = toScreen(points.getReference(k));
        const juce::Point<int> position(static_cast<int>(screen.x), static_cast<int>(screen.y));
        if (!area.contains(position))
            continue;
        results.add(k);
        // Points in the same pixel column are taken along, so a vertical jump is selected as a
        // whole: with points at (40, 10) and (40, 90), a lasso around the first returns both. An
        // index can appear twice in the results.
        for (int j = 1; j < points.size() - 1; ++j)
            if (j != k && static_cast<int>(toScreen(points.getReference(j)).x) == position.x)
                results.add(j);
    }
}

void QXVClickableWavetableComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &selection)
        return;
    // Copies the selection into the points' own flags, which keyPressed reads to find what to
    // delete.
    for (int k = 0; k < points.size(); ++k)
        points.getReference(k).selected = selection.isSelected(k) ? 1 : 0;
    repaint();
}

void QXVClickableWavetableComponent::liveWavetableChanged()
{
    if (committing)
        return;
    loadPointsFromWavetable();
    repaint();
}

void QXVClickableWavetableComponent::gridDivisionsChanged()
{
    repaint();
}

void QXVClickableWavetableComponent::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED)
        clearUndoHistory();
}
