// The curve editor's mouse side: hit tests, snapping, moves, bends, the lasso,
// double clicks, the replay of fast drags and the dispatch to the stamps.
#include "ui/modulation/QXVClickableWavetableComponent.h"

#include <cmath>

namespace
{
bool onlyShift(const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() && !mods.isCtrlDown();
}
bool onlyCtrl(const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() && !mods.isShiftDown();
}
} // namespace

int QXVClickableWavetableComponent::_hitTestPoint(int x, int y) const
{
    const juce::Point<float> mouse(static_cast<float>(x), static_cast<float>(y));
    for (int k = 0; k < points.size(); ++k)
    {
        const float radius = (k == points.size() - 1 ? 4.0f : 2.0f) * pointSize;
        if (mouse.getDistanceFrom(toScreen(points.getReference(k))) < radius)
            return k;
    }
    return -1;
}

int QXVClickableWavetableComponent::_hitTestSegment(int x, int y) const
{
    const juce::Point<float> mouse(static_cast<float>(x), static_cast<float>(y));
    for (int k = 1; k < points.size(); ++k)
    {
        const auto& e = points.getReference(k);
        juce::Path segment;
        segment.startNewSubPath(toScreen(points.getReference(k - 1)));
        segment.quadraticTo(toScreen(e.controlX, e.controlY), toScreen(e));
        juce::Point<float> nearest;
        segment.getNearestPoint(mouse, nearest);
        if (std::abs(nearest.x - mouse.x) < 10.0f && std::abs(nearest.y - mouse.y) < 10.0f)
            return k;
    }
    return -1;
}

void QXVClickableWavetableComponent::_movePoint(const juce::MouseEvent& e, int index,
                                                juce::Point<float> start)
{
    if (!juce::isPositiveAndBelow(index, points.size()))
        return;
    auto target = toScreen(start.x, start.y) + e.getOffsetFromDragStart().toFloat();
    if (shouldSnap())
        target = snapToGridLines(target);
    const auto& a = style->area;
    const int last = points.size() - 1;
    auto& point = points.getReference(index);
    if (index == 0)
        point.endX = 0.0f;
    else if (index == last)
        point.endX = 1.0f;
    else
        point.endX = juce::jlimit(points.getReference(index - 1).endX, points.getReference(index + 1).endX,
                                  fromScreen(target).x);
    const float y = fromScreen({0.0f, juce::jlimit(a.getY(), a.getBottom(), target.y)}).y;
    point.endY = y;
    if (index == 0 || index == last)
    {
        points.getReference(0).endY = y;
        points.getReference(last).endY = y;
    }
}

void QXVClickableWavetableComponent::_moveControlWithPoint(const juce::MouseEvent& e, int index,
                                                           juce::Point<float> controlStart,
                                                           juce::Point<float> pointStart)
{
    if (!juce::isPositiveAndBelow(index, points.size()))
        return;
    auto target = toScreen(pointStart.x, pointStart.y) + e.getOffsetFromDragStart().toFloat();
    if (shouldSnap())
        target = snapToGridLines(target);
    const auto& a = style->area;
    if (index == points.size() - 1)
        target.x = a.getRight();
    target.y = juce::jlimit(a.getY(), a.getBottom(), target.y);
    const auto moved = fromScreen(target) - pointStart;
    auto& point = points.getReference(index);
    point.controlX = controlStart.x + moved.x;
    point.controlY = controlStart.y + moved.y;
}

void QXVClickableWavetableComponent::straightenSegment(int index)
{
    if (index < 1 || index >= points.size())
        return;
    const auto mid = (pointAt(index - 1) + pointAt(index)) * 0.5f;
    points.getReference(index).controlX = mid.x;
    points.getReference(index).controlY = mid.y;
}

