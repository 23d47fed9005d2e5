#pragma once

// A component's whole paint into an image, timed.
#include "BenchmarkTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaly::bench
{
// Paints the component and its children into the image at a scale and
// returns the milliseconds it took. With ignoreAlpha false it paints as its
// parent would (through its buffer when it has one and its own alpha).
inline double timedPaint(juce::Component& component, juce::Image& image, float scale, bool ignoreAlpha)
{
    const auto start = Clock::now();
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        component.paintEntireComponent(g, ignoreAlpha);
    }
    const double ms = milliseconds(Clock::now() - start);
    benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    return ms;
}
} // namespace tessaly::bench
