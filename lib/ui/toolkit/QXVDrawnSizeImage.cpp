/*
 * Keeps a source image resampled to the device pixels it will fill, so that repeated paints copy
 * pixels instead of filtering them. draw works out the pixel size, has prepareAt renew the copy
 * when size or scale no longer match, then paints the largest opaque rectangle from an RGB copy
 * and blends the pixels around it. setSource empties the copies, which forces the next prepareAt
 * to fill them. prepareAt asks QXVEmbeddedImages for a kept result first and runs resample only
 * when none is found.
 */
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include "ui/toolkit/QXVDrawingHelpers.h"

#include <cmath>

void QXVDrawnSizeImage::setSource(const juce::Image& newSource, bool unchanging)
{
    // Stored ahead of the equality test, so passing the same image again can still change the
    // flag.
    sourceUnchanging = unchanging;
    // juce::Image equality means the same shared pixel data, not equal contents: a separate image
    // with identical pixels still drops the copies.
    if (newSource == source)
        return;
    source = newSource;
    drawn = {};
    opaqueCopy = {};
    opaqueArea = {};
}

QXVEmbeddedImages::Resampled QXVDrawnSizeImage::resample(const juce::Image& source, int pixelWidth,
                                                         int pixelHeight)
{
    QXVEmbeddedImages::Resampled made;
    if (!source.isValid() || pixelWidth < 1 || pixelHeight < 1)
        return made;
    auto& drawn = made.drawn;
    if (source.getWidth() == pixelWidth && source.getHeight() == pixelHeight)
    {
        // Shares the source's pixel data; nothing is copied at an unchanged size.
        drawn = source;
    }
    else
    {
        drawn = juce::Image(juce::Image::ARGB, pixelWidth, pixelHeight, true);
        juce::Graphics ig(drawn);
        // Each axis has its own factor: a 200 x 100 source made into 100 x 100 pixels is scaled by
        // 0.5 and 1.0.
        ig.drawImageTransformed(
            source, juce::AffineTransform::scale(
                        static_cast<float>(pixelWidth) / static_cast<float>(source.getWidth()),
                        static_cast<float>(pixelHeight) / static_cast<float>(source.getHeight())));
    }
    // The largest opaque part, as an RGB copy.
    made.opaqueArea = largestOpaqueRectangle(drawn);
    // Widened before multiplying, so a large area cannot overflow int. A 64 x 64 rectangle reaches
    // 4096 and is kept; 100 x 40 gives 4000 and leaves everything to blending.
    if (static_cast<juce::int64>(made.opaqueArea.getWidth()) * made.opaqueArea.getHeight() <
        minimumOpaquePixels)
    {
        made.opaqueArea = {};
        return made;
    }
    made.opaqueCopy = drawn.getFormat() == juce::Image::RGB && made.opaqueArea == drawn.getBounds()
                          ? drawn
                          : copyToRgb(drawn, made.opaqueArea);
    // A resampled copy that is opaque throughout is needed only as RGB.
    if (made.opaqueArea == drawn.getBounds() && drawn != source)
        drawn = made.opaqueCopy;
    return made;
}

