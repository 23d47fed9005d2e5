#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVKnobLayers.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVStillPart.h"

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
            rings->repaintWhole();
    }
    juce::Slider::SliderStyle getSliderStyle() const override { return juce::Slider::LinearVertical; }
};

// The gear knob (Gear): a disc, a sweep-shaded dial, a gear outline that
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
    // The disc and its shadow beneath the turning dial.
    QXVStillPart still;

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

// The macro knobs (MacroSmall and MacroLarge): a face with soft shadows, a well, a cap
// with a lit rim, a sweep-shaded dial that turns with the value and a pointer.
class QXVRotaryMacroKnob : public QXVKnobLayerBase
{
public:
    // The numbers in which the small and the large macro knob differ.
    struct Look
    {
        juce::uint32 faceTop;
        float wellDiameter, capDiameter, dialDiameter, sweepSize, pointerOuter, pointerInner,
            pointerThickness;
        bool crescentRim; // the large knob's rim; the small one fills its cap three times
    };

    QXVRotaryMacroKnob(QXVParameterKnob& owner, const Look& look);

    juce::Point<float> centre;
    float proportion = 0.0f;
    float angle = 0.0f;
    float diameter = 60.0f;
    QXVShadowRenderer faceShadow, faceCastShadow, capShadow;
    // The face, well and cap beneath the turning dial.
    QXVStillPart still;

    void paint(juce::Graphics& g) override;

private:
    const Look look;
};

class QXVRotaryMacroSmallKnob : public QXVRotaryMacroKnob
{
public:
    explicit QXVRotaryMacroSmallKnob(QXVParameterKnob& owner);
};

class QXVRotaryMacroLargeKnob : public QXVRotaryMacroKnob
{
public:
    explicit QXVRotaryMacroLargeKnob(QXVParameterKnob& owner);
};

// The steel mini knob face (MacroMini, LightSteelMini, DarkSteelMini): a 30-pixel metal face with a
// brushed cap; the dark and the light face differ only in the cap's colours.
class QXVRotarySteelMiniKnob : public QXVKnobLayerBase
{
public:
    QXVRotarySteelMiniKnob(QXVParameterKnob& owner, juce::uint32 capDark, juce::uint32 capLight);

    juce::Point<float> centre{23.0f, 23.0f};
    float diameter = 30.0f;
    QXVShadowRenderer outerShadow, wideShadow, capShadow;
    float value = 0.0f;
    float valueAngle = 0.0f;
    // The cap pattern's rotation at the last paint (tests).
    float capRotation = 0.0f;
    // The parts beneath the turning cap, and the cap's edges over it: a value
    // change paints only the cap's pattern and the pointer afresh.
    QXVStillPart still, edges;

    void paint(juce::Graphics& g) override;

private:
    const juce::uint32 capDark, capLight;
};

class QXVRotaryDarkSteelMiniKnob : public QXVRotarySteelMiniKnob
{
public:
    explicit QXVRotaryDarkSteelMiniKnob(QXVParameterKnob& owner)
        : QXVRotarySteelMiniKnob(owner, QXVPalette::rotaryKnob::darkSteelCapDark,
                                 QXVPalette::rotaryKnob::darkSteelCapLight)
    {
    }
};

class QXVRotaryLightSteelMiniKnob : public QXVRotarySteelMiniKnob
{
public:
    explicit QXVRotaryLightSteelMiniKnob(QXVParameterKnob& owner)
        : QXVRotarySteelMiniKnob(owner, QXVPalette::rotaryKnob::lightSteelCapDark,
                                 QXVPalette::rotaryKnob::lightSteelCapLight)
    {
    }
};

class QXVRotaryMacroSmallKnobLayerGroup : public QXVRotaryKnobLayerGroup
{
public:
    juce::Rectangle<int> getContainerBounds() const override { return {0, 0, 144, 108}; }
    juce::Rectangle<int> getSliderBounds() const override { return {20, 0, 104, 90}; }
    juce::Rectangle<int> getModulationSliderBounds() const override { return {14, 22, 15, 15}; }
    juce::Rectangle<int> getModulationDropdownBounds() const override { return {14, 38, 15, 15}; }
    float getLabelWidthFactor() const override { return 0.8f; }
};

class QXVRotaryMacroLargeKnobLayerGroup : public QXVRotaryKnobLayerGroup
{
public:
    juce::Rectangle<int> getContainerBounds() const override { return {0, 0, 218, 152}; }
    juce::Rectangle<int> getSliderBounds() const override { return {30, 0, 158, 134}; }
    juce::Rectangle<int> getModulationSliderBounds() const override { return {24, 24, 24, 24}; }
    juce::Rectangle<int> getModulationDropdownBounds() const override { return {24, 52, 24, 24}; }
    float getLabelWidthFactor() const override { return 0.8f; }
};

class QXVRotaryMacroMiniKnobLayerGroup : public QXVRotaryKnobLayerGroup
{
public:
    juce::Rectangle<int> getContainerBounds() const override { return {0, 0, 80, 85}; }
    juce::Rectangle<int> getSliderBounds() const override { return {17, 26, 46, 46}; }
    juce::Rectangle<int> getModulationSliderBounds() const override { return {9, 15, 15, 15}; }
    juce::Rectangle<int> getModulationDropdownBounds() const override { return {56, 15, 15, 15}; }
    float getLabelWidthFactor() const override { return 0.85f; }
};

// LightSteelMini (light face) and DarkSteelMini (dark face).
class QXVRotarySteelMiniKnobLayerGroup : public QXVRotaryKnobLayerGroup
{
public:
    juce::Rectangle<int> getContainerBounds() const override { return {0, 0, 88, 66}; }
    juce::Rectangle<int> getSliderBounds() const override { return {21, 7, 46, 46}; }
    juce::Rectangle<int> getModulationSliderBounds() const override { return {6, 8, 15, 15}; }
    juce::Rectangle<int> getModulationDropdownBounds() const override { return {6, 23, 15, 15}; }
    float getLabelWidthFactor() const override { return 0.85f; }
};
class QXVRotaryLightSteelMiniKnobLayerGroup : public QXVRotarySteelMiniKnobLayerGroup
{
};
class QXVRotaryDarkSteelMiniKnobLayerGroup : public QXVRotarySteelMiniKnobLayerGroup
{
};
