#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A copy of what lies beneath a component on screen, for an animated leaf
// that is opaque to the framework: the framework then paints none of its
// ancestors under a frame of the leaf, and the leaf draws this copy as its
// own background. The copy holds the paint of the leaf's ancestors up to the
// nearest opaque one (or the first transformed one) and of the siblings
// stacked below it at each level, rendered at the device scale of the paint.
//
// It is rendered again when its signature changes: the leaf's size, its
// position within that chain, the scale, the chain's enablement, hover and
// alpha, the bounds and visibility of the siblings drawn (with a button's
// toggle state and a label's text), the owner's key, or after invalidate().
// An optional overlay (drawn over the leaf, e.g. a parent's outline that
// would otherwise need its paintOverChildren) is kept under the same
// signature. Message thread.
class QXVBackdrop
{
public:
    explicit QXVBackdrop(juce::Component& leaf);

    // Draws the copy under the leaf's own painting (the graphics in the leaf's
    // coordinates). Both draw nothing while the leaf is not opaque: then the
    // framework paints what lies beneath and over it.
    void drawBeneath(juce::Graphics& g);
    // The same, only within these parts of the leaf (those its own painting
    // does not cover).
    void drawBeneath(juce::Graphics& g, const juce::RectangleList<int>& within);
    // Draws the overlay over it, when one is set.
    void drawOver(juce::Graphics& g);

    // For a leaf that draws several parts in one paint: checks the copy once
    // for this paint (false, drawing nothing, while the leaf is not opaque);
    // the drawPrepared forms then draw without checking again.
    bool prepare(juce::Graphics& g);
    void drawPreparedBeneath(juce::Graphics& g, const juce::RectangleList<int>& within) const;
    void drawPreparedOver(juce::Graphics& g) const;

    // Paints what goes over the leaf, in the leaf's coordinates (kept as an image).
    void setOverlayPainter(std::function<void(juce::Graphics&)> painter);

    // The framework's opaque painting holds only while no ancestor is
    // translucent: the leaf stops being opaque while one is (a disabled
    // parent fades), and is opaque again after. The leaf calls it from
    // enablementChanged (ancestors fade before their children hear of it);
    // each draw checks as well, for an alpha set otherwise. True when it changed.
    bool followAncestorAlpha();
    static bool hasTranslucentAncestor(const juce::Component& c);
    // True while a copy is being rendered: what paints into it draws all of
    // the leaf's area, also what an opaque leaf covers on screen. Message thread.
    static bool isRenderingCopy() noexcept;

    // The owner's state that the things beneath depend on (a value they show).
    void setKey(juce::uint64 newKey) noexcept { key = newKey; }
    // The state that only the leaf's own siblings beneath it (within its
    // parent) depend on, e.g. the value a knob face shows under its rings:
    // when only it (or their bounds) changed, those siblings are painted
    // again over a kept copy of the rest, which is not rendered again.
    void setSiblingKey(juce::uint64 newKey) noexcept { siblingKey = newKey; }
    void invalidate() noexcept { valid = false; }
    // Only the leaf's siblings beneath it are painted again at the next draw.
    void invalidateSiblings() noexcept { siblingsValid = false; }

    // How often the copy was rendered, and how often the part beneath the
    // leaf's parent (all but its siblings) was (tests).
    int getRenderCount() const noexcept { return renderCount; }
    int getBaseRenderCount() const noexcept { return baseRenderCount; }
    const juce::Image& getImage() const noexcept { return beneath; }

    // Paints what lies beneath `leaf` into g (in the leaf's coordinates).
    static void paintBeneath(juce::Component& leaf, juce::Graphics& g);

private:
    // Which part of the things beneath paintLevels draws: the ancestors'
    // paint and the siblings below each link but the leaf's own siblings
    // (the base), those siblings, or both.
    enum class Part
    {
        base,
        siblings,
        all
    };
    static void paintLevels(juce::Component& leaf, juce::Graphics& g, Part part);
    juce::uint64 signature(float scale, Part part) const;
    void update(juce::Graphics& g);
    template <typename Render> void renderOverlay(int w, int h, const Render& render);
    void drawImage(juce::Graphics& g, const juce::Image& image) const;
    // Draws the parts of the image given in its own pixels.
    void drawParts(juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& parts) const;

    juce::Component& leaf;
    std::function<void(juce::Graphics&)> overlayPainter;
    // The copy, and the base it is made from (the siblings painted over it).
    juce::Image beneath, base, over;
    // The bands of the overlay that hold any pixel, in its image's pixels.
    juce::RectangleList<int> overParts;
    juce::uint64 key = 0, lastSignature = 0;
    juce::uint64 siblingKey = 0, lastSiblingSignature = 0;
    float imageScale = 1.0f;
    bool valid = false;
    bool siblingsValid = false;
    int baseRenderCount = 0;
    bool clearedForAlpha = false;
    int renderCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVBackdrop)
};
