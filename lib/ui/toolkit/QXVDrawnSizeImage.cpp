#include "ui/toolkit/QXVDrawnSizeImage.h"

#include "ui/toolkit/QXVDrawingHelpers.h"

#include <cmath>

void QXVDrawnSizeImage::setSource(const juce::Image& newSource)
{
    if (newSource == source)
        return;
    source = newSource;
    drawn = {};
    opaqueCopy = {};
    opaqueArea = {};
}

void QXVDrawnSizeImage::findOpaquePart()
{
    opaqueCopy = {};
    opaqueArea = largestOpaqueRectangle(drawn);
    if (static_cast<juce::int64>(opaqueArea.getWidth()) * opaqueArea.getHeight() < minimumOpaquePixels)
    {
        opaqueArea = {};
        return;
    }
    opaqueCopy = drawn.getFormat() == juce::Image::RGB && opaqueArea == drawn.getBounds()
                     ? drawn
                     : copyToRgb(drawn, opaqueArea);
    // A resampled copy that is opaque throughout is needed only as RGB.
    if (opaqueArea == drawn.getBounds() && drawn != source)
        drawn = opaqueCopy;
}

namespace
{
// The device pixel size of the area in the context; false when nothing can be drawn there.
bool pixelSizeOf(juce::Graphics& g, juce::Rectangle<float> area, float& scale, int& width, int& height)
{
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    width = juce::roundToInt(static_cast<float>(juce::roundToInt(area.getWidth())) * scale);
    height = juce::roundToInt(static_cast<float>(juce::roundToInt(area.getHeight())) * scale);
    return width >= 1 && height >= 1 && scale > 0.0f;
}
} // namespace

bool QXVDrawnSizeImage::prepare(juce::Graphics& g, juce::Rectangle<float> area)
{
    float scale = 0.0f;
    int pixelWidth = 0, pixelHeight = 0;
    if (!source.isValid() || !pixelSizeOf(g, area, scale, pixelWidth, pixelHeight))
        return false;
    if (drawn.isValid() && scale == drawnScale && drawn.getWidth() == pixelWidth && drawn.getHeight() == pixelHeight)
        return false;
    if (source.getWidth() == pixelWidth && source.getHeight() == pixelHeight)
    {
        drawn = source;
    }
    else
    {
        drawn = juce::Image(juce::Image::ARGB, pixelWidth, pixelHeight, true);
        juce::Graphics ig(drawn);
        ig.drawImageTransformed(source, juce::AffineTransform::scale(
                                            static_cast<float>(pixelWidth) / static_cast<float>(source.getWidth()),
                                            static_cast<float>(pixelHeight) / static_cast<float>(source.getHeight())));
    }
    findOpaquePart();
    drawnScale = scale;
    ++builds;
    return true;
}

bool QXVDrawnSizeImage::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    float scale = 0.0f;
    int pixelWidth = 0, pixelHeight = 0;
    if (!source.isValid() || !pixelSizeOf(g, area, scale, pixelWidth, pixelHeight))
        return false;
    const bool built = prepare(g, area);
    g.setOpacity(1.0f); // images take the context's opacity, which the last colour set
    // Placed on whole device pixels, so that the renderer copies it unscaled.
    const float x = std::round(area.getX() * scale) / scale;
    const float y = std::round(area.getY() * scale) / scale;
    const auto placed = juce::AffineTransform::scale(1.0f / scale).translated(x, y);
    if (opaqueArea.isEmpty())
    {
        g.drawImageTransformed(drawn, placed);
        return built;
    }
    // The opaque part is copied from RGB; only the pixels around it are blended.
    if (opaqueArea != drawn.getBounds())
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.addTransform(placed);
        g.excludeClipRegion(opaqueArea);
        g.drawImageAt(drawn, 0, 0);
    }
    g.drawImageTransformed(opaqueCopy,
                           juce::AffineTransform::translation(static_cast<float>(opaqueArea.getX()),
                                                              static_cast<float>(opaqueArea.getY()))
                               .followedBy(placed));
    return built;
}
