#include "QXVRotaryKnobs.h"

#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVKnobContainer.h"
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
    juce::ColourGradient gradient(juce::Colour(stops.front().second), centre.x - radius, centre.y,
                                  juce::Colour(stops.back().second), centre.x + radius, centre.y, false);
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        gradient.addColour(stops[i].first, juce::Colour(stops[i].second));
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(circle(centre, radius * 2.0f));
    renderConicGradientImage(g, gradient,
                             {juce::roundToInt(centre.x - radius), juce::roundToInt(centre.y - radius),
                              juce::roundToInt(radius * 2.0f), juce::roundToInt(radius * 2.0f)},
                             rotation);
}

void strokePointer(juce::Graphics& g, juce::Point<float> centre, float angle, float outer, float inner,
                   float thickness)
{
    const float a = angle - juce::MathConstants<float>::halfPi;
    juce::Path pointer;
    pointer.startNewSubPath(centre.x + outer * std::cos(a), centre.y + outer * std::sin(a));
    pointer.lineTo(centre.x + inner * std::cos(a), centre.y + inner * std::sin(a));
    g.setColour(juce::Colour(0xffc9c9d2));
    g.strokePath(pointer, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::rounded));
}
} // namespace

QXVRotaryGearKnob::QXVRotaryGearKnob(QXVParameterKnob& knob) : QXVKnobLayerBase(knob)
{
    discShadow.setLayers({QXVShadowLayer{juce::Colour(0x73000000), 1, 4, 8, 0, false}});
    outlineShadow.setLayers({QXVShadowLayer{juce::Colour(0xd9000000), 2, 2, 6, 0, false}});
    outline = makeGearOutline(centre);
}

juce::Path QXVRotaryGearKnob::makeGearOutline(juce::Point<float> centre)
{
    QXVSvg svg(QXVBinaryData::Small_Knob_Gear_svg,
               static_cast<size_t>(QXVBinaryData::Small_Knob_Gear_svgSize));
    svg.parseIfPending();
    const auto* drawable = svg.getDrawable();
    if (drawable == nullptr)
        return {};
    auto path = drawable->getOutlineAsPath();
    const auto bounds = path.getBounds();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return {};
    path.applyTransform(juce::AffineTransform::translation(-bounds.getX(), -bounds.getY())
                            .scaled(32.0f / bounds.getWidth(), 32.0f / bounds.getHeight())
                            .translated(centre.x - 16.0f, centre.y - 16.0f));
    return path;
}

void QXVRotaryGearKnob::paint(juce::Graphics& g)
{
    proportion = QXVKnobLayerBase::proportion();
    angle = angleOf(proportion);
    diameter = 42.0f;
    const float cx = centre.x, cy = centre.y;

    const auto disc = circle(centre, diameter);
    discShadow.render(g, getLocalBounds(), disc);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a6475), cx, cy - 21.0f, juce::Colour(0xff444d59),
                                           cx, cy + 21.0f, false));
    g.fillPath(disc);

    drawDial(g, centre, 20.0f,
             {{0.0f, 0xff353d47},
              {0.2f, 0xff282c33},
              {0.4f, 0xff353d47},
              {0.6f, 0xff282c33},
              {0.8f, 0xff353d47},
              {0.9f, 0xff282c33},
              {1.0f, 0xff353d47}},
             1.0f - proportion);

    auto gear = outline;
    gear.applyTransform(juce::AffineTransform::rotation(angle, cx, cy));
    // The shadow keeps the orientation of its first render.
    outlineShadow.render(g, getLocalBounds(), gear);
    g.setColour(juce::Colour(0xff8d7aff));
    g.fillPath(gear, juce::AffineTransform::translation(0.5f, 0.5f));
    g.setColour(juce::Colour(0xffe4e4eb).withAlpha(static_cast<juce::uint8>(0xbf)));
    g.fillPath(gear, juce::AffineTransform::translation(-0.5f, -0.5f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff6c788c), cx - 16.0f, cy - 16.0f,
                                           juce::Colour(0xff0b0c0e), cx + 16.0f, cy + 16.0f, false));
    g.fillPath(gear);

    drawDial(g, centre, 13.0f,
             {{0.0f, 0xff434c5a},
              {0.2f, 0xff282c33},
              {0.4f, 0xff434c5a},
              {0.6f, 0xff282c33},
              {0.8f, 0xff434c5a},
              {0.9f, 0xff282c33},
              {1.0f, 0xff434c5a}},
             1.0f - proportion);

    strokePointer(g, centre, angle, 10.0f, 6.0f, 2.5f);
}
