/*
 * Lays out and draws the curve editor from the owner's size, points and hover state. layout() has
 * to run after a size change and before draw(), which relies on the area and on the background and
 * area paths it builds. draw() works from back to front: background, grid, fill, curve, then
 * points and hover highlights. Colours and gradient makers are plain data, so the derived style
 * only sets values in its constructor. createCurvePath() supplies the path for both the fill and
 * the curve stroke and can also be called without a style.
 */
#include "ui/modulation/QXVClickableWavetableStyle.h"

#include "constants/QXVPalette.h"
#include "ui/modulation/QXVClickableWavetableComponent.h"
#include "ui/modulation/QXVDisplayFillGradient.h"

#include <algorithm>

QXVClickableWavetableStyleBase::QXVClickableWavetableStyleBase(QXVClickableWavetableComponent& ownerToUse)
    : owner(ownerToUse)
{
    backgroundPath.setUsingNonZeroWinding(true);
    areaPath.setUsingNonZeroWinding(true);
    curveFillPath.setUsingNonZeroWinding(true);
}

juce::uint8 QXVClickableWavetableStyleBase::gridLineAlpha(int index, int divisions) noexcept
{
    auto multipleOf = [index](int step) { return step > 0 && index % step == 0; };
    if (multipleOf(divisions / 2))
        return 0xff;
    if (multipleOf(divisions / 4))
        return 0xbf;
    if (multipleOf(divisions / 8))
        return 0x80;
    return 0x40;
}

void QXVClickableWavetableStyleBase::layout()
{
    const auto w = static_cast<float>(owner.getWidth());
    const auto h = static_cast<float>(owner.getHeight());
    const float i = inset;
    area = {i, i, std::max(w - 2.0f * i, 0.0f), std::max(h - 2.0f * i, 0.0f)};
    areaPath.clear();
    // The clip shape is half a pixel larger than the area on each side, which leaves room for a
    // one-pixel line centred on its edge. A width of 200 with an inset of 8 gives an area from 8
    // to 192 and a clip from 7.5 to 192.5.
    areaPath.addRoundedRectangle(i - 0.5f, i - 0.5f, std::max(area.getWidth() + 1.0f, 0.0f),
                                 std::max(area.getHeight() + 1.0f, 0.0f), 4.0f);
    backgroundPath.clear();
    backgroundPath.addRoundedRectangle(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f),
                                       cornerSize);
    owner.getShadow().setShadowPath(backgroundPath);
}

float QXVClickableWavetableStyleBase::pointDiameter(int index, int count) const
{
    const bool end = index == 0 || index == count - 1;
    return end ? owner.pointSize * endPointScale : owner.pointSize;
}

void QXVClickableWavetableStyleBase::drawGrid(juce::Graphics& g)
{
    const int n = owner.horizontalDivisions();
    const int v = owner.verticalDivisions();
    const auto w = static_cast<float>(owner.getWidth());
    const auto h = static_cast<float>(owner.getHeight());
    for (int i = 1; n > 1 && i < n; ++i)
    {
        const float x = inset + static_cast<float>(i) * area.getWidth() / static_cast<float>(n);
        g.setColour(gridColour.withAlpha(gridLineAlpha(i, n)));
        g.drawLine(x, 0.0f, x, h, 1.0f);
    }
    for (int j = 1; v > 1 && j < v; ++j)
    {
        const float y = inset + static_cast<float>(j) * area.getHeight() / static_cast<float>(v);
        g.setColour(gridColour.withAlpha(gridLineAlpha(j, v)));
        g.drawLine(0.0f, y, w, y, 1.0f);
    }
}

void QXVClickableWavetableStyleBase::drawPoints(juce::Graphics& g,
                                                const QXVClickableWavetable::Points& points)
{
    g.setColour(pointColour);
    for (int k = 0; k < points.size(); ++k)
    {
        const float d = pointDiameter(k, points.size());
        const auto c = owner.toScreen(points.getReference(k));
        g.fillEllipse(c.x - d / 2.0f, c.y - d / 2.0f, d, d);
    }
    g.setColour(selectedPointColour);
    // Selected points are painted over the first pass at the plain size, without the end point
    // scale, so with a scale above 1 a selected end point keeps a rim in the normal colour.
    const float p = owner.pointSize;
    for (const auto& point : points)
        if (point.selected != 0)
        {
            const auto c = owner.toScreen(point);
            g.fillEllipse(c.x - p / 2.0f, c.y - p / 2.0f, p, p);
        }
}