namespace
{
// The device pixel size of the area in the context; false when nothing can be drawn there.
bool pixelSizeOf(juce::Graphics& g, juce::Rectangle<float> area, float& scale, int& width, int& height)
{
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The area's size is rounded to whole units before scaling: a width of 100.4 at scale 1.5
    // gives 100, then 150 pixels, where rounding once would give 151.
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
    return prepareAt(scale, pixelWidth, pixelHeight);
}

bool QXVDrawnSizeImage::prepareAt(float scale, int pixelWidth, int pixelHeight)
{
    // The scale must match as well as the pixels: 100 units at scale 2 and 200 units at scale 1
    // both need 200 pixels, but getOpaqueBoundsIn and later draws depend on drawnScale.
    if (drawn.isValid() && scale == drawnScale && drawn.getWidth() == pixelWidth &&
        drawn.getHeight() == pixelHeight)
        return false;
    // An embedded picture's copy at this size may be kept from an editor
    // before, or made by the thread that decoded it.
    QXVEmbeddedImages::Resampled made;
    if (!QXVEmbeddedImages::findResampled(source, pixelWidth, pixelHeight, made))
    {
        made = resample(source, pixelWidth, pixelHeight);
        QXVEmbeddedImages::keepResampled(source, pixelWidth, pixelHeight, made, sourceUnchanging);
    }
    drawn = made.drawn;
    opaqueCopy = made.opaqueCopy;
    opaqueArea = made.opaqueArea;
    drawnScale = scale;
    ++builds;
    return true;
}

juce::Rectangle<int> QXVDrawnSizeImage::getOpaqueBoundsIn(juce::Rectangle<float> area) const
{
    if (opaqueArea.isEmpty() || !(drawnScale > 0.0f))
        return {};
    const float s = drawnScale;
    const float x = std::round(area.getX() * s) / s, y = std::round(area.getY() * s) / s;
    // Edges round inwards, so a partly covered unit is not reported. At scale 2 with x = 10,
    // opaque pixels 3 to 21 span units 11.5 to 20.5 and give 12 to 20. The small tolerance keeps
    // float error from losing a whole unit.
    const int left = static_cast<int>(std::ceil(x + static_cast<float>(opaqueArea.getX()) / s - 1.0e-4f));
    const int top = static_cast<int>(std::ceil(y + static_cast<float>(opaqueArea.getY()) / s - 1.0e-4f));
    const int right =
        static_cast<int>(std::floor(x + static_cast<float>(opaqueArea.getRight()) / s + 1.0e-4f));
    const int bottom =
        static_cast<int>(std::floor(y + static_cast<float>(opaqueArea.getBottom()) / s + 1.0e-4f));
    return right > left && bottom > top ? juce::Rectangle<int>(left, top, right - left, bottom - top)
                                        : juce::Rectangle<int>();
}

bool QXVDrawnSizeImage::draw(juce::Graphics& g, juce::Rectangle<float> area, const juce::Component* painting)
{
    float scale = 0.0f;
    int pixelWidth = 0, pixelHeight = 0;
    if (!source.isValid() || !pixelSizeOf(g, area, scale, pixelWidth, pixelHeight))
        return false;
    const bool built = prepareAt(scale, pixelWidth, pixelHeight);
    g.setOpacity(1.0f); // images take the context's opacity, which the last colour set
    // Placed on whole device pixels, so that the renderer copies it unscaled.
    const float x = std::round(area.getX() * scale) / scale;
    const float y = std::round(area.getY() * scale) / scale;
    const auto placed = juce::AffineTransform::scale(1.0f / scale).translated(x, y);
    const int wholeScale = juce::roundToInt(scale);
    // Only at a whole scale do the clip's whole units map to whole image pixels; at 1.5, one unit
    // would be one and a half pixels.
    if (wholeScale < 1 || std::abs(scale - static_cast<float>(wholeScale)) > 1.0e-4f)
    {
        drawUnclipped(g, placed);
        return built;
    }
    // The image's pixels that the clip can show, in parts.
    const auto toImage = [&](juce::Rectangle<int> r)
    {
        // Takes context units to image pixels: at scale 2 with x = 10, a rectangle starting at 15
        // and 20 wide starts at pixel 10 and is 40 wide.
        return juce::Rectangle<int>(juce::roundToInt((static_cast<float>(r.getX()) - x) * scale),
                                    juce::roundToInt((static_cast<float>(r.getY()) - y) * scale),
                                    r.getWidth() * wholeScale, r.getHeight() * wholeScale);
    };
    const auto clip = g.getClipBounds();
    juce::RectangleList<int> parts(drawn.getBounds().getIntersection(toImage(clip)));
    if (painting != nullptr)
        for (const auto& hole : leftOutOfClip(g, opaqueDescendantCover(*painting, clip)))
            parts.subtract(toImage(hole));
    if (opaqueArea.isEmpty())
    {
        drawImageParts(g, drawn, parts, placed);
        return built;
    }
    // The opaque part is copied from RGB; only the pixels around it are blended.
    auto opaqueParts = parts;
    // Both lists start from the same visible parts and are split at opaqueArea, so no pixel is
    // drawn from both images.
    opaqueParts.clipTo(opaqueArea);
    parts.subtract(opaqueArea);
    drawImageParts(g, drawn, parts, placed);
    // The RGB copy starts at its own 0, 0, so the parts move back by the opaque area's corner, and
    // the translation below puts them in place again.
    opaqueParts.offsetAll(-opaqueArea.getX(), -opaqueArea.getY());
    drawImageParts(g, opaqueCopy, opaqueParts,
                   juce::AffineTransform::translation(static_cast<float>(opaqueArea.getX()),
                                                      static_cast<float>(opaqueArea.getY()))
                       .followedBy(placed));
    return built;
}

void QXVDrawnSizeImage::drawUnclipped(juce::Graphics& g, const juce::AffineTransform& placed) const
{
    if (opaqueArea.isEmpty())
    {
        g.drawImageTransformed(drawn, placed);
        return;
    }
    if (opaqueArea != drawn.getBounds())
    {
        // The transform comes before the exclusion because opaqueArea is in image pixels. The
        // saved state undoes both before the RGB part is drawn, which would otherwise be clipped
        // away.
        const juce::Graphics::ScopedSaveState saved(g);
        g.addTransform(placed);
        g.excludeClipRegion(opaqueArea);
        g.drawImageAt(drawn, 0, 0);
    }
    g.drawImageTransformed(opaqueCopy,
                           juce::AffineTransform::translation(static_cast<float>(opaqueArea.getX()),
                                                              static_cast<float>(opaqueArea.getY()))
                               .followedBy(placed));
}
