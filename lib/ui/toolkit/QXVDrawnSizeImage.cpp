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

bool QXVDrawnSizeImage::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (!source.isValid())
        return false;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt(static_cast<float>(juce::roundToInt(area.getWidth())) * scale);
    const int pixelHeight = juce::roundToInt(static_cast<float>(juce::roundToInt(area.getHeight())) * scale);
    if (pixelWidth < 1 || pixelHeight < 1 || !(scale > 0.0f))
        return false;

    bool built = false;
    if (!drawn.isValid() || scale != drawnScale || drawn.getWidth() != pixelWidth || drawn.getHeight() != pixelHeight)
    {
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
        built = true;
    }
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
