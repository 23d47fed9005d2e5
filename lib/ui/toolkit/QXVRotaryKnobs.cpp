/*
 * Paints four rotary knob faces in layers: the parts that do not turn go through a cached drawing,
 * and the parts that follow the value are drawn over them at each paint. Each paint() reads the
 * proportion once and derives the pointer's angle and the rotation of the sweep gradient from it,
 * so they move together. The two macro knobs share one paint() and differ in the sizes, colours
 * and shadows their constructors supply. Centre and diameter are fixed layout numbers that the
 * gradients, clips and pointers build on.
 */
#include "QXVRotaryKnobs.h"

#include "constants/QXVPalette.h"
#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVSignatureHash.h"
#include "ui/toolkit/QXVSvg.h"

#include <QXVBinaryData.h>

namespace
{
juce::Path circle(juce::Point<float> centre, float diameter)
{
    juce::Path path;
    path.addEllipse(centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
    return path;
}

// A sweep gradient of alternating stops, clipped to a circle about the centre.
void drawDial(juce::Graphics& g, juce::Point<float> centre, float radius,
              const std::vector<std::pair<float, juce::uint32>>& stops, float rotation)
{
    // The first and last stops become the gradient's two ends, so stops must not be empty and the
    // loop adds just those between them. Callers give both ends the same colour, which hides the
    // seam where the sweep closes.
    juce::ColourGradient gradient(juce::Colour(stops.front().second), centre.x - radius, centre.y,
                                  juce::Colour(stops.back().second), centre.x + radius, centre.y, false);
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        gradient.addColour(stops[i].first, juce::Colour(stops[i].second));
    const juce::Graphics::ScopedSaveState saved(g);
    // The sweep is rendered into a square; the clip cuts it to the dial and is undone on return.
    g.reduceClipRegion(circle(centre, radius * 2.0f));
    renderConicGradientImage(g, gradient,
                             {juce::roundToInt(centre.x - radius), juce::roundToInt(centre.y - radius),
                              juce::roundToInt(radius * 2.0f), juce::roundToInt(radius * 2.0f)},
                             rotation);
}

// What a face's still part depends on beside its size and the scale.
juce::uint64 stillKey(const QXVKnobLayerBase& face, juce::Point<float> centre, float diameter)
{
    // The owner's width is in the key because the macro and steel faces derive their shadow inset
    // from it. If a still part comes to read another value that can change, add it here, or the
    // cached drawing will not follow it. The proportion stays out, so turning the knob does not
    // redraw the still part.
    QXVSignatureHash h;
    h.add(face.owner.getWidth());
    h.add(centre.x);
    h.add(centre.y);
    h.add(diameter);
    return h.value;
}

void strokePointer(juce::Graphics& g, juce::Point<float> centre, float angle, float outer, float inner,
                   float thickness)
{
    // Angle 0 points straight up, while cos and sin start at the right with y growing downwards,
    // hence the quarter turn back. At angle 0 with outer 10 and inner 6, the line runs from 10 to
    // 6 pixels above the centre.
    const float a = angle - juce::MathConstants<float>::halfPi;
    juce::Path pointer;
    pointer.startNewSubPath(centre.x + outer * std::cos(a), centre.y + outer * std::sin(a));
    pointer.lineTo(centre.x + inner * std::cos(a), centre.y + inner * std::sin(a));
    g.setColour(QXVPalette::grey3);
    g.strokePath(pointer, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::rounded));
}
} // namespace

QXVRotaryGearKnob::QXVRotaryGearKnob(QXVParameterKnob& knob) : QXVKnobLayerBase(knob)
{
    discShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::gearDiscShadow), 1, 4, 8, 0, false}});
    outlineShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::gearOutlineShadow), 2, 2, 6, 0, false}});
    // The outline is built once, upright and about the current centre. Moving centre later would
    // need it built again.
    outline = makeGearOutline(centre);
}

