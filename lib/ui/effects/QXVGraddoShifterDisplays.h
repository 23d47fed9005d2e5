#pragma once

#include "constants/QXVViewColours.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVVariableBandpassDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

// Where each channel's shift lies on a bipolar logarithmic frequency axis
// (0 Hz in the middle, +-fmax on the edges), one lane per channel (left and
// right, or mid and side), with the fading echoes that the feedback adds:
// every pass moves the signal by the shift once more.
//
// It draws the record the node publishes (QXVGraddoShifterNode::
// getViewSnapshot): the lanes repaint when a new publication appears, the
// cached backplate (letters, grid, labels) only when fmax, the mid-side flag
// or the size changes. Before a node is set, or while it is not prepared,
// nothing is drawn. Message thread.
class QXVGraddoShifterDisplay : public QXVComponent
{
public:
    // The letters, the frequency grid and the labels of the range mode. Cached.
    class Backplate : public QXVComponent
    {
    public:
        Backplate(QXVProcessorInterface* processorInterface, QXVGraddoShifterDisplay& owner);
        ~Backplate() override;
        void paint(juce::Graphics& g) override;
        int getPaintCount() const noexcept { return paints; }
        // The label texts of the last paint, centre to right, then the negative ones.
        const juce::StringArray& getDrawnLabels() const noexcept { return drawnLabels; }
        const juce::StringArray& getDrawnLetters() const noexcept { return drawnLetters; }

        const juce::Colour* gridColour;
        const juce::Colour* textColour;

    private:
        QXVGraddoShifterDisplay& display;
        juce::StringArray drawnLabels, drawnLetters;
        int paints = 0;
    };

    static constexpr int letterColumn = 17;
    static constexpr int maxEchoes = 63;
    static constexpr juce::uint32 firstLaneColour = QXVPalette::shifter::firstLane;
    static constexpr juce::uint32 secondLaneColour = QXVPalette::shifter::secondLane;
    static const juce::Colour gridColour;
    static const juce::Colour textColour;

    explicit QXVGraddoShifterDisplay(QXVProcessorInterface* processorInterface);
    ~QXVGraddoShifterDisplay() override;

    void setNode(QXVGraddoShifterNode* newNode, int newModuleNumber);
    QXVGraddoShifterNode* getNode() const noexcept { return node; }

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    // One frame while `showing`: repaints (true) when the node published since the last drawing.
    bool step(bool showing);

    // The position (0..1) of a frequency on the axis of fmax and skew k.
    static float frequencyToPosition(float frequency, float fmax, float k) noexcept;
    // The pixel column of a frequency on the graph area (the snapshot's axis).
    float columnOf(float frequency) const noexcept;

    // Frequencies of the grid lines and of the labels of a range mode, in Hz
    // (the sync mode at a tempo), with their label texts.
    static std::vector<float> gridFrequencies(int mode, float bpm);
    struct Label
    {
        juce::String text;
        float frequency;
    };
    static std::vector<Label> labels(int mode, float bpm);
    static juce::String tidyFrequencyLabel(const juce::String& text, float value);

    // One echo as the last lanes' paint placed it.
    struct Line
    {
        float x;
        juce::uint8 alpha;
    };
    const std::vector<Line>& getDrawnLines(int lane) const noexcept
    {
        return lane == 0 ? firstLines : secondLines;
    }
    const QXVGraddoShifterNode::ViewState& getShownState() const noexcept { return snapshot; }
    const juce::Rectangle<int>& getGraphArea() const noexcept { return graphArea; }
    juce::Rectangle<float> getLane(int lane) const noexcept;
    float getDecay() const noexcept { return decay; }
    int getLanePaintCount() const noexcept { return lanePaints; }
    Backplate& getBackplate() noexcept { return *backplate; }
    bool isMidSide() const noexcept { return cachedMidSide; }

    int moduleNumber = -1;

private:
    void copySnapshot();
    void pollFeed();
    bool readMidSide() const noexcept;
    void drawShiftLane(juce::Graphics& g, juce::Rectangle<float> lane, juce::Colour colour, float f1,
                       float f2, std::vector<Line>& drawn);

    std::unique_ptr<Backplate> backplate;
    QXVGraddoShifterNode* node = nullptr;
    juce::Rectangle<int> graphArea;
    QXVGraddoShifterNode::ViewState snapshot;
    // The node's blocks' view state, or the settings' while no block runs.
    QXVEffectDisplayFeed<QXVGraddoShifterNode::ViewState> displayFeed;
    std::uint64_t copiedPublication = 0;
    std::uint64_t drawnPublication = 0;
    float cachedFeedback = -1.0f;
    float decay = 0.0f;
    bool cachedMidSide = false;
    int backplateMode = -1; // the range mode the backplate was last drawn for
    std::vector<Line> firstLines, secondLines;
    int lanePaints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVGraddoShifterDisplay)
};

// The live spectrum of the shifter's output behind the response of its
// feedback band-pass, with a pad that drags the band's frequency (across) and
// width (up), Feedback on its third axis; one host gesture per parameter per
// press. Draws nothing before a node is set or while it is not prepared.
// Message thread.
class QXVGraddoShifterFilterDisplay : public QXVComponent
{
public:
    static constexpr juce::uint32 spectrumColour = QXVPalette::shifter::spectrum;

    explicit QXVGraddoShifterFilterDisplay(QXVProcessorInterface* processorInterface);
    ~QXVGraddoShifterFilterDisplay() override;

    // Points the band-pass display at the node's two feedback stages and the
    // pad at Frequency, BandWidth and Feedback of that module.
    void setNode(QXVGraddoShifterNode* newNode, int newModuleNumber);
    QXVGraddoShifterNode* getNode() const noexcept { return node; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void step(bool showing);

    QXVVariableBandpassDisplay& getBandpassDisplay() noexcept { return *bandpass; }
    QXVVariableBandpassDisplay::XYPad& getPad() noexcept;
    const juce::Path& getOutline() const noexcept { return outline; }

    int moduleNumber = -1;

private:
    std::unique_ptr<QXVVariableBandpassDisplay> bandpass;
    juce::Path outline;
    QXVGraddoShifterNode* node = nullptr;

    JUCE_DECLARE_NON_COPYABLE(QXVGraddoShifterFilterDisplay)
};
