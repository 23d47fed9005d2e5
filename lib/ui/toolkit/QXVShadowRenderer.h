#pragma once

#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVLooks.h"

#include <juce_graphics/juce_graphics.h>

// One layer of a shadow: a blurred copy of the outline, moved by the offset,
// drawn outside the outline (drop) or inside it (inner).
struct QXVShadowLayer
{
    juce::Colour colour;
    int xOffset = 0;
    int yOffset = 0;
    int blurRadius = 0;
    int spread = 0;
    bool inner = false;

    bool operator==(const QXVShadowLayer& other) const noexcept
    {
        return colour == other.colour && xOffset == other.xOffset && yOffset == other.yOffset &&
               blurRadius == other.blurRadius && spread == other.spread && inner == other.inner;
    }
};

// Renders the layered shadow of an outline in one of the numbered styles and
// keeps the result as an image; the layers are blurred only when the cache is
// stale, every other render is one image draw.
class QXVShadowRenderer
{
public:
    static constexpr int numStyles = 32;
    static constexpr QXVShadowLook::Look noStyle = QXVShadowLook::NoShadow;

    // The layers of a style in drawing order; none outside 0 .. 31.
    static juce::Array<QXVShadowLayer> layersOfStyle(int style);

    // Loads the style's layers; the loaded style again changes nothing.
    void setStyle(QXVShadowLook::Look style);
    int getStyle() const noexcept { return style; }
    // Loads layers of its own (no numbered style); the cache goes stale.
    void setLayers(juce::Array<QXVShadowLayer> newLayers);
    const juce::Array<QXVShadowLayer>& getLayers() const noexcept { return layers; }

    // The outline is moved by the margin before it is rendered.
    void setMargin(int x, int y) noexcept;

    // Draws the shadow of the outline into the area, rendering it first when
    // the cache is stale (the cached image is drawn scaled onto the area; at
    // another device scale than 1 from a copy kept at the device pixel size,
    // so that a paint copies pixels instead of stretching the image).
    // `leftOut`: rectangles the clip may leave out (the renderer checks each);
    // the image is drawn around those it does, in parts.
    void render(juce::Graphics& g, juce::Rectangle<int> area, juce::Path outline,
                const juce::RectangleList<int>& leftOut = {});

    // Renders the layers for that area and outline when the cache is stale,
    // drawing nothing: a render that follows draws from the cache.
    void prepare(juce::Rectangle<int> area, const juce::Path& outline);

    // Whether the interior of the outline is left out of the draw: for an
    // outer shadow whose target paints over it (no inner layer), the pixels
    // under the target are never seen. Off unless its owner turns it on.
    void setExcludesInterior(bool excludes) noexcept { excludeInterior = excludes; }
    bool excludesInterior() const noexcept { return excludeInterior; }
    // The rectangle left out (the cached image's coordinates): the largest
    // one inside the outline, a pixel in from it; empty with an inner layer.
    juce::Rectangle<int> getInterior() const noexcept { return interior; }

    // Owners whose outline changed mark the cache stale.
    void markStale() noexcept { cacheValid = false; }
    bool isCacheValid() const noexcept { return cacheValid; }
    const juce::Path& getLastOutline() const noexcept { return lastOutline; }
    const juce::Image& getCachedImage() const noexcept { return cachedImage; }
    // The cached image's copy at the last paint's device scale (when not 1).
    const QXVDrawnSizeImage& getScaledCopy() const noexcept { return drawnImage; }
    // How often the layers were rendered (the stale branch ran).
    int getRenderCount() const noexcept { return renderCount; }

    // Same winding rule, same elements, equal coordinates.
    static bool outlinesEqual(const juce::Path& a, const juce::Path& b) noexcept;

    // The shadows rendered in the process are kept (the 256 requested last, at
    // most 64 MB) while an instance or an editor lives, and shared by every
    // renderer that asks for the same layers, margin, size and outline; the
    // last keeper of the editor's pictures lets them go (clearKept).
    static constexpr int keptShadowsLimit = 256;
    static constexpr int keptShadowBytesLimit = 64 * 1024 * 1024;
    static void clearKept();
    static int numKept();

private:
    void renderLayers(const juce::Rectangle<int>& area, const juce::Path& outline);
    // Takes the kept render of this shadow, if there is one.
    bool findKept(const juce::Rectangle<int>& area, const juce::Path& outline);
    void keep(const juce::Path& outline) const;

    juce::Image cachedImage;
    QXVDrawnSizeImage drawnImage; // the cached image at the last paint's device scale
    bool cacheValid = false;
    juce::Path lastOutline;
    int style = noStyle;
    juce::Array<QXVShadowLayer> layers;
    int marginX = 0;
    int marginY = 0;
    int renderCount = 0;
    juce::Rectangle<int> interior;
    bool excludeInterior = false;
};