juce::Path QXVRotaryGearKnob::makeGearOutline(juce::Point<float> centre)
{
    QXVSvg svg(QXVBinaryData::Small_Knob_Gear_svg,
               static_cast<size_t>(QXVBinaryData::Small_Knob_Gear_svgSize));
    svg.parseIfPending();
    const auto* drawable = svg.getDrawable();
    // An SVG without a drawable gives an empty path, so the knob is painted without its gear.
    if (drawable == nullptr)
        return {};
    auto path = drawable->getOutlineAsPath();
    const auto bounds = path.getBounds();
    // An outline without width or height would make the scaling below divide by zero.
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return {};
    // Moves the outline to the origin, scales it to 32 by 32 and puts its middle on centre. With
    // bounds of 64 by 64 at (8, 8), the middle (40, 40) goes to (32, 32), then to (16, 16), then
    // to centre. The axes are scaled separately, so an outline that is not square is stretched.
    path.applyTransform(juce::AffineTransform::translation(-bounds.getX(), -bounds.getY())
                            .scaled(32.0f / bounds.getWidth(), 32.0f / bounds.getHeight())
                            .translated(centre.x - 16.0f, centre.y - 16.0f));
    return path;
}

void QXVRotaryGearKnob::paint(juce::Graphics& g)
{
    // The field of the same name hides the base method, so the call has to be qualified.
    proportion = QXVKnobLayerBase::proportion();
    angle = angleOf(proportion);
    diameter = 42.0f;
    const float cx = centre.x, cy = centre.y;

    // The disc and its shadow look the same at any angle, so they are the cached part. The dials,
    // gear and pointer below turn and must stay outside.
    still.draw(g, *this, stillKey(*this, centre, diameter),
               [&](juce::Graphics& pg)
               {
                   const auto disc = circle(centre, diameter);
                   discShadow.render(pg, getLocalBounds(), disc);
                   pg.setGradientFill(juce::ColourGradient(
                       juce::Colour(QXVPalette::rotaryKnob::gearDiscTop), cx, cy - 21.0f,
                       juce::Colour(QXVPalette::rotaryKnob::gearDiscBottom), cx, cy + 21.0f, false));
                   pg.fillPath(disc);
               });

    // The radius of 20 leaves one pixel of the 42-pixel disc showing as a rim. The rotation falls
    // from 1 to 0 as the value rises from 0 to 1.
    drawDial(g, centre, 20.0f,
             {{0.0f, QXVPalette::rotaryKnob::gearRimLight},
              {0.2f, QXVPalette::rotaryKnob::gearRimDark},
              {0.4f, QXVPalette::rotaryKnob::gearRimLight},
              {0.6f, QXVPalette::rotaryKnob::gearRimDark},
              {0.8f, QXVPalette::rotaryKnob::gearRimLight},
              {0.9f, QXVPalette::rotaryKnob::gearRimDark},
              {1.0f, QXVPalette::rotaryKnob::gearRimLight}},
             1.0f - proportion);

    // A copy is turned, since turning the stored outline would add each paint's angle to the last.
    auto gear = outline;
    gear.applyTransform(juce::AffineTransform::rotation(angle, cx, cy));
    // The shadow keeps the orientation of its first render.
    outlineShadow.render(g, getLocalBounds(), gear);
    // Two fills, shifted half a pixel down-right and up-left, come first. The gear filled over
    // them leaves just thin edges in view, so the order matters.
    g.setColour(QXVPalette::violet2);
    g.fillPath(gear, juce::AffineTransform::translation(0.5f, 0.5f));
    g.setColour(QXVPalette::grey2.withAlpha(static_cast<juce::uint8>(0xbf)));
    g.fillPath(gear, juce::AffineTransform::translation(-0.5f, -0.5f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(QXVPalette::rotaryKnob::gearHubLight), cx - 16.0f,
                                           cy - 16.0f, juce::Colour(QXVPalette::rotaryKnob::gearHubDark),
                                           cx + 16.0f, cy + 16.0f, false));
    g.fillPath(gear);

    // The inner dial covers the middle of the gear out to 13 pixels and turns with the outer one.
    drawDial(g, centre, 13.0f,
             {{0.0f, QXVPalette::rotaryKnob::gearHubRimLight},
              {0.2f, QXVPalette::rotaryKnob::gearHubRimDark},
              {0.4f, QXVPalette::rotaryKnob::gearHubRimLight},
              {0.6f, QXVPalette::rotaryKnob::gearHubRimDark},
              {0.8f, QXVPalette::rotaryKnob::gearHubRimLight},
              {0.9f, QXVPalette::rotaryKnob::gearHubRimDark},
              {1.0f, QXVPalette::rotaryKnob::gearHubRimLight}},
             1.0f - proportion);

    // Drawn last, as the pointer lies from 6 to 10 pixels out, within the inner dial that would
    // otherwise cover it.
    strokePointer(g, centre, angle, 10.0f, 6.0f, 2.5f);
}

