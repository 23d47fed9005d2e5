/*
 * Renders the drop and inner shadows of an outline into an ARGB image and draws that image until
 * the style or layers change. Changing either only marks the cache invalid; the next prepare,
 * called directly or by render, does the work. It first looks for an equal render in a list shared
 * by the process, under a mutex, and otherwise blurs and tints one mask per layer and files the
 * result there. Each render also notes a rectangle inside the outline that drawing can leave out.
 */
#include "QXVShadowRenderer.h"

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVStackBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
// Shadows rendered in the process, shared by every renderer that asks for
// the same one (an editor opened again finds its shadows here). A render is
// a function of the layers, the margin, the area's size and the outline
// alone; a kept image is never drawn into again.
struct KeptShadow
{
    juce::Array<QXVShadowLayer> layers;
    int marginX = 0, marginY = 0;
    juce::Path outline;
    juce::Image image;
    juce::Rectangle<int> interior;
};

struct KeptShadows
{
    // Guards both the list and its byte total, which have to change together.
    std::mutex lock;
    std::vector<KeptShadow> shadows; // the last requested at the back
    size_t bytes = 0;
};

KeptShadows& keptShadows()
{
    static KeptShadows kept;
    return kept;
}

size_t bytesOf(const juce::Image& image)
{
    // Counts four bytes a pixel, so a 100 x 50 image adds 20000. Adding and evicting both use this
    // figure, which keeps the total consistent.
    return static_cast<size_t>(image.getWidth()) * static_cast<size_t>(image.getHeight()) * 4u;
}
struct LayerRow
{
    // layersOfStyle skips a row with this value, which is how a look with a single layer is
    // written.
    juce::uint32 argb; // 0: no layer
    int x, y, blur;
    bool inner;
};

struct StyleRow
{
    QXVShadowLook::Look look;
    // Drawn in this order, so the second layer lies over the first.
    LayerRow first, second;
};

constexpr LayerRow none{0, 0, 0, 0, false};
constexpr LayerRow drop(juce::uint32 argb, int x, int y, int blur)
{
    return {argb, x, y, blur, false};
}
constexpr LayerRow inner(juce::uint32 argb, int x, int y, int blur)
{
    return {argb, x, y, blur, true};
}