//==============================================================================
void QXVClickableWavetableComponent::mouseMove(const juce::MouseEvent& e)
{
    if (displayOnly)
        return;
    const int oldKind = hoverKind, oldIndex = hoverIndex;
    if (cursorMode != 0)
    {
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
        hoverKind = 6;
        hoverIndex = -1;
    }
    else
    {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        const bool hasSelection = selection.getNumSelected() > 0;
        const auto isSelected = [this](int k) { return points.getReference(k).selected != 0; };
        const int p = _hitTestPoint(e.x, e.y);
        if (p >= 0)
        {
            hoverKind = hasSelection && isSelected(p) ? 1 : 0;
            hoverIndex = hoverKind == 1 ? -1 : p;
        }
        else if (const int k = _hitTestSegment(e.x, e.y); k >= 0)
        {
            const bool selectedEnd = hasSelection && isSelected(k);
            if (!e.mods.isCtrlDown())
                hoverKind = selectedEnd ? 5 : 4;
            else
                hoverKind = selectedEnd ? 3 : 2;
            hoverIndex = selectedEnd ? -1 : k;
        }
        else
        {
            hoverKind = 6;
            hoverIndex = -1;
        }
    }
    if (hoverKind != oldKind || hoverIndex != oldIndex)
        repaint();
}

void QXVClickableWavetableComponent::mouseExit(const juce::MouseEvent&)
{
    if (displayOnly)
        return;
    hoverKind = 6;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void QXVClickableWavetableComponent::mouseDown(const juce::MouseEvent& e)
{
    if (displayOnly)
        return;
    shiftHeld = e.mods.isShiftDown();
    gestureRefused = false;
    gestureCommitted = false;
    lastDragPosition = e.position;
    if (isShowing())
        grabKeyboardFocus();
    if (undoHistory.isEmpty())
        _pushUndoState();
    drag.cursorModeAtMouseDown = cursorMode;
    if (cursorMode != 0)
    {
        _postBeginCustomModChanges(1.0f);
        return;
    }

    const bool hasSelection = selection.getNumSelected() > 0;
    const auto isSelected = [this](int k) { return points.getReference(k).selected != 0; };
    auto prepareSelectedSegments = [&]
    {
        drag.dragMode = 5;
        drag.selectedSegments.clearQuick();
        for (int i = 0; i < points.size(); ++i)
            if (isSelected(i))
                drag.selectedSegments.add({i - 1, i, pointAt(i - 1), pointAt(i), controlAt(i)});
    };

    const int p = _hitTestPoint(e.x, e.y);
    const int k = p >= 0 ? -1 : _hitTestSegment(e.x, e.y);
    const bool neither = !e.mods.isShiftDown() && !e.mods.isCtrlDown();
    if (p >= 0 && hasSelection && isSelected(p))
    {
        prepareSelectedSegments();
    }
    else if (p >= 0)
    {
        drag.dragMode = 0;
        drag.pointIndex = p;
        drag.pointStart = pointAt(p);
        _postBeginCustomModChanges(pointAt(p).y);
    }
    else if (k >= 0 && neither && hasSelection && isSelected(k))
    {
        drag.dragMode = 3;
        drag.selectedControls.clearQuick();
        for (int i = 0; i < points.size(); ++i)
            if (isSelected(i))
                drag.selectedControls.add({i, controlAt(i)});
    }
    else if (k >= 0 && neither)
    {
        drag.dragMode = 2;
        drag.bendIndex = k;
        drag.bendControlStart = controlAt(k);
    }
    else if (k >= 0 && onlyShift(e.mods))
    {
        drag.dragMode = 7;
        if (hasSelection && isSelected(k))
        {
            for (int i = 1; i < points.size(); ++i)
                if (isSelected(i))
                    straightenSegment(i);
        }
        else
        {
            straightenSegment(k);
        }
        _commitToWavetable();
    }
    else if (k >= 0 && onlyCtrl(e.mods) && hasSelection && isSelected(k))
    {
        prepareSelectedSegments();
    }
    else if (k >= 0 && onlyCtrl(e.mods))
    {
        drag.dragMode = 4;
        drag.segmentEndIndex = k;
        drag.segmentStartIndex = k - 1;
        drag.segmentStartPoint = pointAt(k - 1);
        drag.segmentEndPoint = pointAt(k);
        drag.segmentControl = controlAt(k);
        _postBeginCustomModChanges(pointAt(k).y);
    }
    else
    {
        drag.dragMode = 6;
        lasso.beginLasso(e, this);
    }
}

void QXVClickableWavetableComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (displayOnly)
        return;
    shiftHeld = e.mods.isShiftDown();
    if (!replayingDrag)
    {
        const float dx = e.position.x - lastDragPosition.x;
        const float dy = e.position.y - lastDragPosition.y;
        const float column = static_cast<float>(getWidth()) / static_cast<float>(horizontalDivisions());
        if (column > 0.0f && std::abs(dx) > column)
        {
            const int n = static_cast<int>(std::floor(std::abs(dx) / column)) + 1;
            const auto from = lastDragPosition;
            replayingDrag = true;
            for (int j = 1; j <= n; ++j)
            {
                const float t = static_cast<float>(j) / static_cast<float>(n);
                const juce::Point<float> at(std::round(from.x + dx * t), std::round(from.y + dy * t));
                mouseDrag(e.withNewPosition(at));
            }
            replayingDrag = false;
        }
        lastDragPosition = e.position;
    }

    if (drag.cursorModeAtMouseDown != 0)
    {
        const float y = stamp(drag.cursorModeAtMouseDown, e.position);
        if (_commitToWavetable())
            _postCustomModChanged(y);
        return;
    }

    switch (drag.dragMode)
    {
    case 0:
        _movePoint(e, drag.pointIndex, drag.pointStart);
        if (_commitToWavetable())
            _postCustomModChanged(pointAt(drag.pointIndex).y);
        break;
    case 2:
    case 3:
    {
        auto bend = [&](int index, juce::Point<float> controlStart)
        {
            if (!juce::isPositiveAndBelow(index, points.size()))
                return;
            const auto moved =
                fromScreen(toScreen(controlStart.x, controlStart.y) + e.getOffsetFromDragStart().toFloat());
            points.getReference(index).controlX = moved.x;
            points.getReference(index).controlY = moved.y;
        };
        if (drag.dragMode == 2)
            bend(drag.bendIndex, drag.bendControlStart);
        else
            for (const auto& entry : drag.selectedControls)
                bend(entry.index, entry.control);
        _commitToWavetable();
        break;
    }
    case 4:
        _movePoint(e, drag.segmentStartIndex, drag.segmentStartPoint);
        _movePoint(e, drag.segmentEndIndex, drag.segmentEndPoint);
        _moveControlWithPoint(e, drag.segmentEndIndex, drag.segmentControl, drag.segmentEndPoint);
        if (_commitToWavetable())
            _postCustomModChanged(pointAt(drag.segmentEndIndex).y);
        break;
    case 5:
        for (const auto& entry : drag.selectedSegments)
        {
            _movePoint(e, entry.startIndex, entry.start);
            _movePoint(e, entry.endIndex, entry.end);
            _moveControlWithPoint(e, entry.endIndex, entry.control, entry.end);
        }
        _commitToWavetable();
        break;
    case 6:
        lasso.dragLasso(e);
        changeListenerCallback(&selection);
        break;
    default:
        break;
    }
}