//==============================================================================
QXVRotaryMacroKnob::QXVRotaryMacroKnob(QXVParameterKnob& knob, const Look& l)
    : QXVKnobLayerBase(knob), look(l)
{
}

// Supplies measurements and shadows only; the drawing is QXVRotaryMacroKnob::paint().
QXVRotaryMacroSmallKnob::QXVRotaryMacroSmallKnob(QXVParameterKnob& knob)
    : QXVRotaryMacroKnob(knob, {QXVPalette::rotaryKnob::macroSmallFaceTop, 54.0f, 44.0f, 42.0f, 46.0f, 17.0f,
                                13.5f, 3.0f, false})
{
    // The shared paint() works from these two: the face spans 22 to 82 across and 23 to 83 down.
    centre = {52.0f, 53.0f};
    diameter = 60.0f;
    faceShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::macroFaceShadow), 1, 3, 5, 0, false}});
    faceCastShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::macroFaceCastShadow), 12, 2, 9, 0, false}});
    capShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::macroCapShadow), 2, 2, 6, 0, false}});
}

QXVRotaryMacroLargeKnob::QXVRotaryMacroLargeKnob(QXVParameterKnob& knob)
    : QXVRotaryMacroKnob(knob, {QXVPalette::rotaryKnob::macroLargeFaceTop, 83.0f, 67.0f, 62.0f, 66.0f, 27.0f,
                                21.5f, 4.0f, true})
{
    // The face spans 33 to 125 across and 32 to 124 down.
    centre = {79.0f, 78.0f};
    diameter = 92.0f;
    faceShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::macroFaceShadow), 1, 3, 5, 0, false}});
    faceCastShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::macroFaceCastShadow), 12, 4, 12, 0, false}});
    capShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::macroCapShadow), 2, 2, 6, 0, false}});
}

