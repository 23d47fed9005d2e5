/*
 * Draws a small preview box holding either the arrow icon, for cursor mode 0, or the shape that
 * the current mode stamps. resized() builds the rounded outline that paint() then uses for the
 * clip, the background and the border. Each paint resets the points, sets their outer heights from
 * edgeHeights(), runs the inherited stamp() once and strokes the resulting path, so a stamp does
 * not pile up on the one from the paint before.
 */
#include "ui/modulation/QXVClickableWavetableSingleStepDisplay.h"

#include "constants/QXVPalette.h"
#include "ui/modulation/QXVCurveEditorIcons.h"
#include "ui/modulation/QXVDisplayFillGradient.h"
#include "ui/toolkit/QXVLooks.h"

#include <algorithm>

QXVClickableWavetableSingleStepDisplay_Synth::QXVClickableWavetableSingleStepDisplay_Synth(
    QXVProcessorInterface* processorInterface, QXVClickableWavetable* displayCurve)
    : QXVClickableWavetableComponent(processorInterface, displayCurve, -1, true)
{
    outline.setUsingNonZeroWinding(true);
    const auto arrow = QXVCurveEditorIcons::arrow();
    icon.setData(arrow.data, arrow.size);
    icon.recolourMode = QXVSvg::fillAndStroke;
    icon.setColour(QXVPalette::violet2);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    getShadow().setDrawingEnabled(true, false);
    setCallVBlankCallback(false);
}

QXVClickableWavetableSingleStepDisplay_Synth::~QXVClickableWavetableSingleStepDisplay_Synth() = default;

// Heights run from 0 at the top to 1 at the bottom, and the listed pairs match the first and last
// points of those stamps at full height. Mode 2 climbs from the bottom to the level, hence {1, 0};
// mode 3 falls the other way, hence {0, 1}.
std::pair<float, float> QXVClickableWavetableSingleStepDisplay_Synth::edgeHeights(int mode) noexcept
{
    switch (mode)
    {
    case 2:
    case 5:
    case 7:
    case 10:
    case 17:
        return {1.0f, 0.0f};
    case 3:
    case 4:
    case 6:
    case 11:
    case 16:
        return {0.0f, 1.0f};
    default:
        return {1.0f, 1.0f};
    }
}

void QXVClickableWavetableSingleStepDisplay_Synth::resized()
{
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, std::max(static_cast<float>(getWidth()) - 1.0f, 0.0f),
                                std::max(static_cast<float>(getHeight()) - 1.0f, 0.0f), 10.0f);
    getShadow().setShadowPath(outline);
    style->layout();
    getShadow().setShadowPath(outline); // the style's layout set the box's own shape
}

void QXVClickableWavetableSingleStepDisplay_Synth::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Graphics::ScopedSaveState box(g);
    g.reduceClipRegion(outline);
    g.setColour(QXVPalette::grey9);
    g.fillPath(outline);
    resetToDefaultCurve();
    if (cursorMode == 0)
    {
        icon.drawWithin(g, {24.0f, 24.0f, std::max(w - 48.0f, 0.0f), std::max(h - 48.0f, 0.0f)});
    }
    else if (w > 0.0f && h > 0.0f)
    {
        const auto [first, last] = edgeHeights(cursorMode);
        points.getReference(0).endY = first;
        points.getReference(points.size() - 1).endY = last;
        shiftHeld = false;
        // The y of 0 is clamped to the top of the drawing area when the cell is looked up, so the
        // shape takes the full height.
        stamp(cursorMode, {w * 0.5f, 0.0f});
        _sanitisePoints();
        auto path = createCurvePath(*this, points, false);
        // The margin is a tenth of the longer side and is used on both axes. A 200 by 100 box
        // gives m = 20, sx = 0.8 and sy = 0.6, and the shifts of 20 and 20 centre the shrunk
        // curve.
        const float m = std::max(0.1f * w, 0.1f * h);
        const float sx = (w - 2.0f * m) / w, sy = (h - 2.0f * m) / h;
        path.applyTransform(
            juce::AffineTransform::scale(sx, sy).translated((1.0f - sx) * w / 2.0f, (1.0f - sy) * h / 2.0f));
        juce::Graphics::ScopedSaveState clip(g);
        const auto clipArea = juce::Rectangle<float>(m - 0.5f, m - 0.5f, std::max(w - 2.0f * m + 1.0f, 0.0f),
                                                     std::max(h - 2.0f * m + 1.0f, 0.0f));
        g.reduceClipRegion(clipArea.getSmallestIntegerContainer());
        // The fill extends a copy down to the box's bottom corners, so the later stroke follows
        // the curve alone.
        auto area = path;
        if (!path.isEmpty())
        {
            juce::PathFlatteningIterator firstStep(path);
            const float startY = firstStep.next() ? firstStep.y1 : 0.0f;
            area.lineTo(w, path.getCurrentPosition().y);
            area.lineTo(w, h);
            area.lineTo(0.0f, h);
            area.lineTo(0.0f, startY);
            area.closeSubPath();
        }
        const auto bounds = g.getClipBounds();
        g.setGradientFill(makeDisplayFillGradient({0, bounds.getY()}, {0, bounds.getBottom()}));
        g.fillPath(area);
        g.setColour(QXVPalette::violet2);
        g.strokePath(path, juce::PathStrokeType(1.0f));
    }
    g.setColour(QXVPalette::grey8);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}