// clang-format off
constexpr std::array<StyleRow, QXVShadowRenderer::numStyles> styles{{
    {QXVShadowLook::NeumorphicRaised, drop(QXVPalette::shadow::greyDrop25, 3, 3, 6), drop(QXVPalette::shadow::whiteHighlight, -3, -3, 4)},
    {QXVShadowLook::NeumorphicRaisedSmall, drop(QXVPalette::shadow::greyDrop25, 2, 2, 4), drop(QXVPalette::shadow::whiteHighlight, -2, -2, 4)},
    {QXVShadowLook::InsetGrey, inner(QXVPalette::shadow::greyInner32, 0, 1, 4), none},
    {QXVShadowLook::ElevationGrey1, drop(QXVPalette::shadow::greyDrop16, 0, 1, 2), drop(QXVPalette::shadow::navyEdge8, 0, 0, 1)},
    {QXVShadowLook::ElevationGrey2, drop(QXVPalette::shadow::greyDrop16, 0, 2, 4), drop(QXVPalette::shadow::navyEdge4, 0, 0, 1)},
    {QXVShadowLook::ElevationGrey4, drop(QXVPalette::shadow::greyDrop16, 0, 4, 8), drop(QXVPalette::shadow::navyEdge4, 0, 0, 2)},
    {QXVShadowLook::ElevationGrey8, drop(QXVPalette::shadow::greyDrop16, 0, 8, 16), drop(QXVPalette::shadow::navyEdge4, 0, 2, 4)},
    {QXVShadowLook::ElevationGrey16, drop(QXVPalette::shadow::greyDrop16, 0, 16, 24), drop(QXVPalette::shadow::navyEdge4, 0, 2, 8)},
    {QXVShadowLook::ElevationGrey20, drop(QXVPalette::shadow::greyDrop16, 0, 20, 32), drop(QXVPalette::shadow::navyEdge4, 0, 2, 8)},
    {QXVShadowLook::SteelRaised, drop(QXVPalette::shadow::slateHighlight75, -2, -2, 10), drop(QXVPalette::shadow::blackDrop27, 3, 3, 10)},
    {QXVShadowLook::SteelRaisedLarge, drop(QXVPalette::shadow::slateHighlight80, -4, -4, 11), drop(QXVPalette::shadow::blackDrop25, 4, 5, 11)},
    {QXVShadowLook::SteelFloating, drop(QXVPalette::shadow::blackDrop46, 5, 8, 20), drop(QXVPalette::shadow::whiteGlow4, -8, -6, 24)},
    {QXVShadowLook::SlateRaised, drop(QXVPalette::shadow::steelHighlight100, -2, -2, 10), drop(QXVPalette::shadow::blackDrop30, 3, 3, 10)},
    {QXVShadowLook::SlateRaisedLarge, drop(QXVPalette::shadow::steelHighlight80, -5, -5, 11), drop(QXVPalette::shadow::blackDrop26, 5, 6, 11)},
    {QXVShadowLook::SlateFloating, drop(QXVPalette::shadow::steelHighlight100, -8, -6, 24), drop(QXVPalette::shadow::blackDrop48, 5, 8, 20)},
    {QXVShadowLook::SoftRaised, drop(QXVPalette::shadow::paleSteelHighlight53, -2, -2, 4), drop(QXVPalette::shadow::charcoalDrop35, 2, 2, 4)},
    {QXVShadowLook::InsetBlack, inner(QXVPalette::shadow::black32, 0, 1, 4), none},
    {QXVShadowLook::InsetBlackThin, inner(QXVPalette::shadow::black32, 0, 1, 1), none},
    {QXVShadowLook::ElevationBlack1, drop(QXVPalette::shadow::black32, 0, 1, 2), drop(QXVPalette::shadow::navyEdge8, 0, 0, 1)},
    {QXVShadowLook::ElevationBlack2, drop(QXVPalette::shadow::black32, 0, 2, 4), drop(QXVPalette::shadow::black4, 0, 0, 1)},
    {QXVShadowLook::ElevationBlack4, drop(QXVPalette::shadow::black32, 0, 4, 8), drop(QXVPalette::shadow::black4, 0, 0, 2)},
    {QXVShadowLook::ElevationBlack8, drop(QXVPalette::shadow::black32, 0, 8, 16), drop(QXVPalette::shadow::black4, 0, 2, 4)},
    {QXVShadowLook::ElevationBlack16, drop(QXVPalette::shadow::black32, 0, 16, 24), drop(QXVPalette::shadow::black4, 0, 2, 8)},
    {QXVShadowLook::ElevationBlack20, drop(QXVPalette::shadow::black32, 0, 20, 32), drop(QXVPalette::shadow::black4, 0, 2, 8)},
    {QXVShadowLook::AboveAndBelow, drop(QXVPalette::shadow::black16, 0, 2, 4), drop(QXVPalette::shadow::black16, 0, -2, 4)},
    {QXVShadowLook::RightSide, drop(QXVPalette::shadow::black20, 1, 0, 4), none},
    {QXVShadowLook::InsetAboveAndBelow, inner(QXVPalette::shadow::black32, 0, -2, 2), inner(QXVPalette::shadow::black32, 0, 2, 2)},
    {QXVShadowLook::SlateKnob, drop(QXVPalette::shadow::steelHighlight75, -1, -1, 4), drop(QXVPalette::shadow::nearBlackDrop33, 2, 2, 4)},
    {QXVShadowLook::SlateKnobSoft, drop(QXVPalette::shadow::steelHighlight75, -1, -1, 4), drop(QXVPalette::shadow::nearBlackDrop33, 1, 1, 5)},
    {QXVShadowLook::SlateButton, drop(QXVPalette::shadow::steelHighlight40, -2, -2, 3), drop(QXVPalette::shadow::nearBlackDrop36, 3, 3, 4)},
    {QXVShadowLook::SlateButtonSoft, drop(QXVPalette::shadow::steelHighlight40, -1, -1, 4), drop(QXVPalette::shadow::nearBlackDrop36, 2, 2, 5)},
    {QXVShadowLook::HairlineBlack, drop(QXVPalette::shadow::black63, 0, 1, 2), none},
}};
// clang-format on

