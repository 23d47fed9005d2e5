#pragma once

#include <juce_graphics/juce_graphics.h>

// An image drawn stretched into an area, kept resampled at the device pixel
// size of that area at the scale of the last paint: a paint then copies
// pixels instead of resampling the source (a double-size image at scale 1
// costs a filtered halving on every paint otherwise). Made again when the
// source, the area's size or the scale changes. Message thread.
class QXVDrawnSizeImage
{
public:
    QXVDrawnSizeImage() = default;
    explicit QXVDrawnSizeImage(const juce::Image& source) { setSource(source); }

    // A different image drops the resampled one.
    void setSource(const juce::Image& newSource);
    const juce::Image& getSource() const noexcept { return source; }

    // Draws the image stretched into the area (its size rounded to whole
    // units, its corner to whole device pixels) at full opacity. Returns
    // whether the resampled image had to be made for it.
    bool draw(juce::Graphics& g, juce::Rectangle<float> area);

    // The resampled image as the last paint left it (invalid before one).
    const juce::Image& getDrawnImage() const noexcept { return drawn; }
    float getDrawnScale() const noexcept { return drawnScale; }
    int getBuildCount() const noexcept { return builds; }

private:
    juce::Image source, drawn;
    float drawnScale = 0.0f;
    int builds = 0;
};