void QXVRotaryMacroKnob::paint(juce::Graphics& g)
{
    // Qualified because the field hides the base method's name.
    proportion = QXVKnobLayerBase::proportion();
    angle = angleOf(proportion);
    const float cx = centre.x, cy = centre.y, d = diameter;

    still.draw(g, *this, stillKey(*this, centre, diameter),
               [&](juce::Graphics& pg)
               {
                   // The shadows are cast from a circle slightly smaller than the face, so its
                   // edge covers theirs. With an owner 200 wide, t is 1 and a 60-pixel face casts
                   // from a 58-pixel circle. The lower bound keeps a very wide owner from giving a
                   // negative size.
                   const float t = static_cast<float>(owner.getWidth()) * 0.005f;
                   const float inset = juce::jmax(d - 2.0f * t, 0.0f);
                   juce::Path shadowCircle;
                   shadowCircle.addEllipse(cx - d / 2.0f + t, cy - d / 2.0f + t, inset, inset);
                   // Both shadows must come before the face, which is filled over them; the well
                   // and the cap then follow from the outside in.
                   faceShadow.render(pg, getLocalBounds(), shadowCircle);
                   faceCastShadow.render(pg, getLocalBounds(), shadowCircle);

                   pg.setGradientFill(juce::ColourGradient(
                       juce::Colour(look.faceTop), cx, cy - d / 2.0f,
                       juce::Colour(QXVPalette::rotaryKnob::macroFaceBottom), cx, cy + d / 2.0f, false));
                   pg.fillPath(circle(centre, d));

                   const float w = look.wellDiameter;
                   pg.setGradientFill(juce::ColourGradient(
                       juce::Colour(QXVPalette::rotaryKnob::macroWellTop), cx, cy - w / 2.0f,
                       juce::Colour(QXVPalette::rotaryKnob::macroWellBottom), cx, cy + w / 2.0f, false));
                   pg.fillPath(circle(centre, w));

                   const float c = look.capDiameter;
                   const auto cap = circle(centre, c);
                   capShadow.render(pg, getLocalBounds(), cap);
                   const juce::ColourGradient capGradient(juce::Colour(QXVPalette::rotaryKnob::macroCapLight),
                                                          cx - c / 4.0f, cy,
                                                          juce::Colour(QXVPalette::rotaryKnob::macroCapDark),
                                                          cx + c / 4.0f, cy + c / 2.0f, false);
                   // The two rims need opposite orders. Crescents lie on top of the cap, so the
                   // cap is filled first; the shifted discs show just where they stick out from
                   // under it, so there the cap is filled last.
                   if (look.crescentRim)
                   {
                       pg.setGradientFill(capGradient);
                       pg.fillPath(cap);
                       pg.setColour(juce::Colour(QXVPalette::rotaryKnob::capLowerEdge));
                       // A one-pixel crescent along the cap's edge; the second one below sits half
                       // a turn away, at 5/4 pi against 1/4 pi.
                       pg.fillPath(makeCrescentPath(cx, cy, c / 2.0f - 1.0f, c / 2.0f,
                                                    juce::MathConstants<float>::pi / 4.0f));
                       pg.setColour(juce::Colour(QXVPalette::rotaryKnob::capUpperEdge));
                       pg.fillPath(makeCrescentPath(cx, cy, c / 2.0f - 1.0f, c / 2.0f,
                                                    5.0f * juce::MathConstants<float>::pi / 4.0f));
                   }
                   else
                   {
                       // Half a pixel of each shifted disc stays visible, one at the lower right
                       // and one at the upper left.
                       pg.setColour(juce::Colour(QXVPalette::rotaryKnob::capLowerEdge));
                       pg.fillPath(cap, juce::AffineTransform::translation(0.5f, 0.5f));
                       pg.setColour(juce::Colour(QXVPalette::rotaryKnob::capUpperEdge));
                       pg.fillPath(cap, juce::AffineTransform::translation(-0.5f, -0.5f));
                       pg.setGradientFill(capGradient);
                       pg.fillPath(cap);
                   }
               });

    // The dial: sweep stops over the dial, the image a little larger than it.
    const float r = look.dialDiameter / 2.0f, half = look.sweepSize / 2.0f;
    // Both ends are grey9, so the sweep closes without a seam, and the stops in between make the
    // pattern repeat every half turn.
    juce::ColourGradient dial(QXVPalette::grey9, cx - r, cy, QXVPalette::grey9, cx + r, cy, false);
    dial.addColour(0.25, QXVPalette::grey7);
    dial.addColour(0.5, QXVPalette::grey9);
    dial.addColour(0.75, QXVPalette::grey7);
    {
        // The clip to the dial lasts for this block and does not affect the pointer.
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(circle(centre, look.dialDiameter));
        // The image position is rounded to whole pixels; being larger than the dial, the image
        // still fills the clip. The rotation runs from 0.9 at proportion 0 through 0.45 at one
        // half to 0 at 1.
        renderConicGradientImage(g, dial,
                                 {juce::roundToInt(cx - half), juce::roundToInt(cy - half),
                                  juce::roundToInt(look.sweepSize), juce::roundToInt(look.sweepSize)},
                                 (1.0f - proportion) * 0.9f);
    }
    strokePointer(g, centre, angle, look.pointerOuter, look.pointerInner, look.pointerThickness);
}

//==============================================================================
QXVRotarySteelMiniKnob::QXVRotarySteelMiniKnob(QXVParameterKnob& knob, juce::uint32 dark, juce::uint32 light)
    : QXVKnobLayerBase(knob), capDark(dark), capLight(light)
{
    outerShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::steelOuterShadow), 3, 5, 5, 0, false}});
    wideShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::steelWideShadow), 4, 6, 9, 0, false}});
    capShadow.setLayers(
        {QXVShadowLayer{juce::Colour(QXVPalette::rotaryKnob::steelCapShadow), 2, 2, 6, 0, false}});
}