// Row n is look n, and every look but NoShadow has a row.
constexpr bool rowsFollowLooks()
{
    // layersOfStyle indexes the table by the look's value; a misplaced row stops the build here
    // instead of giving a look another look's shadow.
    for (size_t i = 0; i < styles.size(); ++i)
        if (static_cast<size_t>(styles[i].look) != i)
            return false;
    return true;
}
static_assert(rowsFollowLooks(), "the shadow table's rows are in look order");
static_assert(QXVShadowRenderer::numStyles == QXVShadowLook::NoShadow, "one row per drawn shadow look");

QXVShadowLayer toLayer(const LayerRow& row)
{
    QXVShadowLayer layer;
    layer.colour = juce::Colour(row.argb);
    layer.xOffset = row.x;
    layer.yOffset = row.y;
    layer.blurRadius = row.blur;
    layer.spread = 0;
    layer.inner = row.inner;
    return layer;
}

// A layer's outline with the spread applied (no style has one): scaled about
// the region's centre, outwards for a drop layer and inwards for an inner one.
juce::Path spreadOutline(juce::Path outline, const QXVShadowLayer& layer, juce::Rectangle<int> region)
{
    if (layer.spread == 0 || region.isEmpty())
        return outline;
    // The spread is shared between both sides: 4 on a region 100 wide scales a drop layer by 1.04,
    // about 2 pixels a side, and an inner layer by 0.96.
    const float sign = layer.inner ? -1.0f : 1.0f;
    const float sx = 1.0f + sign * static_cast<float>(layer.spread) / static_cast<float>(region.getWidth());
    const float sy = 1.0f + sign * static_cast<float>(layer.spread) / static_cast<float>(region.getHeight());
    // The outline has already been moved into the mask, whose origin is the region's corner, so
    // the centre is taken from a region at zero.
    const auto centre = region.withZeroOrigin().toFloat().getCentre();
    outline.applyTransform(juce::AffineTransform::scale(sx, sy, centre.x, centre.y));
    return outline;
}
// The largest rectangle of whole pixels inside the outline, a pixel in from
// its edge (which a target's own anti-aliased edge may not cover); empty when
// a layer falls inside the outline.
juce::Rectangle<int> interiorOf(const juce::Path& outline, juce::Rectangle<int> image,
                                const juce::Array<QXVShadowLayer>& layers)
{
    for (const auto& layer : layers)
        if (layer.inner)
            return {};
    const auto bounds = outline.getBounds().getSmallestIntegerContainer().getIntersection(image);
    // One pixel comes off each side below, so a width or height of 2 leaves nothing.
    if (bounds.getWidth() <= 2 || bounds.getHeight() <= 2)
        return {};
    juce::Image mask(juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillPath(outline, juce::AffineTransform::translation(static_cast<float>(-bounds.getX()),
                                                               static_cast<float>(-bounds.getY())));
    }
    // The mask starts at the corner of the bounds; adding their position brings the result back to
    // image coordinates.
    const auto inside = largestOpaqueRectangle(mask).reduced(1);
    return inside.isEmpty() ? juce::Rectangle<int>() : inside + bounds.getPosition();
}
} // namespace

juce::Array<QXVShadowLayer> QXVShadowRenderer::layersOfStyle(int style)
{
    juce::Array<QXVShadowLayer> result;
    // The look NoShadow equals numStyles, so it falls out here and yields no layers.
    if (style < 0 || style >= numStyles)
        return result;
    const auto& row = styles[static_cast<size_t>(style)];
    for (const auto* layer : {&row.first, &row.second})
        if (layer->argb != 0)
            result.add(toLayer(*layer));
    return result;
}

void QXVShadowRenderer::setStyle(QXVShadowLook::Look newStyle)
{
    // Setting the same look again keeps the finished render.
    if (newStyle == style)
        return;
    layers = layersOfStyle(newStyle);
    style = newStyle;
    cacheValid = false;
}

void QXVShadowRenderer::setLayers(juce::Array<QXVShadowLayer> newLayers)
{
    layers = std::move(newLayers);
    // Forgets the look, so that a later setStyle with the former one is not taken for no change.
    style = noStyle;
    cacheValid = false;
}

