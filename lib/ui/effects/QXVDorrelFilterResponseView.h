#pragma once

#include "dsp/effects/tone/QXVMultiBandBank.h"
#include "dsp/filters/QXVLogSpacedCurve.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "ui/effects/QXVEffectDragHandle.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVXYPad.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QXVDorrelFilterResponseView;

// The invisible 20-pixel strip over the crossover line: dragged sideways it
// moves the crossover frequency (one host gesture from the first change of a
// press to its release), double-clicked it returns it to its default (one
// gesture). A drag cut short by the editor closing ends its gesture here.
class QXVDorrelFilterResponse_XOverHandle : public QXVEffectDragHandle
{
public:
    QXVDorrelFilterResponse_XOverHandle(QXVProcessorInterface* processorInterface,
                                        QXVDorrelFilterResponseView* owner);
    ~QXVDorrelFilterResponse_XOverHandle() override;

    QXVDorrelFilterResponseView* owner;

    // Held by a press (the readout tag shows meanwhile).
    bool isHeld() const noexcept { return held; }
    bool isInGesture() const noexcept { return gestureOpen; }

    // The crossover in Hz at a position b (0..1) across the display.
    static float positionToFrequency(float b) noexcept;

private:
    void dragStarted() override;
    bool canMove() const override { return owner != nullptr; }
    void draggedTo() override;
    void dragEnded() override;
    void endGesture();

    bool held = false;
    bool gestureOpen = false;
    QXVParameter* gestureParameter = nullptr;
};

// The filter effect's response display: the node's input and output spectra,
// the filter's magnitude for the left and the right channel (mixed with the
// dry signal, and summed with the kept low band while the low crossover is
// on), the crossover as a line with a grip over a shaded low band, an XY pad
// for cutoff (log axis, 6 Hz to 22 kHz), resonance and morph, and the
// crossover handle.
//
// The curve is computed on the message thread from the node's published view
// state (or, while the slot renders no block, one built from the settings) on
// a filter and crossover of the display's own; the node's filter,
// bank and analysers are never touched. It is recomputed only when the
// published state differs from the one last drawn, the split flipped, or
// there is no curve yet. Nothing is read while the display is not showing
// (its analysers are told they are not shown). Message thread.
class QXVDorrelFilterResponseView : public QXVComponent
{
public:
    class XYPad : public QXVXYPad
    {
    public:
        using QXVXYPad::QXVXYPad;

        // Pixel x of a Cutoff value (a note value in note mapping); the
        // value made legal in Cutoff's range first.
        float xValueToPosition(float value) const;
        // The legal Cutoff value at a pixel x.
        float xPositionToValue(float x) const;
        // The readout's width and the y range from the bound parameters' ranges.
        void updateRanges();

        float valueToX(float value) const override { return xValueToPosition(value); }
        float xToValue(float x) const override { return xPositionToValue(x); }
        void parameterMappingChanged(const juce::String& parameterID) override;
    };

    explicit QXVDorrelFilterResponseView(QXVProcessorInterface* processorInterface);
    ~QXVDorrelFilterResponseView() override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;

    // One frame's work: showing as given (the frame callback passes whether it shows).
    void step(bool showing);

    // The y of a linear magnitude on a display of height h.
    static float magnitudeToY(float magnitude, float height) noexcept;
    // Points per pixel (low end, high end) of a model family.
    static std::pair<float, float> densityOf(int family) noexcept;
    // The x of a frequency on the 6 Hz .. 22 kHz axis across width w.
    static float frequencyToX(float frequency, float width) noexcept;

    QXVDorrelFilterNode* node = nullptr;
    QXVParameter* crossoverParameter = nullptr;
    bool crossoverActive = false;
    std::unique_ptr<XYPad> pad;
    std::unique_ptr<QXVDorrelFilterResponse_XOverHandle> crossoverHandle;

    const juce::Path& getLeftCurve() const noexcept { return leftCurve; }
    const juce::Path& getRightCurve() const noexcept { return rightCurve; }
    const juce::Path& getCrossoverLine() const noexcept { return crossoverLine; }
    bool isRightCurveDrawn() const noexcept { return !rightEqualsLeft; }
    const std::vector<QXVCurvePoint>& getPoints() const noexcept { return points; }
    const std::vector<float>& getLeftMagnitudes() const noexcept { return leftMagnitudes; }
    const std::vector<float>& getRightMagnitudes() const noexcept { return rightMagnitudes; }
    std::pair<float, float> getPointDensity() const noexcept { return pointDensity; }
    int getRecomputeCount() const noexcept { return recomputes; }
    int getReadCount() const noexcept { return reads; }
    // The left magnitude (linear) of the drawn curve nearest a frequency.
    float curveMagnitudeAt(float frequency) const;

    static constexpr float minimumFrequency = 6.0f;
    static constexpr float maximumFrequency = 22000.0f;

    // Rebuilds both curves from a published state (the frame does it only on a change).
    // Takes the newest view state, recomputes the curve when it changed and
    // places the crossover; false without a state.
    bool refresh();
    void recompute(const QXVDorrelFilterNode::ViewState& state);

private:
    void placeCrossover(const QXVDorrelFilterNode::ViewState& state);
    static bool sameState(const QXVDorrelFilterNode::ViewState& a,
                          const QXVDorrelFilterNode::ViewState& b) noexcept;

    juce::Path outline, leftCurve, rightCurve, crossoverLine;
    juce::ColourGradient fillGradient;
    std::vector<QXVCurvePoint> points;
    std::vector<float> leftMagnitudes, rightMagnitudes;
    std::pair<float, float> pointDensity{0.0f, 0.0f};
    bool rightEqualsLeft = true;
    QXVDorrelFilterNode::ViewState drawn;
    // The node's blocks' view state, or the settings' while no block runs.
    QXVEffectDisplayFeed<QXVDorrelFilterNode::ViewState> displayFeed;
    bool hasDrawn = false;
    QXVDorrelFilterNode::ViewCurve curve;
    std::unique_ptr<QXVMultiBandBank> bank;
    float curveRate = 0.0f;
    float bankRate = 0.0f;
    int recomputes = 0;
    int reads = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVDorrelFilterResponseView)
};
