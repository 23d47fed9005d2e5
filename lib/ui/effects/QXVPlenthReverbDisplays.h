#pragma once

#include "constants/QXVViewColours.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The reverb's early reflections as a field of bars with decaying tails: for
// each of the diffuser's four stages (rows) and its even lines, a bar at the
// line's arrival time and a tail whose length follows the decay and whose bow
// follows the damping; the attack tilts the bar heights from row to row.
//
// It draws from the record the node publishes (QXVPlenthReverbNode::
// getViewSnapshot), or while no block runs one built from the settings: once
// per frame while it shows, it copies a new record and repaints; with nothing
// new it does nothing. A node that is
// not prepared draws nothing. Takes no clicks. Message thread.
class QXVPlenthReverbDisplay : public QXVComponent
{
public:
    static constexpr int numStages = 4;
    static constexpr int numLines = 8;

    explicit QXVPlenthReverbDisplay(QXVProcessorInterface* processorInterface);
    ~QXVPlenthReverbDisplay() override;

    void setNode(QXVPlenthReverbNode* newNode);
    QXVPlenthReverbNode* getNode() const noexcept { return node; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    // One frame: copies a new publication when there is one and repaints
    // (true), while `showing`.
    bool step(bool showing);

    // The arrival value of stage k, line l (relative to the reference length),
    // as last computed by a paint.
    float getArrival(int stage, int line) const noexcept;
    // The bars and tails as the last paint placed them (element k * 4 + l / 2).
    struct Element
    {
        juce::Rectangle<float> bar;
        juce::Path tail;
        juce::Colour barColour;
        // The tail's fill runs from the foot of the perpendicular from the
        // corner onto the diagonal (whole pixels) to that corner; no fill
        // points when the tail has no extent.
        juce::Point<float> fillFrom, fillTo;
        bool hasFill = false;
        bool upward = true;
    };
    const std::array<Element, 16>& getElements() const noexcept { return elements; }
    const juce::Rectangle<int>& getArea() const noexcept { return area; }
    int getPaintCount() const noexcept { return paints; }
    std::uint64_t getDrawnPublication() const noexcept { return copiedPublication; }
    const QXVPlenthReverbNode::ViewState& getShownState() const noexcept { return shown; }

    // Test hook: runs between the frame's change test and its copy.
    std::function<void()> betweenTestAndCopyForTesting;

    // The colours of the bars (0 and 0.6 and beyond) and of the tails.
    static constexpr juce::uint32 barStartColour = QXVPalette::reverb::barStart;
    static constexpr juce::uint32 barEndColour = QXVPalette::reverb::barEnd;
    static constexpr juce::uint32 tailNearColour = QXVPalette::reverb::tailNear;
    static constexpr juce::uint32 tailFarColour = QXVPalette::reverb::tailFar;
    static constexpr juce::uint8 barAlpha = 0xe6;

private:
    bool copyLatest();
    void layoutElements();

    juce::ColourGradient palette;
    QXVPlenthReverbNode* node = nullptr;
    std::array<std::array<float, numLines>, numStages> rows{};
    QXVPlenthReverbNode::ViewState shown;
    std::uint64_t copiedPublication = 0;
    QXVEffectDisplayFeed<QXVPlenthReverbNode::ViewState> displayFeed;
    juce::Rectangle<int> area;
    std::array<Element, 16> elements;
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVPlenthReverbDisplay)
};

// The reverb's high shelf: its magnitude response from 2.5 Hz to 22 kHz over
// -42 to +6 dB, drawn from the shelf design the node publishes (or, while no
// block runs, the one its settings give), with a round
// handle whose position is the shelf frequency (across) and gain (up).
// Dragging the handle writes both parameters as one host gesture each per
// press; the handle follows the parameters (host automation too).
// Message thread.
class QXVPlenthReverbShelfDisplay : public QXVComponent, public QXVParameter::Listener
{
public:
    static constexpr float lowFrequency = 2.5f;
    static constexpr float highFrequency = 22000.0f;
    static constexpr float minimumGain = -42.0f;
    static constexpr float maximumGain = 6.0f;

    // The draggable handle (20 x 20). Drawn by the display.
    class Handle : public QXVComponent
    {
    public:
        Handle(QXVProcessorInterface* processorInterface, QXVPlenthReverbShelfDisplay& owner);
        ~Handle() override;

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;

        // True from a press to its release (or until the handle goes).
        bool isHoldingGestures() const noexcept { return gesturesOpen; }
        // Whether some pointer hovers or drags the handle.
        bool isHighlighted() const;

    private:
        void openGestures();
        void closeGestures();

        juce::ComponentDragger dragger;
        QXVPlenthReverbShelfDisplay& display;
        std::array<juce::WeakReference<QXVParameter>, 2> held;
        bool gesturesOpen = false;
    };

    explicit QXVPlenthReverbShelfDisplay(QXVProcessorInterface* processorInterface);
    ~QXVPlenthReverbShelfDisplay() override;

    // Takes the node of that module number (a reverb node) and its shelf
    // frequency and gain parameters; anything else leaves the display empty.
    void setNode(int nodeId);
    QXVPlenthReverbNode* getNode() const noexcept { return node; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void parameterValueChanged(const juce::String& parameterID) override;

    // Handle positions and the values they stand for, for the display's size.
    int frequencyToX(float frequency) const noexcept;
    int gainToY(float gain) const noexcept;
    static float positionToFrequency(float t) noexcept;
    // The handle's centre as the parameters place it.
    juce::Point<int> placedHandleCentre() const noexcept;
    // One drag step: the handle moved by the dragger, clamped and written.
    void dragHandleTo(juce::Point<int> centre);

    Handle& getHandle() noexcept { return *handle; }
    QXVParameter* getFrequencyParameter() const noexcept { return frequencyParameter; }
    QXVParameter* getGainParameter() const noexcept { return gainParameter; }
    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    int getPaintCount() const noexcept { return paints; }

    static constexpr juce::uint32 curveColour = QXVPalette::reverb::decayCurve;
    static constexpr juce::uint32 haloColour = QXVPalette::reverb::decayHandleHalo;
    static constexpr juce::uint32 ringColour = QXVPalette::reverb::decayHandleRing;
    static constexpr juce::uint32 centreHighlightColour = QXVPalette::reverb::decayHandleCentre;

private:
    void placeHandle();
    void detach();
    bool copyLatest();

    QXVParameter* frequencyParameter = nullptr;
    QXVParameter* gainParameter = nullptr;
    QXVPlenthReverbNode* node = nullptr;
    juce::Path backgroundPath;
    juce::Path responsePath;
    QXVIIRResponse shelf;
    std::uint64_t copiedPublication = 0;
    QXVEffectDisplayFeed<QXVPlenthReverbNode::ViewState> displayFeed;
    int paints = 0;
    std::unique_ptr<Handle> handle;

    JUCE_DECLARE_NON_COPYABLE(QXVPlenthReverbShelfDisplay)
};
