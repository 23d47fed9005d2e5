/*
 * Turns embedded image bytes into a bitmap resampled to the device pixels its bounds cover.
 */
#include "QXVScaledBackgroundImage.h"

void QXVScaledBackgroundImage::rebuildScaledBackground()
{
    // The negated comparisons turn away NaN sizes too.
    if (data == nullptr || !(bounds.getWidth() > 0.0f) || !(bounds.getHeight() > 0.0f))
        return;
    if (sourceDirty)
    {
        sourceImage = juce::ImageCache::getFromMemory(data, dataSize);
        sourceDirty = false;
    }
    const int width = juce::roundToInt(bounds.getWidth() * scale);
    const int height = juce::roundToInt(bounds.getHeight() * scale);
    if (!sourceImage.isValid() || width <= 0 || height <= 0)
    {
        // A source that did not decode drops the old bitmap.
        scaledImage = {};
        return;
    }
    scaledImage = sourceImage.rescaled(width, height, juce::Graphics::highResamplingQuality);
}