void QXVShadowRenderer::setMargin(int x, int y) noexcept
{
    marginX = x;
    marginY = y;
}

bool QXVShadowRenderer::outlinesEqual(const juce::Path& a, const juce::Path& b) noexcept
{
    return a == b;
}

void QXVShadowRenderer::render(juce::Graphics& g, juce::Rectangle<int> area, juce::Path outline,
                               const juce::RectangleList<int>& leftOut)
{
    // An image of no size cannot exist: an empty area draws nothing.
    if (area.isEmpty())
    {
        lastOutline = std::move(outline);
        return;
    }
    // The outline is moved from only after this call, which still reads it.
    prepare(area, outline);

    // Restores the clip that the interior is cut out of further down.
    const juce::Graphics::ScopedSaveState saved(g);
    const bool unscaled = std::abs(g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-3f;
    // At scale 1 with an unchanged size, image pixels match target pixels one to one and can be
    // copied in parts.
    if (unscaled && cachedImage.getBounds() == area.withZeroOrigin())
    {
        // Drawn in parts around what the clip leaves out: the renderer would
        // otherwise cut every hole out of the whole image on each paint.
        juce::RectangleList<int> parts(area.getIntersection(g.getClipBounds()));
        // The interior is in image coordinates and the parts are still in the caller's: with the
        // area at (20, 30), an interior at (8, 8) is cut out at (28, 38).
        if (excludeInterior && !interior.isEmpty())
            parts.subtract(interior + area.getPosition());
        parts.subtract(leftOutOfClip(g, leftOut));
        // Now that all cuts are made, the parts move into image coordinates, and the translation
        // below puts them back in place.
        parts.offsetAll(-area.getX(), -area.getY());
        drawImageParts(g, cachedImage, parts,
                       juce::AffineTransform::translation(static_cast<float>(area.getX()),
                                                          static_cast<float>(area.getY())));
        lastOutline = std::move(outline);
        return;
    }
    if (excludeInterior && !interior.isEmpty())
        g.excludeClipRegion(interior + area.getPosition());
    if (unscaled) // until a new render, a resized area stretches the cached image
        g.drawImage(cachedImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                    cachedImage.getWidth(), cachedImage.getHeight());
    else
        drawnImage.draw(g, area.toFloat());
    lastOutline = std::move(outline);
}

void QXVShadowRenderer::prepare(juce::Rectangle<int> area, const juce::Path& outline)
{
    // An empty area leaves the cache invalid, so the first area with a size still gets its render.
    if (cacheValid || area.isEmpty())
        return;
    renderLayers(area, outline);
    // A render is a new image that is never drawn into again (it may be kept
    // and shared): its copies at other scales are shared as well.
    drawnImage.setSource({});
    drawnImage.setSource(cachedImage, true);
}

bool QXVShadowRenderer::findKept(const juce::Rectangle<int>& area, const juce::Path& outline)
{
    auto& kept = keptShadows();
    const std::lock_guard<std::mutex> held(kept.lock);
    auto& shadows = kept.shadows;
    // Searches from the most recently used end. The sizes and margins are compared first, which
    // spares most entries the costlier comparison of layers and outlines.
    for (auto it = shadows.rbegin(); it != shadows.rend(); ++it)
        if (it->image.getWidth() == area.getWidth() && it->image.getHeight() == area.getHeight() &&
            it->marginX == marginX && it->marginY == marginY && it->layers == layers &&
            it->outline == outline)
        {
            // Copying a juce::Image shares its pixels. Both members are read before the rotation,
            // after which the iterator stands on another entry.
            cachedImage = it->image;
            interior = it->interior;
            // The base of a reverse iterator is one past its element, hence the step back. The
            // rotation moves the hit to the back and keeps the others in order: A, B, C with a hit
            // on A becomes B, C, A.
            std::rotate(std::prev(it.base()), it.base(), shadows.end());
            return true;
        }
    return false;
}

void QXVShadowRenderer::keep(const juce::Path& outline) const
{
    auto& kept = keptShadows();
    const std::lock_guard<std::mutex> held(kept.lock);
    auto& shadows = kept.shadows;
    // The outline is stored without the margin, as findKept compares the two separately.
    shadows.push_back({layers, marginX, marginY, outline, cachedImage, interior});
    kept.bytes += bytesOf(cachedImage);
    // Evicts the least recently used first. An image that exceeds the byte limit by itself is
    // dropped too, and this renderer still holds it through cachedImage.
    while (!shadows.empty() && (shadows.size() > static_cast<size_t>(keptShadowsLimit) ||
                                kept.bytes > static_cast<size_t>(keptShadowBytesLimit)))
    {
        kept.bytes -= bytesOf(shadows.front().image);
        shadows.erase(shadows.begin());
    }
}

void QXVShadowRenderer::clearKept()
{
    // Declared before the lock and so destroyed after it: the entries are released once the mutex
    // is free.
    std::vector<KeptShadow> shadows;
    auto& kept = keptShadows();
    const std::lock_guard<std::mutex> held(kept.lock);
    shadows.swap(kept.shadows);
    kept.bytes = 0;
}

int QXVShadowRenderer::numKept()
{
    auto& kept = keptShadows();
    const std::lock_guard<std::mutex> held(kept.lock);
    return static_cast<int>(kept.shadows.size());
}

void QXVShadowRenderer::renderLayers(const juce::Rectangle<int>& area, const juce::Path& outline)
{
    // Counts a find in the kept list as well, because cachedImage is replaced either way;
    // QXVShadowComposite tells renders apart by this number.
    ++renderCount;
    if (findKept(area, outline))
    {
        cacheValid = true;
        return;
    }
    // A new image each time: the one before may be kept, and shared.
    cachedImage = juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    // Image coordinates start a margin outside the area's own: with margins of 10, an outline
    // point at (0, 0) lies at pixel (10, 10).
    juce::Path moved(outline);
    moved.applyTransform(
        juce::AffineTransform::translation(static_cast<float>(marginX), static_cast<float>(marginY)));
    const auto bounds = moved.getBounds().getSmallestIntegerContainer();

    juce::Graphics target(cachedImage);
    for (const auto& layer : layers)
    {
        // Leaves the blur room to fade out inside the mask. Bounds of (10, 10) sized 40 x 40 with
        // offset 3, 3 and blur 6 grow by 7 to (6, 6) sized 54 x 54. The image is grown alike for
        // the intersection, so shapes just past its edge still blur into it.
        const int grow = layer.blurRadius + 1;
        const auto region = bounds.translated(layer.xOffset, layer.yOffset)
                                .expanded(grow)
                                .getIntersection(cachedImage.getBounds().expanded(grow));
        if (region.getWidth() <= 2 || region.getHeight() <= 2)
            continue;

        juce::Image mask(juce::Image::SingleChannel, region.getWidth(), region.getHeight(), true);
        {
            juce::Graphics maskGraphics(mask);
            maskGraphics.setColour(juce::Colours::white);
            juce::Path shape(moved);
            // Applies the layer's offset and makes the region's corner the origin: in the example
            // above the shape moves by 3 - 6 = -3, from 10 to 7, which is the room left for the
            // blur.
            shape.applyTransform(
                juce::AffineTransform::translation(static_cast<float>(layer.xOffset - region.getX()),
                                                   static_cast<float>(layer.yOffset - region.getY())));
            shape = spreadOutline(std::move(shape), layer, region);
            // An inner shadow starts as a line along the outline, one pixel wide without spread.
            // The blur widens it to both sides, and the clip set below keeps the inner half.
            if (layer.inner)
                maskGraphics.strokePath(shape,
                                        juce::PathStrokeType(static_cast<float>(2 * layer.spread + 1)));
            else
                maskGraphics.fillPath(shape);
        }
        QXVStackBlur::blurSingleChannel(mask, layer.blurRadius);

        // Ends an inner layer's clip with this pass, so that it does not cut off the next layer.
        const juce::Graphics::ScopedSaveState saved(target);
        if (layer.inner)
            target.reduceClipRegion(moved);
        target.setColour(layer.colour);
        // The last argument makes the mask's alpha a stencil for the layer's colour.
        target.drawImageAt(mask, region.getX(), region.getY(), true);
    }
    // Has to be set before keep, which stores it beside the image for later finds.
    interior = interiorOf(moved, cachedImage.getBounds(), layers);
    cacheValid = true;
    keep(outline);
}
