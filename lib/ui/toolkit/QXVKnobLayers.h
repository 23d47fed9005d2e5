#pragma once

#include "constants/QXVToolkitColours.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QXVParameterKnob;
class QXVParameter;

// One drawing layer of a knob or slider look: a transparent component that
// fills its group (and so the slider) and never takes the mouse, so every
// click and drag reaches the slider beneath. Message thread.
class QXVKnobLayerBase : public QXVComponent
{
public:
    explicit QXVKnobLayerBase(QXVParameterKnob& owner);
    ~QXVKnobLayerBase() override;

    static int getNumInstances() noexcept;

    QXVParameterKnob& owner;

protected:
    // The slider's value as a proportion of its length, 0..1.
    float proportion() const;
    // The rotary angle of a proportion, limited to the slider's start..end.
    float angleOf(float proportion) const;
};

// The look of a knob or slider: one mouse-transparent child of the slider
// holding its drawing layers, bottom to top, each filling the group, and
// answering the container's layout questions. Rectangles are in the
// container's coordinates. Message thread.
class QXVKnobLayerGroupBase : public juce::Component
{
public:
    QXVKnobLayerGroupBase();
    ~QXVKnobLayerGroupBase() override;

    static int getNumInstances() noexcept;

    // Repaints the layer that shows the modulation (the container's frame
    // callback calls it when the live values changed).
    virtual void repaintModulationLayer() = 0;
    virtual void repaintAllLayers();
    // After a change of the slider's value alone: what lies beneath the
    // group is not painted again, only the layers.
    void repaintForValue();
    virtual juce::Slider::SliderStyle getSliderStyle() const = 0;
    virtual juce::Rectangle<int> getContainerBounds() const = 0;
    virtual juce::Rectangle<int> getSliderBounds() const = 0;
    virtual juce::Rectangle<int> getModulationSliderBounds() const = 0;
    virtual juce::Rectangle<int> getModulationDropdownBounds() const = 0;
    virtual juce::Colour getAlternateLabelColour() const
    {
        return juce::Colour(QXVPalette::knobLayer::alternateLabel);
    }
    virtual juce::Colour getLabelColour() const { return juce::Colour(QXVPalette::knobLayer::label); }
    virtual bool resizesContainer() const { return true; }
    virtual bool usesBufferedRendering() const { return true; }
    virtual bool showsValueLabel() const { return true; }
    virtual float getLabelWidthFactor() const = 0;
    // 0: the default placement (container height - 20, 16 high).
    virtual int getLabelTop() const { return 0; }
    virtual juce::Font getLabelFont() const;
    virtual juce::Justification getLabelJustification() const { return juce::Justification::centredBottom; }
    // 0 centred in the container, 1 centred under the slider, else at x 0.
    virtual int getLabelPlacement() const { return 0; }

    // Adds a layer on top of the others (owned, visible, mouse-transparent).
    template <typename Layer> Layer& addLayer(std::unique_ptr<Layer> layer)
    {
        auto& added = *layer;
        addAndMakeVisible(added);
        layers.push_back(std::move(layer));
        return added;
    }
    int getNumLayers() const noexcept { return static_cast<int>(layers.size()); }
    QXVKnobLayerBase& getLayer(int index) const { return *layers[static_cast<size_t>(index)]; }

    void resized() override;

private:
    void repaintLayers(bool valueOnly);
    std::vector<std::unique_ptr<QXVKnobLayerBase>> layers;
};