void QXVClickableWavetableStyleBase::drawPointHighlight(juce::Graphics& g,
                                                        const QXVClickableWavetable::Points& points,
                                                        int index)
{
    // Also rejects a negative index.
    if (!juce::isPositiveAndBelow(index, points.size()))
        return;
    const float d = pointDiameter(index, points.size());
    const auto c = owner.toScreen(points.getReference(index));
    // The halo reaches one inset beyond the marker on each side. With an inset and a diameter of
    // 8, it is 24 across.
    const float halo = d + 2.0f * inset;
    g.setColour(pointHaloColour);
    g.fillEllipse(c.x - halo / 2.0f, c.y - halo / 2.0f, halo, halo);
    g.setColour(pointHighlightColour);
    g.fillEllipse(c.x - d / 2.0f, c.y - d / 2.0f, d, d);
}

void QXVClickableWavetableStyleBase::drawSegmentHighlight(juce::Graphics& g,
                                                          const QXVClickableWavetable::Points& points,
                                                          int index)
{
    // Segment k runs from point k - 1 to point k and uses the control stored in point k, so index
    // 0 has no segment.
    if (index < 1 || index >= points.size())
        return;
    const auto s = owner.toScreen(points.getReference(index - 1));
    const auto& e = points.getReference(index);
    const auto c = owner.toScreen(e.controlX, e.controlY);
    const auto end = owner.toScreen(e);
    juce::Path segment;
    segment.startNewSubPath(s);
    segment.quadraticTo(c, end);
    g.setColour(segmentHighlightColour);
    g.strokePath(segment, juce::PathStrokeType(2.0f));
}

void QXVClickableWavetableStyleBase::drawSegmentMoveHighlight(juce::Graphics& g,
                                                              const QXVClickableWavetable::Points& points,
                                                              int index)
{
    if (index < 1 || index >= points.size())
        return;
    drawSegmentHighlight(g, points, index);
    g.setColour(segmentHighlightColour);
    // The two end markers are repainted because the segment highlight has just been stroked across
    // them.
    for (int k : {index, index - 1})
    {
        const float d = pointDiameter(k, points.size());
        const auto c = owner.toScreen(points.getReference(k));
        g.fillEllipse(c.x - d / 2.0f, c.y - d / 2.0f, d, d);
    }
}

void QXVClickableWavetableStyleBase::draw(juce::Graphics& g)
{
    const auto points = owner.points;
    // The same path is filled and stroked. Its closing edges run outside the component, so the
    // stroke below shows the curve without a frame around the fill.
    curveFillPath = createCurvePath(owner, points, true);
    pointPositions.clearQuick();
    for (const auto& point : points)
        pointPositions.add({point.endX, point.endY});

    const auto w = static_cast<float>(owner.getWidth());
    const auto h = static_cast<float>(owner.getHeight());
    // A gradient maker takes precedence over the plain colour; the gradient runs from top to
    // bottom along the middle of the component.
    auto gradientOr = [&](GradientMaker maker, juce::Colour colour)
    {
        if (maker == nullptr)
        {
            g.setColour(colour);
            return;
        }
        juce::ColourGradient gradient;
        maker(gradient, {juce::roundToInt(w / 2.0f), 0}, {juce::roundToInt(w / 2.0f), juce::roundToInt(h)});
        g.setGradientFill(gradient);
    };
    gradientOr(backgroundGradientMaker, backgroundColour);
    g.fillPath(backgroundPath);
    gradientOr(outlineGradientMaker, backgroundOutlineColour);
    g.strokePath(backgroundPath, juce::PathStrokeType(strokeThickness));

    juce::Graphics::ScopedSaveState clipToBackground(g);
    g.reduceClipRegion(backgroundPath);
    if (owner.showGrid)
    {
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(areaPath);
        drawGrid(g);
    }
    g.setColour(gridColour);
    g.drawRoundedRectangle(area, 4.0f, 1.0f);

    if (fillGradientMaker != nullptr)
    {
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(areaPath);
        const auto bounds = backgroundPath.getBounds();
        juce::ColourGradient gradient;
        fillGradientMaker(gradient, {juce::roundToInt(bounds.getX()), juce::roundToInt(bounds.getY())},
                          {juce::roundToInt(bounds.getX()), juce::roundToInt(bounds.getBottom())});
        g.setGradientFill(gradient);
        g.fillPath(curveFillPath);
    }
    {
        juce::Graphics::ScopedSaveState clip(g);
        const float p = owner.pointSize;
        // Half a point size is added on each side so that the curve's thickness is not cut where
        // it runs along the edge of the area.
        g.reduceClipRegion(juce::Rectangle<float>(area.getX() - p / 2.0f, area.getY() - p / 2.0f,
                                                  std::max(area.getWidth() + p, 0.0f),
                                                  std::max(area.getHeight() + p, 0.0f))
                               .getSmallestIntegerContainer());
        g.setColour(curveColour);
        g.strokePath(curveFillPath, juce::PathStrokeType(strokeThickness));
    }

    const int kind = owner.hoverKind;
    // In kinds 4 and 5 only the segment is highlighted, so the points are drawn last and stay
    // visible on top. In the other kinds the highlight itself covers points and must come after
    // them.
    const bool pointsOnTop = kind == 4 || kind == 5;
    if (!pointsOnTop)
        drawPoints(g, points);
    switch (kind)
    {
    case 0:
        drawPointHighlight(g, points, owner.hoverIndex);
        break;
    case 1:
        for (int k = 0; k < points.size(); ++k)
            if (points.getReference(k).selected != 0)
                drawPointHighlight(g, points, k);
        break;
    case 2:
        drawSegmentMoveHighlight(g, points, owner.hoverIndex);
        break;
    case 3:
        // Starts at 1 because a selected first point has no segment leading to it.
        for (int k = 1; k < points.size(); ++k)
            if (points.getReference(k).selected != 0)
                drawSegmentMoveHighlight(g, points, k);
        break;
    case 4:
        drawSegmentHighlight(g, points, owner.hoverIndex);
        break;
    case 5:
        for (int k = 1; k < points.size(); ++k)
            if (points.getReference(k).selected != 0)
                drawSegmentHighlight(g, points, k);
        break;
    default:
        break;
    }
    if (pointsOnTop)
        drawPoints(g, points);
}

