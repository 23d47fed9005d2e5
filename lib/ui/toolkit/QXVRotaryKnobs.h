#pragma once

#include "ui/toolkit/QXVKnobLayers.h"
#include "ui/toolkit/QXVShadowRenderer.h"

// The rotary looks: a knob face under the modulation rings, in a group
// that answers the container's layout questions. Message thread.

// The layer group of every rotary look: the face and the rings on top.
class QXVRotaryKnobLayerGroup : public QXVKnobLayerGroupBase
{
public:
    QXVKnobLayerBase* knob = nullptr;
    QXVRotaryModulationRings* rings = nullptr;

    void repaintModulationLayer() override
    {
        if (rings != nullptr)
            rings->repaint();
    }
    juce::Slider::SliderStyle getSliderStyle() const override { return juce::Slider::LinearVertical; }
};

// The gear knob (style 3): a disc, a sweep-shaded dial, a gear outline that
// turns with the value and a short pointer.
class QXVRotaryGearKnob : public QXVKnobLayerBase
{
public:
    explicit QXVRotaryGearKnob(QXVParameterKnob& owner);

    juce::Point<float> centre{55.0f, 42.0f};
    float proportion = 0.0f;
    float angle = 0.0f;
    float diameter = 42.0f;
    juce::Path outline;
    QXVShadowRenderer discShadow, outlineShadow;

    // The gear outline of the embedded icon mapped onto the 32-pixel square
    // about the centre.
    static juce::Path makeGearOutline(juce::Point<float> centre);

    void paint(juce::Graphics& g) override;
};

class QXVRotaryGearKnobLayerGroup : public QXVRotaryKnobLayerGroup
{
public:
    juce::Rectangle<int> getContainerBounds() const override { return {0, 0, 110, 89}; }
    juce::Rectangle<int> getSliderBounds() const override { return {0, 0, 110, 72}; }
    juce::Rectangle<int> getModulationSliderBounds() const override { return {7, 13, 15, 15}; }
    juce::Rectangle<int> getModulationDropdownBounds() const override { return {7, 28, 15, 15}; }
    float getLabelWidthFactor() const override { return 0.8f; }
};
