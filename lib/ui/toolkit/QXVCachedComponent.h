#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Keeps a component's rendering in an image of device pixels and redraws only
// what was invalidated. The buffer follows the context's physical pixel scale
// and the owner's sub-pixel position on the device: while the scale keeps
// changing (a zoom) the owner paints straight into the context, at its alpha
// as a buffer is drawn, and the first paint at a settled scale builds the
// buffer again. A buffer that a paint
// finds as the previous one left it is drawn in parts: its transparent pixels
// are left out and its opaque rectangles are copied from an RGB copy,
// so that only the rest is blended (the same pixels as one blended draw).
// Installed through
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

    // The parts of the buffer as last drawn in parts (buffer pixels): the rows'
    // spans holding any visible pixel (their bounds past maximumVisibleRectangles)
    // less the opaque rectangles, which are copied from an RGB copy of their
    // bounds (none when too little is opaque). Empty until a paint used them.
    const juce::RectangleList<int>& getVisiblePart() const noexcept { return visiblePart; }
    const juce::RectangleList<int>& getOpaqueParts() const noexcept { return opaqueParts; }
    juce::Rectangle<int> getOpaquePart() const noexcept { return opaquePart; }
    const juce::Image& getOpaqueCopy() const noexcept { return opaqueCopy; }
    // How often the buffer's parts were found again (once per unchanged buffer).
    int getPartsFoundCount() const noexcept { return partsFound; }

    // Opaque parts smaller than this (buffer pixels) are blended with the rest.
    static constexpr int minimumOpaquePixels = 256;
    // At most this many opaque rectangles are copied (a keyboard's keys).
    static constexpr int maximumOpaqueRectangles = 64;
    // More row spans than this (a round outline) are drawn as their bounds.
    static constexpr int maximumVisibleRectangles = 8;

    // The fractional device-pixel position of the owner's origin at that scale.
    juce::Point<float> computeSubPixelOffset(float scale) const;

private:
    void findParts();
    void dropParts();
    // Whether the buffer lands on whole device pixels unscaled and unturned,
    // at full opacity: only then do its parts give the pixels of one draw.
    bool canDrawInParts(float scale) const;

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    juce::Point<float> lastOffset{-1.0f, -1.0f};
    std::optional<float> lastScale;
    int bufferRedraws = 0;
    int directPaints = 0;
    juce::RectangleList<int> visiblePart;
    juce::RectangleList<int> opaqueParts;
    juce::Rectangle<int> opaquePart; // their bounds
    juce::Image opaqueCopy;
    int partsOfRedraw = -1; // the redraw the parts were found for
    int partsFound = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVCachedComponent)
};
