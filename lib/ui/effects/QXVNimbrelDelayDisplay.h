#pragma once

#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "ui/toolkit/QXVComponent.h"

#include <utility>
#include <vector>

// The delay's tap display: for each channel (left above the centre line,
// right below; mid and side in mid-side mode) a dry line at time zero and
// every tap as a thin bar at its time, repeated along the time axis as the
// feedback makes the pattern recur, each repeat shrunk by the feedback, split
// by the crossfeed when the two channels' sequences differ, and marked by the
// colour stage's present modulation (wobble shift, dashes, diffusion tails).
// Under it a grid in milliseconds and seconds, or in bars while the delay time
// is synced.
//
// It reads only what the node publishes once per block (its view snapshot;
// while the slot renders no block, a view state built from the settings),
// the DryWet parameter and, on the message thread, the node's mid-side
// setting and the DelayTime mapping; it never takes the node's lock. Nothing
// is read or drawn while the display is not showing or the node is not
// prepared. Message thread.
class QXVNimbrelDelayDisplay : public QXVComponent
{
public:
    using ViewState = QXVNimbrelDelayNode::ViewState;

    // Everything one frame is drawn from.
    struct Inputs
    {
        ViewState state;
        float dryWet = 1.0f;
        bool synced = false; // DelayTime's active mapping is not the free time
        bool midSide = false;
    };

    // One drawn bar (a repeat of a tap, or its crossfeed image).
    struct Bar
    {
        juce::Rectangle<float> area;
        int channel = 0;
        int tap = 0;
        int repeat = 1; // 1 for the tap itself
        bool crossfeed = false;
    };

    struct TimeLabel
    {
        juce::String text;
        float x = 0.0f;
    };

    explicit QXVNimbrelDelayDisplay(QXVProcessorInterface* processorInterface);
    ~QXVNimbrelDelayDisplay() override;

    // The node drawn (null: nothing); the view sets it.
    void setNode(QXVNimbrelDelayNode* node, int moduleNumber);
    QXVNimbrelDelayNode* getNode() const noexcept { return node; }

    // The tap colours: (position, colour) stops.
    void setGradient(std::vector<std::pair<float, juce::uint32>> stops);
    juce::Colour tapColour(int tap, int tapCount) const;

    // Builds the frame's geometry from the inputs (no drawing).
    void layout(const Inputs& inputs);
    // Lays out and draws a frame from given inputs (what paint does after reading the node).
    void paintFrom(juce::Graphics& g, const Inputs& inputs);

    // Reads the node as paint does: false (nothing read) while the node is unprepared.
    bool readInputs(Inputs& out);

    // The frame's pieces after layout.
    float getSpanSeconds() const noexcept { return spanSeconds; }
    int getDivisions() const noexcept { return divisions; }
    int getBarsInSpan() const noexcept { return barsInSpan; } // 0 while free
    const std::vector<TimeLabel>& getTimeLabels() const noexcept { return timeLabels; }
    const std::vector<Bar>& getBars() const noexcept { return bars; }
    // The dry line of each channel: its x and its extent from the baseline (0: none).
    float getDryLength(int channel) const noexcept { return dryLength[channel & 1]; }
    float getBaseline(int channel) const noexcept { return baseline[channel & 1]; }
    float getExtent(int channel) const noexcept { return extent[channel & 1]; }
    float getModulation(int channel) const noexcept { return modulation[channel & 1]; }
    juce::String getChannelLetter(int channel) const;
    bool drawsDashes() const noexcept { return dashes; }
    bool drawsTails() const noexcept { return tails; }
    juce::Rectangle<int> getInnerArea() const noexcept { return inner; }
    int getPaintCount() const noexcept { return paints; }
    int getReadCount() const noexcept { return reads; }

    // The pure parts.
    // The colour stage's modulation of a channel (0 while the stage is inactive).
    static float modulationOf(const ViewState& state, int channel) noexcept;
    // (dry, wet) gains of a DryWet value.
    static std::pair<float, float> mixGains(float dryWet) noexcept;
    // A time in ms as the grid writes it ("0", "250ms", "1.5s").
    static juce::String freeTimeText(double milliseconds);
    // The dash pieces of a bar of height h: (offset from the bar's start, length) pairs.
    static int dashPieces(float h, int effectType, float m, int channel, std::pair<float, float>* out,
                          int capacity) noexcept;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    static constexpr float barCorner = 2.0f;
    inline static const juce::Identifier freeMappingName{"Time"};

private:
    void drawFrame(juce::Graphics& g);

    QXVNimbrelDelayNode* node = nullptr;
    int module = -1;
    juce::Path outline;
    juce::Rectangle<int> inner;
    juce::ColourGradient gradient;
    Inputs current;
    float spanSeconds = 0.0f;
    int divisions = 4;
    int barsInSpan = 0;
    std::vector<TimeLabel> timeLabels;
    std::vector<Bar> bars;
    float dryLength[2] = {0.0f, 0.0f};
    float baseline[2] = {0.0f, 0.0f};
    float extent[2] = {0.0f, 0.0f};
    float modulation[2] = {0.0f, 0.0f};
    bool dashes = false;
    bool tails = false;
    juce::Path barPath, crossfeedPath;
    int paints = 0;
    mutable int reads = 0;
    // The node's blocks' view state, or the settings' while no block runs.
    QXVEffectDisplayFeed<QXVNimbrelDelayNode::ViewState> displayFeed;

    JUCE_DECLARE_NON_COPYABLE(QXVNimbrelDelayDisplay)
};