QXVClickableWavetableStyle_Synth::QXVClickableWavetableStyle_Synth(QXVClickableWavetableComponent& ownerToUse)
    : QXVClickableWavetableStyleBase(ownerToUse)
{
    pointColour = QXVPalette::violet2;
    pointHighlightColour = QXVPalette::cyan2;
    // Derived from pointColour, so it has to follow that assignment.
    pointHaloColour = pointColour.withAlpha(static_cast<juce::uint8>(0x80));
    selectedPointColour = QXVPalette::cyan2;
    playheadColour = QXVPalette::pink1;
    curveColour = QXVPalette::violet2;
    segmentHighlightColour = QXVPalette::cyan2;
    fillGradientMaker = &QXVClickableWavetableStyle_Synth::makeFillGradient;
    gridColour = QXVPalette::grey8;
    backgroundColour = QXVPalette::grey10;
    backgroundOutlineColour = QXVPalette::grey6;
    cornerSize = 0.0f;
    // Read once, when the style is built, so the owner's pointSize must be set by then and a later
    // change does not move the area. An inset of a full point size keeps the markers on the area's
    // border inside the component.
    inset = owner.pointSize;
    strokeThickness = 2.0f;
    endPointScale = 1.0f;
    playheadScale = 1.0f;
    playheadLine = true;
}

// Only the y values are used; both ends sit at x = 0, so the gradient is vertical.
void QXVClickableWavetableStyle_Synth::makeFillGradient(juce::ColourGradient& gradient, juce::Point<int> from,
                                                        juce::Point<int> to)
{
    gradient = makeDisplayFillGradient({0, from.y}, {0, to.y});
}

// The owner supplies only the size and the screen mapping, so the points passed in need not be its
// own. No points give an empty path, and the control of the first point is unused because no
// segment leads to it.
juce::Path createCurvePath(const QXVClickableWavetableComponent& owner,
                           const QXVClickableWavetable::Points& points, bool closed)
{
    juce::Path path;
    if (points.isEmpty())
        return path;
    const auto w = static_cast<float>(owner.getWidth());
    const auto h = static_cast<float>(owner.getHeight());
    const auto first = owner.toScreen(points.getReference(0));
    if (closed)
    {
        // Starts below and to the left of the component, then reaches the first point with a
        // horizontal line at its height.
        path.startNewSubPath(-1.0f, h + 1.0f);
        path.lineTo(-1.0f, first.y);
        path.lineTo(first);
    }
    else
    {
        path.startNewSubPath(first);
    }
    for (int k = 1; k < points.size(); ++k)
    {
        const auto& point = points.getReference(k);
        path.quadraticTo(owner.toScreen(point.controlX, point.controlY), owner.toScreen(point));
    }
    if (closed)
    {
        const auto last = owner.toScreen(points.getLast());
        // The far right end and the way back down stay to the right of the component, so only the
        // horizontal run from the last point can be seen.
        path.lineTo(2.0f * w, last.y);
        path.lineTo(w + 1.0f, h + 1.0f);
        path.lineTo(-1.0f, h + 1.0f);
    }
    return path;
}
