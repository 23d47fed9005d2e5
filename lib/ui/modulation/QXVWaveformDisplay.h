#pragma once

#include "dsp/modulators/QXVMorphingLFO.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVComponent.h"

#include <cstdint>
#include <vector>

// The picture of one cycle of a morphing LFO: on every frame it copies the
// snapshot the LFO node published at its last block into an LFO of its own,
// samples that LFO's shape across its width through the const shape
// functions (nothing of the node's LFO is read or written), and draws it
// scaled by the level over a dim full-level ghost, with a centre-fading fill
// and the playhead at the node's phase. While the phase or fade slider of
// its owner is dragged it also shows the phase start and the fade ramp.
// Frames that bring no new snapshot and no preview change repaint nothing;
// a frame that only moves the playhead repaints the playhead's old and new
// columns over the shape, whose paths and stroke outlines are kept until the
// sampled shape changes. It paints its whole area over a copy of the plate
// beneath, so those columns repaint none of its ancestors. Message thread.
class QXVWaveformDisplay : public QXVComponent
{
public:
    static const juce::Colour ghostColour, curveColour, playheadColour, previewColour;

    explicit QXVWaveformDisplay(QXVProcessorInterface* processorInterface);
    ~QXVWaveformDisplay() override;

    // The LFO node shown (a module number; one without a morphing LFO shows nothing).
    void setModuleNumber(int module);
    int getModuleNumber() const noexcept { return moduleNumber; }

    // Written by the owner while its phase or fade slider is dragged.
    void setPreview(bool active, float phase, float fadeRatio);
    bool previewActive = false;
    float previewPhase = 0.0f;
    float fadeRatio = 0.0f;

    // Takes the node's latest snapshot; false when there is none. The frame
    // callback and paint call it.
    bool takeSnapshot();
    // The shape at a phase (0..1) of the last snapshot, with its polarity, held to 0..1.
    float sampleAt(double phase) const noexcept;
    // The playhead's phase and the present value of the last snapshot.
    double playheadPhase() const noexcept;
    float presentValue() const noexcept;
    float displayLevel() const noexcept;
    // y of a value at a scale: (1 - v s) plotH + 24.
    float valueToY(float value, float scale) const noexcept;
    int getPlotHeight() const noexcept { return plotHeight; }
    const std::vector<float>& getSamples() const noexcept { return samples; }
    int getPaintCount() const noexcept { return paintCount; }
    // How often the picture of the plate and the shape (what a playhead
    // frame draws its columns over) was rendered (tests).
    int getShapeLayerRenders() const noexcept { return shapeLayerRenders; }
    // The area the playhead and its dot cover at the last snapshot.
    juce::Rectangle<int> playheadArea() const noexcept;

    void resized() override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;
    void visibilityChanged() override;
    QXVBackdrop& getBackdrop() noexcept { return backdrop; }
    void parentHierarchyChanged() override;
    void updateFrameCallback();

private:
    QXVSynthMorphingLFONode* findNode() const;
    // Samples the shape of the held snapshot; true when it differs from the cached one.
    bool sampleShape();
    void buildShapePaths(float physicalScale);
    // Draws the ghost, the fill and the curve.
    void drawShape(juce::Graphics& g);
    // Draws the plate beneath and the shape from their picture at the
    // paint's device scale, rendering it again when either changed.
    void drawShapeLayer(juce::Graphics& g, float physicalScale);
    bool fadeRampShown() const;

    int moduleNumber = -1;
    QXVSynthMorphingLFONode::DisplaySnapshot snapshot;
    bool hasSnapshot = false;
    std::uint64_t shownPublication = 0, paintedPublication = 0;
    QXVMorphingLFO displayLfo;
    std::vector<float> samples, sampling;
    float sampledLevel = -1.0f;
    bool shapeDirty = true, pathsDirty = true;
    float pathsScale = 0.0f;
    juce::Path ghostPath, curvePath, fillPath, ghostStroke, curveStroke;
    juce::Rectangle<int> paintedPlayhead;
    QXVBackdrop backdrop{*this};
    float paintedPlayheadX = -1.0f, paintedPlayheadY = -1.0f;
    int plotHeight = 0;
    int paintCount = 0;
    // The plate and the shape at the device scale, with what they were drawn from.
    juce::Image shapeLayer;
    float shapeLayerScale = 0.0f;
    int shapeLayerBackdrop = -1, shapeLayerPaths = -1, pathBuilds = 0, shapeLayerRenders = 0;
    bool shownPreview = false;
    float shownPreviewPhase = 0.0f, shownFadeRatio = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(QXVWaveformDisplay)
};
