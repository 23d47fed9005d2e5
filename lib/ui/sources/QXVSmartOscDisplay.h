#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QXVSmartOscDisplay;
class QXVSmartSubOsc;

// An invisible handle as wide as its column of the smart sub display and
// twice as high as the display: dragging it up or down sets the gain of the
// sub partial or of the upper partials. Message thread.
class SubOscDisplayHandle : public juce::Component
{
public:
    enum Kind
    {
        sub = 0,
        harmonics = 1
    };

    SubOscDisplayHandle(QXVSmartOscDisplay& owner, Kind kind);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    Kind getKind() const noexcept { return kind; }
    // The pointer is over this handle or drags it.
    bool isPointerOverOrDragging() const;
    bool isHeld() const noexcept { return held; }

private:
    bool ignoresMouse() const;

    juce::ComponentDragger dragger;
    QXVSmartOscDisplay& display;
    const Kind kind;
    bool hovered = false;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE(SubOscDisplayHandle)
};

// The smart sub oscillator's partials as thin bars on a skewed frequency
// axis, split into a "Sub" and a "Harmonics" column whose gains the user
// drags; while the phase readout is dragged, one sine period with the start
// phase instead. It reads the synth node's display voice once per frame and
// writes only the two gain properties of the node's state. Message thread.
class QXVSmartOscDisplay : public QXVComponent
{
public:
    static constexpr int synthModule = 52;
    static constexpr int topMargin = 15; // 0 dB lies this far down
    static constexpr float floorDb = -60.0f;
    static constexpr juce::uint32 firstBarColour = 0xff8d7aff;
    static constexpr juce::uint32 secondBarTopColour = 0xff72e0e7;
    static constexpr juce::uint32 secondBarBottomColour = 0xff3676d4;
    static constexpr juce::uint32 phaseMarkerColour = 0xff0dcbe0;
    static constexpr juce::uint32 labelColour = 0xff6f788a;
    static constexpr juce::uint32 labelOverColour = 0xffa6aec0;
    static constexpr juce::uint32 badgeColour = 0xfff2f2f5;
    static constexpr juce::uint32 badgeTextColour = 0xff353d47;

    // What the display reads of the oscillator in one frame.
    struct Reading
    {
        int topNote = 0; // the lock range's top note
        float phase = 0.0f;
        int numPartials = 1; // in use, 1 .. 8
        int tableSize = 8;
        std::array<int, 8> harmonic{};
        std::array<float, 8> frequency1{}, frequency2{}, gain1{}, gain2{};
        bool operator==(const Reading& other) const noexcept;
        bool operator!=(const Reading& other) const noexcept { return !(*this == other); }
    };

    explicit QXVSmartOscDisplay(QXVProcessorInterface* processorInterface);
    ~QXVSmartOscDisplay() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    // One frame: nothing while disabled (or an ancestor is) or not shown;
    // else the display voice is polled, the handles follow the gain
    // properties unless the user holds the display, and the display repaints
    // when what it draws changed.
    void step(bool showing);

    // Places both handles from the two gain properties.
    void _updateHandlePositions();
    void _showGainBadge(SubOscDisplayHandle& handle);
    void _applyHandleDrag(SubOscDisplayHandle& handle);
    void hideGainBadge();
    // Sets a handle's gain property to 0 dB and places the handles.
    void resetGain(SubOscDisplayHandle& handle);

    // The phase readout's drag: the sine and start-phase marker in place of the bars.
    void setPhaseView(bool on);
    bool isPhaseView() const noexcept { return phaseView; }

    // The split between the columns for a reading, with `cachedCount` as the
    // cap (0: none), and the axis position 0 .. 1 of a frequency.
    static int computeSplit(const Reading& r, int width, int cachedCount) noexcept;
    static float axisPosition(const Reading& r, float frequency) noexcept;
    // The handle's y for a gain and the gain of a handle's centre y.
    static int handleYFor(float gainDb, int height) noexcept;
    static float gainForY(int centreY, int height) noexcept;

    // The oscillator read (the display voice's smart sub), or null without a synth node.
    QXVSmartSubOsc* getOscillator() const noexcept { return oscillator; }
    Reading read() const noexcept;
    const Reading& getShownReading() const noexcept { return shown; }

    SubOscDisplayHandle& getSubHandle() noexcept { return *subHandle; }
    SubOscDisplayHandle& getHarmonicsHandle() noexcept { return *harmonicsHandle; }
    bool isBadgeShown() const noexcept { return badgeShown; }
    const juce::String& getBadgeText() const noexcept { return badgeText; }
    int getCachedPartialCount() const noexcept { return cachedPartialCount; }
    int getCachedSplit() const noexcept { return cachedSplit; }
    // The display is held: a mouse button is down on it or one of its handles.
    bool isHeldByUser() const;

    // Frames that read the oscillator, and paints.
    int getFrameReads() const noexcept { return frameReads; }
    int getPaintCount() const noexcept { return paintCount; }

    static juce::Identifier gainProperty(SubOscDisplayHandle::Kind kind);

private:
    juce::ValueTree nodeState() const;
    double storedGain(SubOscDisplayHandle::Kind kind) const;
    void layoutHandles();
    void paintBars(juce::Graphics& g);
    void paintPhase(juce::Graphics& g);

    QXVSmartSubOsc* oscillator = nullptr;
    int cachedPartialCount = 0;
    int cachedSplit = 0;
    std::unique_ptr<SubOscDisplayHandle> subHandle;
    std::unique_ptr<SubOscDisplayHandle> harmonicsHandle;
    bool phaseView = false;
    juce::Path sinePath;
    juce::ColourGradient centreFade;
    bool badgeShown = false;
    juce::String badgeText;

    Reading shown;
    juce::Point<int> shownSubCentre, shownHarmonicsCentre;
    int frameReads = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSmartOscDisplay)
};
