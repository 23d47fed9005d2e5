#pragma once

#include "constants/QXVViewColours.h"
#include "dsp/filters/QXVLogSpacedCurve.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVXYPad.h"

#include <array>
#include <vector>

class QXVButton;
class QXVCoreEffectLfoPanel;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The phaser's notch display: the present left and right magnitude response
// over the spectra of the effect's input and output, under a pad (handle
// VioletHalo) whose x is the centre frequency on a 20 Hz .. 20 kHz log axis, y
// the feedback and the third parameter the spread.
//
// Once per frame while it shows, the display copies the node's published
// response of the last block and evaluates both channels over its point grid
// from that copy, so one picture shows one block and the running stages are
// never read here. Before the node is prepared it draws only its rounded
// background and starts no analyser. Message thread.
class QXVPardunePhaserNotchDisplay : public QXVComponent
{
public:
    class XYPad : public QXVXYPad
    {
    public:
        using QXVXYPad::QXVXYPad;
        // A logarithmic x axis between xMin and xMax (1000:1 for 20 .. 20000 Hz).
        float valueToX(float value) const override;
        float xToValue(float x) const override;
        // The value made legal for the x parameter (snapping, interval, range).
        float legaliseX(float value) const;
    };

    static constexpr juce::uint32 leftColour = QXVPalette::phaser::leftChannel;
    static constexpr juce::uint32 rightColour = QXVPalette::phaser::rightChannel;
    static constexpr juce::uint32 analyserColour = QXVPalette::phaser::analyser;
    static constexpr juce::uint32 backgroundColour = QXVPalette::phaser::notchBackground;
    static constexpr float cornerSize = 10.0f;

    explicit QXVPardunePhaserNotchDisplay(QXVProcessorInterface* processorInterface);
    ~QXVPardunePhaserNotchDisplay() override;

    // Binds the display and its pad (CenterFreq, Feedback, Spread); null unbinds.
    void setNode(QXVPardunePhaserNode* node, QXVParameter* centre, QXVParameter* feedback,
                 QXVParameter* spread);
    QXVPardunePhaserNode* getNode() const noexcept { return phaserNode; }
    bool isNodePrepared() const noexcept;

    // The y of a linear magnitude for a display of height h: 0 dB at 56.25 %
    // of h + 1, +36 dB and more at the top, below -36 dB at 1.01 (h + 1).
    static float magnitudeToY(float magnitude, float height) noexcept;

    // One frame: registers with the analysers while shown (and the node is
    // prepared), takes the newest response and repaints; hidden, leaves them.
    void step(bool showing);
    void vBlankCallback(double timestampSeconds) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The response copied last and the curves evaluated from it.
    const QXVPardunePhaserNode::ResponseState& getResponse() const noexcept { return response; }
    const std::vector<QXVCurvePoint>& getCurvePoints() const noexcept { return curvePoints; }
    const std::vector<float>& getLeftMagnitudes() const noexcept { return leftMagnitudes; }
    const std::vector<float>& getRightMagnitudes() const noexcept { return rightMagnitudes; }
    // Takes the node's newest response and evaluates the curves (what a frame does).
    bool refreshResponse();
    // Both curves over the point grid from the response held.
    void evaluateCurves();

    std::unique_ptr<XYPad> pad;

private:
    void leaveAnalysers();
    void buildPath(juce::Path& path, const std::vector<float>& magnitudes) const;

    juce::Path outline;
    QXVPardunePhaserNode* phaserNode = nullptr;
    std::vector<QXVCurvePoint> curvePoints;
    std::vector<float> leftMagnitudes, rightMagnitudes;
    QXVPardunePhaserNode::ResponseState response;
    // The node's blocks' response, or the settings' while no block runs.
    QXVEffectDisplayFeed<QXVPardunePhaserNode::ResponseState> displayFeed;
    std::uint64_t responseNumber = 0;
    bool hasResponse = false;
    bool registered = false;
    long long analysedHops = -1;
    juce::Path leftPath, rightPath;

    JUCE_DECLARE_NON_COPYABLE(QXVPardunePhaserNotchDisplay)
};

// The phaser effect's view: the notch display with its pad, centre
// frequency, bend, spread ("Center Spread"), stereo (the channels' offset,
// CenterSpread), mod balance, feedback, cross-feedback, the notch count, the
// mode and the LFO block, with three blend lines from the mod balance slider
// to the bend, centre and spread knobs (they take no clicks).
class QXVPardunePhaserView : public QXVEffectPanelBase
{
public:
    // The three lines, lit by how Mod Balance shares the LFO between Bend,
    // Centre and Spread. Follow the modulated value once per frame and
    // repaint only when it changes.
    class BlendLines : public QXVBlendLines
    {
    public:
        struct Line
        {
            std::vector<juce::Point<float>> points; // in view coordinates
            juce::Path path;                        // relative to the component
            juce::Point<float> start, end;          // relative to the component
        };
        static constexpr juce::uint32 unlitColour = QXVPalette::phaser::blendUnlit;
        static constexpr juce::uint32 litColour = QXVPalette::phaser::blendLit;

        explicit BlendLines(QXVProcessorInterface* processorInterface);
        // The lit amounts of the bend, centre and spread lines for a balance b.
        static std::array<float, 3> amountsFor(float balance) noexcept;
        void setShownValue(float value);
        int getPaintCount() const noexcept { return paints; }

        void paint(juce::Graphics& g) override;
        void resized() override;

        std::array<Line, 3> lines;

    private:
        int paints = 0;
    };

    QXVPardunePhaserView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVPardunePhaserView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void updateBypassState() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    static juce::String lfoDepthTooltip();
    // The notch count shown, rounded half away from zero.
    int getNotchCount() const;

    // Declared in the order of the view's construction.
    std::unique_ptr<QXVPardunePhaserNotchDisplay> notchDisplay;
    std::unique_ptr<QXVKnobContainer> centerFrequencyKnob, bendKnob, spreadKnob, modBalanceKnob, stereoKnob,
        feedbackKnob;
    std::unique_ptr<QXVButton> crossFeedbackButton;
    std::unique_ptr<QXVValueReadoutSlider> notchesSlider;
    std::unique_ptr<QXVDropdown> phaserModeDropdown;
    std::unique_ptr<QXVCoreEffectLfoPanel> lfoPanel;
    std::unique_ptr<BlendLines> blendLines;

    JUCE_DECLARE_NON_COPYABLE(QXVPardunePhaserView)
};
