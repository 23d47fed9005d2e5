/*
 * Draws the unchanging part of a component from a kept image, or calls the painter directly where
 * the image would not land on whole device pixels. draw asks landsOnWholePixels first, renders the
 * image again only if the scale, size or key has changed, and then copies it. The painter must
 * therefore paint the same for equal keys, or an outdated image stays.
 */
#include "ui/toolkit/QXVStillPart.h"

#include <cmath>

namespace
{
// A count and not a flag, so that scopes can nest: direct painting ends with the last one.
int paintingDirectly = 0;
} // namespace

QXVStillPart::ScopedPaintDirectlyForTesting::ScopedPaintDirectlyForTesting() noexcept
{
    ++paintingDirectly;
}

QXVStillPart::ScopedPaintDirectlyForTesting::~ScopedPaintDirectlyForTesting() noexcept
{
    --paintingDirectly;
}

bool QXVStillPart::landsOnWholePixels(juce::Graphics& g, const juce::Component& component)
{
    if (paintingDirectly > 0)
        return false;
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The image drawn at 1 / s is copied pixel for pixel only when (1 / s) * s is exactly 1.
    if (!(s >= 1.0f) || s != std::round(s) || (1.0f / s) * s != 1.0f)
        return false;
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
            return false;
    return true;
}

void QXVStillPart::draw(juce::Graphics& g, const juce::Component& component, juce::uint64 key,
                        const Painter& painter)
{
    if (!landsOnWholePixels(g, component))
    {
        ++directPaints;
        painter(g);
        return;
    }
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = component.getWidth(), h = component.getHeight();
    if (w <= 0 || h <= 0)
        return;
    if (!image.isValid() || s != imageScale || w != imageWidth || h != imageHeight || key != imageKey)
    {
        ++renders;
        imageScale = s;
        imageWidth = w;
        imageHeight = h;
        imageKey = key;
        image = juce::Image(juce::Image::ARGB, static_cast<int>(std::ceil(static_cast<float>(w) * s)),
                            static_cast<int>(std::ceil(static_cast<float>(h) * s)), true);
        juce::Graphics ig(image);
        ig.addTransform(juce::AffineTransform::scale(s));
        painter(ig);
    }
    const juce::Graphics::ScopedSaveState saved(g);
    // The image is drawn with the current opacity, so a value left by earlier painting would fade
    // it.
    g.setOpacity(1.0f);
    g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / s), false);
}
