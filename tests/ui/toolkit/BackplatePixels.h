#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What a panel's own paint leaves (its children left out), against its
// backplate artwork drawn stretched over the panel, pixel for pixel.
namespace tessaly::test::backplate
{
inline juce::Image paintAt(juce::Component& panel, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(panel.getWidth() * scale),
                      juce::roundToInt(panel.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    panel.paint(g);
    return image;
}

inline juce::Image artworkAt(const void* data, int size, int width, int height, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale),
                      true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.drawImage(juce::ImageCache::getFromMemory(data, size),
                juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
                juce::RectanglePlacement::stretchToFit);
    return image;
}

// Pixels that differ, outside the areas (in panel units) where the paint adds its own drawing.
inline int differingPixels(const juce::Image& painted, const juce::Image& artwork, float scale,
                           const std::vector<juce::Rectangle<float>>& leftOut = {})
{
    int differing = 0;
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
        {
            const juce::Point<float> unit(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
            bool skipped = false;
            for (const auto& area : leftOut)
                skipped = skipped || area.contains(unit);
            if (!skipped && painted.getPixelAt(x, y) != artwork.getPixelAt(x, y))
                ++differing;
        }
    return differing;
}
} // namespace tessaly::test::backplate
