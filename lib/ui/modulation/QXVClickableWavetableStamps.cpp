// The curve editor's shape stamps: each clears one grid column under the
// mouse and inserts a shape scaled to the column and to the height between
// the mouse level and the bottom, bent by the slope amount.
#include "ui/modulation/QXVClickableWavetableComponent.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using Curve = QXVClickableWavetableCurve;

// The control point equals the end point, which makes the quadratic segment leading to this point
// a straight line. A point's control always bends the segment that arrives at it, not the one that
// leaves.
Curve straight(float x, float y)
{
    return {x, y, x, y, 0};
}
Curve bent(float x, float y, float cx, float cy)
{
    return {x, y, cx, cy, 0};
}
} // namespace

// Returns the column's left and right grid lines, both at the stamp level, in screen coordinates.
// With an inset of 10, an area 100 wide and 4 divisions, the lines lie at 10, 35, 60, 85 and 110,
// so a mouse x of 70 gives 60 and 85.
std::pair<juce::Point<float>, juce::Point<float>>
QXVClickableWavetableComponent::_findStampCell(juce::Point<float> mouse) const
{
    const auto& a = style->area;
    const float inset = style->inset;
    const int n = horizontalDivisions();
    const int r = verticalDivisions();
    const float column = a.getWidth() / static_cast<float>(n);
    auto vertical = [&](int i) { return inset + static_cast<float>(i) * column; };

    const float cx = juce::jlimit(inset, inset + a.getWidth(), mouse.x);
    const float cy = juce::jlimit(inset, inset + a.getHeight(), mouse.y);
    auto nearestAtOrLeft = [&](float x)
    {
        float best = static_cast<float>(getWidth()), found = inset;
        for (int i = 0; i <= n; ++i)
            if (vertical(i) <= x && std::abs(x - vertical(i)) < best)
            {
                best = std::abs(x - vertical(i));
                found = vertical(i);
            }
        return found;
    };
    float x0 = nearestAtOrLeft(cx);
    // On the right border there is no column to the right, so the search steps back one; in the
    // example above, x = 110 gives the cell from 85 to 110.
    if (x0 >= inset + a.getWidth())
        x0 = nearestAtOrLeft(x0 - column);

    float level = cy;
    if (shouldSnap())
    {
        float best = static_cast<float>(getHeight());
        for (int j = 0; j <= r; ++j)
        {
            const float line = inset + static_cast<float>(j) * a.getHeight() / static_cast<float>(r);
            if (std::abs(cy - line) < best)
            {
                best = std::abs(cy - line);
                level = line;
            }
        }
    }
    // The right edge is looked up among the grid lines instead of being taken as x0 + column. It
    // then comes from the same expression as the next cell's left edge, which matters because the
    // clearing below compares x values for equality.
    float x1 = x0, best = static_cast<float>(getWidth());
    for (int i = 0; i <= n; ++i)
        if (std::abs(x0 + column - vertical(i)) < best)
        {
            best = std::abs(x0 + column - vertical(i));
            x1 = vertical(i);
        }
    return {{x0, level}, {x1, level}};
}

QXVClickableWavetableComponent::Cell
QXVClickableWavetableComponent::normalisedCell(juce::Point<float> mouse) const
{
    const auto [start, end] = _findStampCell(mouse);
    const auto s = fromScreen(start);
    const auto e = fromScreen(end);
    return {s.x, e.x, 1.0f / static_cast<float>(horizontalDivisions()), s.y};
}

// Inclusive clearing removes every point from x0 to x1, borders included, and returns the control
// of the first one, so that a new point at x0 can keep the bend of the segment coming from the
// left. Exclusive clearing returns no control and leaves one point on each border, which keeps the
// neighbouring segments as they were.
std::optional<juce::Point<float>> QXVClickableWavetableComponent::_clearStampCell(juce::Point<float> mouse,
                                                                                  bool inclusive)
{
    const auto cell = normalisedCell(mouse);
    juce::Array<int> removed;
    std::optional<juce::Point<float>> control;
    if (inclusive)
    {
        for (int k = 0; k < points.size(); ++k)
        {
            const float x = points.getReference(k).endX;
            if (cell.x0 <= x && x <= cell.x1)
            {
                if (!control)
                    control = controlAt(k);
                removed.add(k);
            }
        }
    }
    else
    {
        int lastOnEnd = -1;
        bool keptStart = false;
        for (int k = 0; k < points.size(); ++k)
        {
            const float x = points.getReference(k).endX;
            if (cell.x0 < x && x < cell.x1)
                removed.add(k);
            else if (x == cell.x0 && x != cell.x1)
            {
                // Of several points on a border, the first at x0 and the last at x1 survive, as
                // these belong to the curve outside the cell. For a cell from 0.25 to 0.5 and
                // points at 0, 0.25, 0.25, 0.3, 0.5, 0.5, indices 2, 3 and 4 go.
                if (keptStart)
                    removed.add(k);
                keptStart = true;
            }
            else if (x == cell.x1)
            {
                if (lastOnEnd >= 0)
                    removed.add(lastOnEnd);
                lastOnEnd = k;
            }
        }
    }
    _removePoints(removed);
    return control;
}