void QXVRotarySteelMiniKnob::paint(juce::Graphics& g)
{
    // Keeps the proportion and its angle in fields; the cap's rotation and the pointer below come
    // from them.
    value = proportion();
    valueAngle = angleOf(value);
    const float d = diameter, cx = centre.x, cy = centre.y;
    // Insets the shadow circle as on the macro knobs: 0.5% of the owner's width on each side.
    const float e = static_cast<float>(owner.getWidth()) * 0.005f;
    // One circle of 20 pixels serves both the still part, which casts its shadow, and the clip of
    // the turning pattern, so the two cannot drift apart.
    const auto cap = circle(centre, 20.0f);
    // Beneath the turning cap: the shadows, the rim, the face and the cap's shadow.
    still.draw(g, *this, stillKey(*this, centre, diameter),
               [&](juce::Graphics& pg)
               {
                   juce::Path inset;
                   inset.addEllipse(cx - d / 2.0f + e, cy - d / 2.0f + e, juce::jmax(d - 2.0f * e, 0.0f),
                                    juce::jmax(d - 2.0f * e, 0.0f));
                   outerShadow.render(pg, getLocalBounds(), inset);
                   wideShadow.render(pg, getLocalBounds(), inset);

                   // Rim, then face: the 28-pixel face leaves a ring of the rim visible around it
                   // when diameter is larger than that.
                   pg.setGradientFill(juce::ColourGradient(
                       juce::Colour(QXVPalette::rotaryKnob::steelRimTop), cx, cy - d / 2.0f,
                       juce::Colour(QXVPalette::rotaryKnob::steelRimBottom), cx, cy + d / 2.0f, false));
                   pg.fillPath(circle(centre, d));
                   pg.setGradientFill(juce::ColourGradient(
                       juce::Colour(QXVPalette::rotaryKnob::steelFaceTop), cx, cy - 14.0f,
                       juce::Colour(QXVPalette::rotaryKnob::steelFaceBottom), cx, cy + 14.0f, false));
                   pg.fillPath(circle(centre, 28.0f));
                   // The cap's shadow can be cached although the cap turns, because a circle casts
                   // the same shadow at any angle.
                   capShadow.render(pg, getLocalBounds(), cap);
               });
    {
        const juce::Graphics::ScopedSaveState saved(g);
        // The brushed pattern is a sweep rendered into a 24-pixel square and cut to the 20-pixel
        // cap. The 2 pixels to spare on each side absorb the rounding of its position.
        g.reduceClipRegion(cap);
        juce::ColourGradient pattern(juce::Colour(capDark), cx - 10.0f, cy, juce::Colour(capDark), cx + 10.0f,
                                     cy, false);
        pattern.addColour(0.25, juce::Colour(capLight));
        pattern.addColour(0.5, juce::Colour(capDark));
        pattern.addColour(0.75, juce::Colour(capLight));
        // At value 0 this is 0.9, at 0.5 it is 0.45 and at 1 it is 0.
        capRotation = (1.0f - value) * 0.9f;
        renderConicGradientImage(
            g, pattern, {juce::roundToInt(cx - 12.0f), juce::roundToInt(cy - 12.0f), 24, 24}, capRotation);
    }
    // The cap's edges over it.
    edges.draw(g, *this, stillKey(*this, centre, diameter),
               [&](juce::Graphics& pg)
               {
                   // These edges do not turn, but they must lie over the pattern that does, so
                   // they have a cached drawing of their own instead of being part of the still
                   // one beneath. The lower crescent is one pixel thick, the upper half a pixel.
                   pg.setColour(juce::Colour(QXVPalette::rotaryKnob::capLowerEdge));
                   pg.fillPath(makeCrescentPath(cx, cy, 9.0f, 10.0f, juce::MathConstants<float>::pi / 4.0f));
                   pg.setColour(juce::Colour(QXVPalette::rotaryKnob::capUpperEdge));
                   pg.fillPath(
                       makeCrescentPath(cx, cy, 9.5f, 10.0f, 5.0f * juce::MathConstants<float>::pi / 4.0f));
               });

    // Same quarter-turn correction as in strokePointer: at angle 0 the line runs from 9 to 5.5
    // pixels above the centre. Both ends lie inside the cap's radius of 10, so the pointer has to
    // be drawn after the cap.
    const float a = valueAngle - juce::MathConstants<float>::halfPi;
    juce::Path pointer;
    pointer.startNewSubPath(cx + 9.0f * std::cos(a), cy + 9.0f * std::sin(a));
    pointer.lineTo(cx + 5.5f * std::cos(a), cy + 5.5f * std::sin(a));
    g.setColour(QXVPalette::grey3);
    g.strokePath(pointer,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}
