#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QXVComponentShadow;

// An opaque component's background kept as one opaque image at the device
// scale, with the drop shadows of its children (QXVComponentShadow) drawn
// into it: a paint then copies pixels where it would otherwise blend every
// shadow's translucent pixels over the background on each paint.
//
// A shadow is drawn into the image only where no sibling below it in the
// stacking order lies (there it must go over that sibling, so the shadow
// paints that part itself); the shadows leave out of their own paint what
// the image holds. The image is made again when its signature changes: the
// owner's size, the scale, the owner's key for its background, the children's
// visibility and bounds, and each shadow's state (drawing, style, its
// target's enablement, alpha, transform and covered area, its renderer's
// cache). Only at a whole device scale; at another the owner paints plainly
// and the shadows draw themselves. Message thread.
class QXVShadowComposite
{
public:
    explicit QXVShadowComposite(juce::Component& owner);
    ~QXVShadowComposite();

    // Draws the background (painted by paintBackground over the whole owner,
    // opaque) with the shadows, around what the owner's opaque descendants
    // cover where the clip leaves that out. Returns false, drawing nothing and
    // handing every shadow back its whole paint, when it cannot draw (no whole
    // scale, an empty owner): the caller then paints its background plainly.
    // `key` changes whenever what paintBackground draws changes.
    bool draw(juce::Graphics& g, const std::function<void(juce::Graphics&)>& paintBackground,
              juce::uint64 key);
    // Hands every shadow back its whole paint (the owner paints no background
    // for a while); the image is kept, and the next draw takes the parts back.
    void handBack();

    // How often the image was made (tests).
    int getBuildCount() const noexcept { return builds; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::uint64 signature(float scale, juce::uint64 key) const;
    void build(float scale, const std::function<void(juce::Graphics&)>& paintBackground);

    juce::Component& owner;
    juce::Image image;
    // The shadows drawn into the image, with the part of each it holds.
    std::vector<std::pair<juce::Component::SafePointer<QXVComponentShadow>, juce::RectangleList<int>>>
        composited;
    bool handedBack = false;
    juce::uint64 lastSignature = 0;
    int builds = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVShadowComposite)
};
