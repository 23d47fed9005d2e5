#pragma once

#include "ui/toolkit/QXVEmbeddedImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An image drawn stretched into an area, kept resampled at the device pixel
// size of that area at the scale of the last paint: a paint then copies
// pixels instead of resampling the source (a double-size image at scale 1
// costs a filtered halving on every paint otherwise). Made again when the
// source, the area's size or the scale changes. The largest opaque rectangle
// of the resampled image is kept as an RGB copy as well, which a renderer
// copies without blending; only the rest is blended. Message thread.
class QXVDrawnSizeImage
{
public:
    QXVDrawnSizeImage() = default;
    explicit QXVDrawnSizeImage(const juce::Image& source) { setSource(source); }

    // A different image drops the resampled one. `unchanging`: its owner
    // never draws into it again (a kept render), so its resampled copies are
    // kept and shared as an embedded picture's are.
    void setSource(const juce::Image& newSource, bool unchanging = false);
    const juce::Image& getSource() const noexcept { return source; }

    // Draws the image stretched into the area (its size rounded to whole
    // units, its corner to whole device pixels) at full opacity. Returns
    // whether the resampled image had to be made for it.
    // With the component whose paint draws it, what its opaque descendants
    // cover (and the clip leaves out) is not drawn, in place of the renderer
    // cutting those holes out of the whole image on every paint.
    bool draw(juce::Graphics& g, juce::Rectangle<float> area, const juce::Component* painting = nullptr);
    // Makes the resampled image for a draw into that area in that context, if
    // it is not there yet; returns whether it had to be made. draw calls it.
    bool prepare(juce::Graphics& g, juce::Rectangle<float> area);
    // The whole units of the area that the opaque part covers when drawn
    // there at the scale of the last paint (empty before one).
    juce::Rectangle<int> getOpaqueBoundsIn(juce::Rectangle<float> area) const;
    // Whether the resampled image as made last is opaque throughout.
    bool isWhollyOpaque() const noexcept { return drawn.isValid() && opaqueArea == drawn.getBounds(); }

    // The resampled image as the last paint left it (invalid before one).
    const juce::Image& getDrawnImage() const noexcept { return drawn; }
    float getDrawnScale() const noexcept { return drawnScale; }
    int getBuildCount() const noexcept { return builds; }
    // The part of the resampled image drawn from its RGB copy (device pixels
    // of the resampled image; empty when too little of it is opaque).
    juce::Rectangle<int> getOpaqueArea() const noexcept { return opaqueArea; }
    const juce::Image& getOpaqueCopy() const noexcept { return opaqueCopy; }

    // Opaque parts smaller than this (device pixels) are blended with the rest.
    static constexpr int minimumOpaquePixels = 4096;

    // The source resampled to that pixel size with its opaque part, as a draw
    // at that size makes it. Touches nothing else: safe on any thread.
    static QXVEmbeddedImages::Resampled resample(const juce::Image& source, int pixelWidth, int pixelHeight);

private:
    // prepare for a pixel size and scale already worked out.
    bool prepareAt(float scale, int pixelWidth, int pixelHeight);
    // At a fractional scale: the whole image, blended around its RGB part.
    void drawUnclipped(juce::Graphics& g, const juce::AffineTransform& placed) const;

    juce::Image source, drawn, opaqueCopy;
    juce::Rectangle<int> opaqueArea;
    bool sourceUnchanging = false;
    float drawnScale = 0.0f;
    int builds = 0;
};