// The count of smaller points is a valid index only while the points are sorted by x. With points
// at 0, 0.5, 0.5 and 1, a new one at 0.5 goes to index 1 with beforeEqual and to index 3 without
// it.
void QXVClickableWavetableComponent::insertSorted(const QXVClickableWavetableCurve& point, bool beforeEqual)
{
    int index = 0;
    for (const auto& p : points)
        index += (beforeEqual ? p.endX < point.endX : p.endX <= point.endX) ? 1 : 0;
    points.insert(index, point);
}

// The shapes' frame: the cell, the insertion of the listed points (the last,
// at x1, in front of points already there) and the level.
#define QXV_STAMP_CELL()                                                                                     \
    const auto cell = normalisedCell(mouse);                                                                 \
    const float x0 = cell.x0, x1 = cell.x1, w = cell.w, L = cell.level;                                      \
    const float B = 1.0f, M = L + (1.0f - L) / 2.0f, D = 1.0f - L;                                           \
    const float xm = x0 + w / 2.0f, q1 = x0 + w / 4.0f, q3 = x0 + 3.0f * w / 4.0f;                           \
    juce::ignoreUnused(x0, x1, w, L, B, M, D, xm, q1, q3)

namespace
{
// Only the last point of a shape goes in before points with the same x. The first therefore
// follows the point kept at x0, the last precedes the one kept at x1, and two points at the same x
// inside the shape keep their listed order, which gives a vertical edge.
struct Inserter
{
    std::function<void(const Curve&, bool)> insert;
    void operator()(std::initializer_list<Curve> shape) const
    {
        int i = 0;
        for (const auto& point : shape)
            insert(point, ++i == static_cast<int>(shape.size()));
    }
};
} // namespace

float QXVClickableWavetableComponent::_stampStep(juce::Point<float> mouse)
{
    _clearStampCell(mouse, false);
    QXV_STAMP_CELL();
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    add({straight(x0, L), straight(x1, L)});
    return L;
}

// Two points at xm form the vertical jump between the halves; the variant swaps which half sits at
// the level.
float QXVClickableWavetableComponent::_stampHalfStep(juce::Point<float> mouse, bool variant)
{
    _clearStampCell(mouse, false);
    QXV_STAMP_CELL();
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
        add({straight(x0, L), straight(xm, L), straight(xm, B), straight(x1, B)});
    else
        add({straight(x0, B), straight(xm, B), straight(xm, L), straight(x1, L)});
    return L;
}

// The slope moves the control from the level (s = 0) to the bottom (s = 1). At 0 it coincides with
// the end at the level, which gives a straight ramp; at 1 it sits in the corner of the cell and
// the ramp sags fully. For L = 0.2 and s = 0.5, C is 0.6.
float QXVClickableWavetableComponent::_stampSaw(juce::Point<float> mouse, bool variant, float s)
{
    _clearStampCell(mouse, false);
    QXV_STAMP_CELL();
    const float C = L + (1.0f - L) * s;
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
        add({straight(x0, B), bent(x1, L, x1, C)});
    else
        add({straight(x0, L), bent(x1, B, x0, C)});
    return L;
}

// One half is flat at the level and the other is a ramp bent through C as in the saw, so s = 0
// leaves it straight.
float QXVClickableWavetableComponent::_stampHalfStepSmoothed(juce::Point<float> mouse, bool variant, float s)
{
    _clearStampCell(mouse, false);
    QXV_STAMP_CELL();
    const float C = L + (1.0f - L) * s;
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
        add({straight(x0, L), straight(xm, L), bent(x1, B, xm, C)});
    else
        add({straight(x0, B), bent(xm, L, xm, C), straight(x1, L)});
    return L;
}

float QXVClickableWavetableComponent::_stampSine(juce::Point<float> mouse, bool variant, float s)
{
    const auto control = _clearStampCell(mouse, true);
    QXV_STAMP_CELL();
    const float k = s * w / 2.0f;
    const auto from = control.value_or(juce::Point<float>(x0, M));
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    const float sign = variant ? -1.0f : 1.0f;
    // A quadratic reaches only half way to its control when both ends share a height, so the
    // controls lie a full D from the middle. For L = 0.2, M is 0.6 and D is 0.8: the controls at
    // -0.2 and 1.4 make the curve peak at 0.2 and dip to 1.0.
    add({bent(x0, M, from.x, from.y), bent(xm, M, x0 + k, M - sign * D), bent(x1, M, x1 - k, M + sign * D)});
    return L;
}

