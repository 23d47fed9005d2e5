#pragma once

#include "dsp/base/QXVLevelDetector.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVXYPad.h"

#include <array>
#include <memory>

// The play view's circular XY pad area: two disc pads over one circle (pad 1
// moves macros 1 and 2, pad 2 macros 3 and 4, pad 1 in front), a ring tinted
// by the output level, three layers of blobs that trail each marker, merge
// when the markers meet and breathe with the level, and a pulsing dot on
// each marker with a halo while its pad is the active one. It reports the
// pad being pressed to the play view. Levels are the synth output node's
// published amplitudes, read without a lock. The blobs, dots and halos are
// drawn by a child layer over the inner area that is opaque to the framework:
// it draws a kept copy of what lies beneath it (the page's backdrop, the
// pack art, the ring), so a frame paints none of the page under it. The
// blobs and dots are drawn as last committed, and a frame step commits and
// repaints them only once they have moved by a visible step (in silence they
// breathe by a tenth of a pixel a frame). Message thread only.
class QXVTessalyPlayViewXYPad : public QXVComponent
{
public:
    static constexpr int outputModule = 172;
    static constexpr int innerInset = 40;
    static constexpr float ringOutset = 14.0f;
    static constexpr int smootherSteps = 250;

    QXVTessalyPlayViewXYPad(QXVProcessorInterface* processorInterface, QXVPlayViewInterface* playView);
    ~QXVTessalyPlayViewXYPad() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    // One frame step: level, phases, active pad and a repaint (nothing while
    // the output node is unprepared or the pad area is not shown).
    void advanceFrame(bool showing);

    // Snaps the blobs to their markers.
    void resetBlobPositions();

    // The blob circles of layer n (0 to 2) for both pads, and their joint outline.
    std::array<juce::Point<float>, 2> getBlobCentres(int layer) const;
    std::array<float, 2> getBlobDiameters(int layer) const;
    static juce::Path makeBlobOutline(juce::Point<float> c0, float r0, juce::Point<float> c1, float r1);

    // Where the pointer is: over the area or dragging in it, and the pad (1 or
    // 2, else 0) a pointer presses.
    virtual bool isPointerInGroup() const;
    virtual int getPressedPad() const;

    juce::Point<float> getMarkerCentre(int pad) const;
    QXVXYPad& getPad(int pad) noexcept { return *pads[static_cast<size_t>(pad)]; }
    juce::Rectangle<int> getInnerArea() const noexcept { return innerArea; }
    float getPhase(int pad) const noexcept { return phases[static_cast<size_t>(pad)]; }
    float getLevel() const noexcept { return level; }
    float getDbLevel() const noexcept { return dbLevel; }
    bool isOutputPrepared() const;
    // The smallest move, in pixels of the display, of a blob's edge or centre or
    // of a dot's size that a frame step repaints for while the ring's tint
    // stays; smaller moves wait until they add up to it.
    static constexpr float drawnStepPixels = 0.35f;
    // How many frame steps repainted (tests and benchmarks).
    int getRepaintedFrameCount() const noexcept { return repaintedFrames; }
    // What a frame step repaints while the ring's tint stays: the blobs, dots
    // and halos between their markers and trailing positions.
    juce::Rectangle<int> getAnimatedArea() const;
    // The part of it around one pad's (0 or 1) blobs and dot.
    juce::Rectangle<int> getAnimatedArea(int pad) const;

    // What lies beneath the pads changed (the page's backdrop, art or palette):
    // the blob layer's copy of it is rendered again.
    void invalidateBackdrop();
    // The layer over the inner area that draws the blobs, dots and halos.
    juce::Component& getBlobLayer() noexcept;
    // True when the blobs, dots and halos of the coming frame lie inside the
    // disc, so that they are drawn without the disc's clip.
    bool isDrawnInsideDisc() const;

private:
    QXVPlayViewInterface* playView = nullptr;
    std::array<juce::Point<float>, 2> blobPositions;
    std::array<std::array<juce::SmoothedValue<float>, 2>, 2> smoothers;
    std::array<float, 2> phases{0.0f, 0.5f};
    std::array<std::unique_ptr<QXVXYPad>, 2> pads;
    QXVEnvelopeFollowerCore levelFollower;
    float level = 0.0f;
    float dbLevel = 0.0f;
    juce::Rectangle<int> innerArea;
    juce::ColourGradient ringGradient;
    float paintedLevel = -1.0f, paintedDbLevel = -1.0f;
    std::array<juce::Rectangle<int>, 2> lastAnimatedAreas;
    int repaintedFrames = 0;

    class BlobLayer;
    std::unique_ptr<BlobLayer> blobLayer;

    // The geometry that was last drawn (and is drawn until a frame moves it
    // by a visible step): blob circles per layer and pad, each dot's growth,
    // the pad pressed.
    struct Drawn
    {
        std::array<std::array<juce::Point<float>, 2>, 3> centres;
        std::array<std::array<float, 2>, 3> diameters{};
        std::array<float, 2> dotGrowth{};
        int pressed = 0;
        bool valid = false;
    };
    Drawn drawn;
    Drawn currentGeometry() const;
    // True when the two differ by at least the step (in the component's pixels).
    static bool movedVisibly(const Drawn& a, const Drawn& b, float step);
    float drawnStep() const;

    // Advances the trailing blobs towards their markers by one frame interval.
    void stepTrailingBlobs();
    void repaintAnimatedArea();
    // The ring tinted by the level, skipped when the clip lies inside its hole.
    void paintRing(juce::Graphics& g) const;
    // Draws the blobs, dots and halos as last committed.
    void paintBlobs(juce::Graphics& g);
    bool isDrawnInsideDisc(const Drawn& geometry) const;
    // The centre and radius of the disc of the inner area (radius 0 unless round).
    float discRadius() const noexcept;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPlayViewXYPad)
};
