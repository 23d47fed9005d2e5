#pragma once

#include <juce_graphics/juce_graphics.h>

// An embedded PNG backplate kept resampled to the device pixel size of the
// view that draws it. The owner sets the data (raising sourceDirty when it
// changes), the bounds it fills and the scale, and rebuilds when the scale or
// its size changed. Message thread.
struct QXVScaledBackgroundImage
{
    juce::Image scaledImage;
    juce::Image sourceImage;
    juce::Rectangle<float> bounds;
    float scale = 1.0f;
    const char* data = nullptr; // an embedded resource, not owned
    int dataSize = 0;
    bool sourceDirty = true;

    // Decodes the data when it changed (once per change, through the image
    // cache), then resamples the source to round(width x scale) by
    // round(height x scale). No data or an empty size leaves everything as it is.
    void rebuildScaledBackground();
};
