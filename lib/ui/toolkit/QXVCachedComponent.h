#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Keeps a component's rendering in an image of device pixels and redraws only
// what was invalidated. The buffer follows the context's physical pixel scale
// and the owner's sub-pixel position on the device: while the scale keeps
// changing (a zoom) the owner paints straight into the context, and the first
// paint at a settled scale builds the buffer again. Installed through
// QXVComponent::setCachedImageEnabled; the owner deletes it. Message thread.
class QXVCachedComponent : public juce::CachedComponentImage
{
public:
    // Offsets closer than this to the buffer's (device pixels) keep it.
    static constexpr float offsetTolerance = 0.01f;

    explicit QXVCachedComponent(juce::Component& owner);
    ~QXVCachedComponent() override;

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    const juce::Image& getImage() const noexcept { return image; }
    const juce::RectangleList<int>& getValidArea() const noexcept { return validArea; }
    juce::Point<float> getLastOffset() const noexcept { return lastOffset; }
    std::optional<float> getLastScale() const noexcept { return lastScale; }
    // How often paint redrew into the buffer, and how often it drew straight
    // into the context (while the scale changed).
    int getBufferRedrawCount() const noexcept { return bufferRedraws; }
    int getDirectPaintCount() const noexcept { return directPaints; }

    // The fractional device-pixel position of the owner's origin at that scale.
    juce::Point<float> computeSubPixelOffset(float scale) const;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    juce::Point<float> lastOffset{-1.0f, -1.0f};
    std::optional<float> lastScale;
    int bufferRedraws = 0;
    int directPaints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVCachedComponent)
};
