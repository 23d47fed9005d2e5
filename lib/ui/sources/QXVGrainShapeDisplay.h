#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class QXVParameter;
class QXVTessalyNode;

// The window of one grain as the grain shape, its skew and their random
// amounts make it: the engine's own window function over the curve area.
// With a random amount above 0 every frame draws a fresh random grain (from
// a generator only this display advances); otherwise it redraws only when a
// knob moved. Reads engine values only. Message thread.
class QXVGrainShapeDisplay : public QXVComponent
{
public:
    static constexpr juce::uint32 strokeColour = QXVPalette::grainShapeDisplay::stroke;
    static constexpr juce::uint32 fillTopColour = QXVPalette::grainShapeDisplay::fillTop;
    static constexpr juce::uint32 fillBottomColour = QXVPalette::grainShapeDisplay::fillBottom;

    explicit QXVGrainShapeDisplay(QXVProcessorInterface* processorInterface);
    ~QXVGrainShapeDisplay() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    // The frame's work without the showing test: reads, randomises and clamps
    // the values; true when the picture changed.
    bool updateShownValues();

    float getShownShape() const noexcept { return shownShape; }
    float getShownSkew() const noexcept { return shownSkew; }
    juce::Rectangle<float> getCurveArea() const noexcept { return {x0, y0, curveWidth, curveHeight}; }
    const std::vector<float>& getCurveValues() const noexcept { return curve; }
    int getPictureChanges() const noexcept { return pictureChanges; }
    juce::Random& getRandom() noexcept { return random; }

private:
    QXVTessalyNode* synthNode = nullptr;
    QXVParameter* shape = nullptr;
    QXVParameter* shapeRandom = nullptr;
    QXVParameter* skew = nullptr;
    QXVParameter* skewRandom = nullptr;
    juce::Random random;
    std::vector<float> curve;
    float shownShape = -10000.0f, shownSkew = -10000.0f;
    juce::Path outline;
    float x0 = 0.0f, y0 = 0.0f, curveWidth = 0.0f, curveHeight = 0.0f;
    int pictureChanges = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVGrainShapeDisplay)
};