void QXVClickableWavetableComponent::mouseUp(const juce::MouseEvent&)
{
    if (displayOnly)
        return;
    _postEndCustomModChanges();
    if (drag.dragMode == 6)
    {
        lasso.endLasso();
        return;
    }
    // A gesture whose every edit was refused leaves no snapshot.
    if (!gestureRefused || gestureCommitted)
        _pushUndoState();
}

void QXVClickableWavetableComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (displayOnly)
        return;
    shiftHeld = e.mods.isShiftDown();
    selection.deselectAll();
    for (auto& p : points)
        p.selected = 0;
    if (undoHistory.isEmpty())
        _pushUndoState();
    const int hit = _hitTestPoint(e.x, e.y);
    if (hit < 0)
    {
        const auto n = fromScreen(e.position);
        int h = 0;
        for (const auto& p : points)
            h += p.endX <= n.x ? 1 : 0;
        points.insert(h, {n.x, n.y, n.x, n.y, 0});
        if (h > 0)
            straightenSegment(h);
        if (h + 1 < points.size())
            straightenSegment(h + 1);
        if (_commitToWavetable())
            _pushUndoState();
        return;
    }
    if (hit == 0 || hit == points.size() - 1)
    {
        _pushUndoState();
        return;
    }
    points.remove(hit);
    if (_commitToWavetable())
        _pushUndoState();
}
