#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A part of a component's painting that does not change with what it shows
// (a knob face's shadows, rim and cap, which a value change does not move),
// kept as an image of device pixels for the component's size and the paint's
// scale. It is drawn from the image only where the image lands on whole
// device pixels (a whole scale, no transformed ancestor), so that its pixels
// are those of painting it; elsewhere the part is painted as before. The
// owner's `key` names anything else the part depends on. Message thread.
class QXVStillPart
{
public:
    using Painter = std::function<void(juce::Graphics&)>;

    // Paints the part into g (in the component's coordinates).
    void draw(juce::Graphics& g, const juce::Component& component, juce::uint64 key, const Painter& painter);

    // Whether a paint into g of this component can be drawn from an image.
    static bool landsOnWholePixels(juce::Graphics& g, const juce::Component& component);
    // How often the image was rendered, and how often the part was painted
    // straight into a context (tests).
    int getRenderCount() const noexcept { return renders; }
    int getDirectPaintCount() const noexcept { return directPaints; }

    // While one lives, every part is painted straight into its context: the
    // plain paint that a drawn image is compared with (tests).
    struct ScopedPaintDirectlyForTesting
    {
        ScopedPaintDirectlyForTesting() noexcept;
        ~ScopedPaintDirectlyForTesting() noexcept;
        JUCE_DECLARE_NON_COPYABLE(ScopedPaintDirectlyForTesting)
    };

private:
    juce::Image image;
    float imageScale = 0.0f;
    int imageWidth = 0, imageHeight = 0;
    juce::uint64 imageKey = 0;
    int renders = 0, directPaints = 0;
};