// Around a rotary knob: the value track with its pointer, the ring of the
// routing the container's modulation slider shows, and the randomisation
// arc of a linked randomisation bar.
class QXVRotaryModulationRings : public QXVKnobLayerBase,
                                 private QXVModulationManager::Listener,
                                 private QXVModulationHighlightState::Listener
{
public:
    explicit QXVRotaryModulationRings(QXVParameterKnob& owner);
    ~QXVRotaryModulationRings() override;

    juce::Point<float> centre;
    float ringThickness = 3.0f;
    float ringGap = 1.0f;
    float trackThickness = 2.0f;
    float knobDiameter = 42.0f;
    float trackRadius = 27.0f;

    float ringRadius = 0.0f;
    float lastValueAngle = 0.0f;
    float lastModulatedAngle = 0.0f;
    bool highlighted = false;

    // One stroke of the rings: an arc between two angles (radians, 0 up,
    // clockwise) or the pointer (a radial line at `from`). A stroke that is
    // not drawn keeps its place, so that pictures compare stroke by stroke.
    struct Stroke
    {
        float from = 0.0f, to = 0.0f, radius = 0.0f, thickness = 0.0f;
        juce::uint32 colour = 0;
        bool rounded = false, pointer = false, drawn = false;
    };
    // What a paint of the rings draws, bottom to top.
    struct Picture
    {
        static constexpr int maxStrokes = 16;
        std::array<Stroke, maxStrokes> strokes{};
        int numStrokes = 0;
        bool valid = false;
    };

    // The picture of the present state (value, routing, live modulation).
    Picture makePicture();
    // A frame's refresh: repaints only the areas of the strokes whose ends
    // moved by a visible amount (a quarter of a device pixel at their
    // radius), or everything when another part of the look changed. True
    // when anything was repainted.
    bool refreshFrame();
    // Repaints everything with the present state.
    void repaintWhole();
    // The picture on screen (a partial paint draws it; a whole one renews it).
    const Picture& getShownPicture() const noexcept { return shown; }

    void enablementChanged() override;
    void paint(juce::Graphics& g) override;

    // How often the layer painted, and how often a frame repainted part or
    // all of it (tests).
    int getPaintCount() const noexcept { return paintCount; }
    int getFrameRepaintCount() const noexcept { return frameRepaints; }
    // The areas the last frame's refresh repainted (the whole layer's bounds
    // when it repainted everything; empty when nothing).
    const juce::RectangleList<int>& getLastFrameAreas() const noexcept { return lastFrameAreas; }
    // The copy of the face and the panel beneath the rings: a frame of a
    // moving ring paints the copy and the rings, and nothing beneath.
    QXVBackdrop& getBackdrop() noexcept { return backdrop; }

private:
    void connectionBypassChanged(int parameterIndex, int modulatorIndex) override;
    void modulationHighlightChanged() override;
    // The container's selected modulator when it is routed into the parameter; else -1.
    int routedSelectedModulator() const;
    // Adds an arc between proportions of the rotary range (drawn unless empty).
    void addArc(Picture& picture, float from, float to, float radius, float thickness, juce::Colour colour,
                bool roundedEnds) const;
    void drawStroke(juce::Graphics& g, const Stroke& stroke);
    // The area a stroke's ends sweep from one angle to another, with its width and edges.
    juce::Rectangle<int> sweptArea(float fromAngle, float toAngle, const Stroke& stroke) const;
    juce::Rectangle<int> strokeArea(const Stroke& stroke) const;
    float deviceScale() const;

    juce::Path trackPath;
    Picture shown;
    juce::RectangleList<int> lastFrameAreas;
    int paintCount = 0;
    int frameRepaints = 0;
    QXVBackdrop backdrop{*this};
};

// Over a linear slider: the filled value part of the track and the bar of
// the routing the container's modulation slider shows.
class QXVSliderModulationLines : public QXVKnobLayerBase
{
public:
    explicit QXVSliderModulationLines(QXVParameterKnob& owner);

    juce::Rectangle<float> trackArea;
    float barThickness = 2.0f;
    float barCornerRadius = 1.0f;
    float trackCornerRadius = 0.0f;
    bool clipAlongAxisOnly = false;
    bool vertical = false;
    bool centredBar = true;
    bool roundedValueFill = true;
    juce::Colour valueFillColour{QXVPalette::knobLayer::valueFill};

    float lastValue = 0.0f;

    void paint(juce::Graphics& g) override;

    int getPaintCount() const noexcept { return paintCount; }

private:
    // A bar of the layer's thickness and placement from proportion `from`
    // spanning `span` (negative: towards the start).
    juce::Rectangle<float> barFor(float from, float span) const;
    int paintCount = 0;
};

// Shared pieces of the modulation layers.
namespace QXVKnobModulation
{
// The depth modulator of the routing from k into parameter p: the source
// feeding its depth input, -1 when none (or not a modulation source).
int depthModulatorOf(QXVProcessorInterface* processor, const QXVParameter& p, int k);
// Whether the routing's depth input is connected.
bool hasDepthModulation(QXVProcessorInterface* processor, const QXVParameter& p, int k);
// The colour pair of a depth-modulated routing from k into parameter p (its
// global index `index`), as rings and sliders draw it: the routing's own pair
// while k is the displayed modulator, else the pair of its depth modulator.
QXVModulationManager::Colours depthRoutingColours(QXVProcessorInterface* processor,
                                                  QXVModulationManager& modulation, const QXVParameter& p,
                                                  int index, int k);
// Whether any of the parameter's 47 modulation inputs is connected.
bool anyInputConnected(QXVProcessorInterface* processor, const QXVParameter& p);
// The routing's live amount as the engine applied it last (0 without a node).
float liveAmount(QXVProcessorInterface* processor, const QXVParameter& p, int k);
} // namespace QXVKnobModulation
