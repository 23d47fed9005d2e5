#pragma once

// Paints timed in software, into an image: a component's whole paint, and a
// paint beside a plain fill of the same area in the same run.
#include "BenchmarkTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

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

// Times the paint and a fill of the same image, one after the other in each
// iteration, and reports both medians and their ratio. The scale is the
// benchmark's argument at scaleArg (the first one unless told otherwise); the
// image is ARGB unless told otherwise (RGB is the format of a window's).
inline void timePaintBesideFill(benchmark::State& state, int width, int height,
                                const std::function<void(juce::Graphics&)>& paint, int scaleArg = 0,
                                juce::Image::PixelFormat format = juce::Image::ARGB)
{
    const float scale = static_cast<float>(state.range(scaleArg));
    juce::Image image(format, juce::roundToInt(static_cast<float>(width) * scale),
                      juce::roundToInt(static_cast<float>(height) * scale), true);
    std::vector<double> painted, filled;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.fillAll(juce::Colour(0xff1c1f24));
            paint(g);
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        painted.push_back(milliseconds(Clock::now() - start));

        start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.fillAll(juce::Colour(0xff282c33));
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    const double paintMs = median(painted), fillMs = median(filled);
    state.counters["paint_ms"] = paintMs;
    state.counters["fill_ms"] = fillMs;
    state.counters["ratio"] = fillMs > 0.0 ? paintMs / fillMs : 0.0;
}
} // namespace tessaly::bench