// Two quadratics meet at the cell's centre. Their controls are mirrored about it, so the direction
// is the same on both sides of the join; s = 0 puts them on the outer points and gives a straight
// ramp.
float QXVClickableWavetableComponent::_stampSmoothStep(juce::Point<float> mouse, bool variant, float s)
{
    _clearStampCell(mouse, false);
    QXV_STAMP_CELL();
    const float k = s * w / 2.0f;
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
        add({straight(x0, B), bent(xm, M, x0 + k, B), bent(x1, L, x1 - k, L)});
    else
        add({straight(x0, L), bent(xm, M, x0 + k, L), bent(x1, B, x1 - k, B)});
    return L;
}

// With s = 0 both controls fall on the apex and the sides are straight; with s = 1 they reach the
// cell's corners and the sides bulge. The variant starts and ends at the level, so it replaces the
// border points and takes over the control found at x0.
float QXVClickableWavetableComponent::_stampTriangle(juce::Point<float> mouse, bool variant, float s)
{
    const auto control = _clearStampCell(mouse, variant);
    QXV_STAMP_CELL();
    const float k = s * w / 2.0f;
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
    {
        add({straight(x0, B), bent(xm, L, xm - k, L), bent(x1, B, xm + k, L)});
    }
    else
    {
        const auto from = control.value_or(juce::Point<float>(x0, L));
        add({bent(x0, L, from.x, from.y), bent(xm, B, xm - k, B), bent(x1, L, xm + k, B)});
    }
    return L;
}

float QXVClickableWavetableComponent::_stampSpeedBump(juce::Point<float> mouse, bool variant, float s)
{
    _clearStampCell(mouse, false);
    std::optional<juce::Point<float>> control;
    // After the first pass only border points are left, so this one cannot pick up the control of
    // a point inside the cell.
    if (variant)
        control = _clearStampCell(mouse, true);
    QXV_STAMP_CELL();
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    const float base = variant ? L : B;
    const float apex = variant ? B : L;
    const auto from = control.value_or(juce::Point<float>(x0, base));
    // Four quadratics join at q1, xm and q3. With x0 = 0, w = 1 and s = 0.5 their controls lie at
    // x = 0.125, 0.375, 0.625 and 0.875; with s = 0 they fall on the base and apex points, which
    // leaves a triangle.
    add({variant ? bent(x0, base, from.x, from.y) : straight(x0, base), bent(q1, M, x0 + s * (q1 - x0), base),
         bent(xm, apex, xm - s * (xm - q1), apex), bent(q3, M, xm + s * (q3 - xm), apex),
         bent(x1, base, x1 - s * (x1 - q3), base)});
    return L;
}

// The flat part takes a quarter of the cell and the ramp, bent through C, the other three.
float QXVClickableWavetableComponent::_stampQuarterStepSmoothed(juce::Point<float> mouse, bool variant,
                                                                float s)
{
    _clearStampCell(mouse, false);
    QXV_STAMP_CELL();
    const float C = L + (1.0f - L) * s;
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
        add({straight(x0, L), straight(q1, L), bent(x1, B, q1, C)});
    else
        add({straight(x0, B), bent(q3, L, q3, C), straight(x1, L)});
    return L;
}

// The first side is bent as in the triangle, while the second has its control at the finishing
// height, so it bows the opposite way as s grows.
float QXVClickableWavetableComponent::_stampSharkFin(juce::Point<float> mouse, bool variant, float s)
{
    const auto control = _clearStampCell(mouse, variant);
    QXV_STAMP_CELL();
    const float k = s * w / 2.0f;
    const Inserter add{[this](const Curve& c, bool last) { insertSorted(c, last); }};
    if (!variant)
    {
        add({straight(x0, B), bent(xm, L, xm - k, L), bent(x1, B, x1 - k, B)});
    }
    else
    {
        const auto from = control.value_or(juce::Point<float>(x0, L));
        add({bent(x0, L, from.x, from.y), bent(xm, B, xm - k, B), bent(x1, L, x1 - k, L)});
    }
    return L;
}

// Odd modes select the variant of a shape; mode 1 is a shape of its own. The stamps return the
// level they used, and a mode without a case returns 1 and leaves the points alone.
float QXVClickableWavetableComponent::stamp(int mode, juce::Point<float> mouse)
{
    const bool variant = mode % 2 == 1;
    const float s = slopeAmount;
    switch (mode)
    {
    case 1:
        return _stampStep(mouse);
    case 2:
    case 3:
        return _stampSaw(mouse, variant, s);
    case 4:
    case 5:
        return _stampHalfStep(mouse, variant);
    case 6:
    case 7:
        return _stampHalfStepSmoothed(mouse, variant, s);
    case 8:
    case 9:
        return _stampSine(mouse, variant, s);
    case 10:
    case 11:
        return _stampSmoothStep(mouse, variant, s);
    case 12:
    case 13:
        return _stampTriangle(mouse, variant, s);
    case 14:
    case 15:
        return _stampSpeedBump(mouse, variant, s);
    case 16:
    case 17:
        return _stampQuarterStepSmoothed(mouse, variant, s);
    case 18:
    case 19:
        return _stampSharkFin(mouse, variant, s);
    default:
        return 1.0f;
    }
}
