#pragma once

#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVKnobLayers.h"
#include "ui/toolkit/QXVLevelMeterState.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowRenderer.h"

// The linear slider looks (QXVKnobLook::HorizontalSmall to HorizontalGlide): a
// track (the groove, and the meter wells of the meter looks), the modulation
// lines and a thumb at the value, in a group that answers the container's
// layout questions. All positions are in the slider's pixels. Message thread.

// A groove: a rounded rectangle in one colour with a numbered shadow, drawn
// before or after the fill; the shadow is rendered once and kept.
class QXVSliderGrooveTrack : public QXVKnobLayerBase
{
public:
    struct Look
    {
        float corner;
        juce::uint32 colour;
        QXVShadowLook::Look shadowStyle;
        bool shadowFirst;
        bool dryText; // "Dry" in the margin left of the groove
    };
    QXVSliderGrooveTrack(QXVParameterKnob& owner, const Look& look);

    juce::Rectangle<float> area;
    QXVShadowRenderer shadow;

    void paint(juce::Graphics& g) override;

private:
    const Look look;
};

class QXVSliderHorizontalGlideTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderHorizontalGlideTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {2.5f, QXVPalette::sliderLook::grooveTrack, QXVShadowLook::InsetBlackThin, false, false})
    {
    }
};
class QXVSliderHorizontalTinyTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderHorizontalTinyTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {2.5f, QXVPalette::sliderLook::grooveTrack, QXVShadowLook::InsetBlackThin, false, false})
    {
    }
};
class QXVSliderHorizontalDryWetTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderHorizontalDryWetTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {3.0f, QXVPalette::sliderLook::grooveTrack, QXVShadowLook::InsetBlackThin, false, true})
    {
    }
};
class QXVSliderVerticalMiniTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderVerticalMiniTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {2.0f, QXVPalette::sliderLook::grooveTrack, QXVShadowLook::InsetBlackThin, false, false})
    {
    }
};
class QXVSliderVerticalSmallTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderVerticalSmallTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {2.0f, QXVPalette::sliderLook::grooveTrack, QXVShadowLook::InsetBlackThin, false, false})
    {
    }
};
class QXVSliderHorizontalSmallTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderHorizontalSmallTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {4.0f, QXVPalette::sliderLook::raisedTrack, QXVShadowLook::ElevationBlack2, true, false})
    {
    }
};
// Keeps its shadow like the others: the groove never moves.
class QXVSliderHorizontalLargeTrack : public QXVSliderGrooveTrack
{
public:
    explicit QXVSliderHorizontalLargeTrack(QXVParameterKnob& o)
        : QXVSliderGrooveTrack(
              o, {5.0f, QXVPalette::sliderLook::raisedTrack, QXVShadowLook::ElevationBlack2, true, false})
    {
    }
};

// A 6-pixel bar marking the value, clipped to the groove: dark with a light
// middle line (horizontal), light with a dark one (vertical).
class QXVSliderBarThumb : public QXVKnobLayerBase
{
public:
    QXVSliderBarThumb(QXVParameterKnob& owner, bool vertical, float corner, bool wholePixels);

    juce::Rectangle<float> area;
    // The marker's centre at the last paint (tests).
    float lastPosition = 0.0f;

    void paint(juce::Graphics& g) override;

private:
    const bool vertical, wholePixels;
    const float corner;
};

class QXVSliderHorizontalGlideThumb : public QXVSliderBarThumb
{
public:
    explicit QXVSliderHorizontalGlideThumb(QXVParameterKnob& o) : QXVSliderBarThumb(o, false, 2.5f, true) {}
};
class QXVSliderHorizontalTinyThumb : public QXVSliderBarThumb
{
public:
    explicit QXVSliderHorizontalTinyThumb(QXVParameterKnob& o) : QXVSliderBarThumb(o, false, 2.5f, false) {}
};
class QXVSliderVerticalMiniThumb : public QXVSliderBarThumb
{
public:
    explicit QXVSliderVerticalMiniThumb(QXVParameterKnob& o) : QXVSliderBarThumb(o, true, 2.0f, false) {}
};
class QXVSliderVerticalSmallThumb : public QXVSliderBarThumb
{
public:
    explicit QXVSliderVerticalSmallThumb(QXVParameterKnob& o) : QXVSliderBarThumb(o, true, 2.0f, false) {}
};

// An upright 4 x 18 pill at the value.
class QXVSliderHorizontalDryWetThumb : public QXVKnobLayerBase
{
public:
    explicit QXVSliderHorizontalDryWetThumb(QXVParameterKnob& o) : QXVKnobLayerBase(o) {}
    juce::Rectangle<float> area;
    void paint(juce::Graphics& g) override;
};

// A cap across the slider's height with a dark stripe and a grip of four
// dots; its shadow is rendered again only when the cap moved.
class QXVSliderCapThumb : public QXVKnobLayerBase
{
public:
    struct Look
    {
        float capWidth, capHeight, stripeWidth, dotDiameter, dotOffset, firstDot, dotStep;
    };
    QXVSliderCapThumb(QXVParameterKnob& owner, const Look& look);

    juce::Rectangle<float> area;
    QXVShadowRenderer shadow;

    void paint(juce::Graphics& g) override;

private:
    const Look look;
};

class QXVSliderHorizontalLargeThumb : public QXVSliderCapThumb
{
public:
    explicit QXVSliderHorizontalLargeThumb(QXVParameterKnob& o)
        : QXVSliderCapThumb(o, {12.0f, 24.0f, 8.0f, 2.0f, 1.3f, 5.0f, 4.0f})
    {
    }
};
class QXVSliderHorizontalSmallThumb : public QXVSliderCapThumb
{
public:
    explicit QXVSliderHorizontalSmallThumb(QXVParameterKnob& o)
        : QXVSliderCapThumb(o, {8.0f, 16.0f, 4.0f, 1.5f, 0.85f, 3.0f, 3.0f})
    {
    }
};

// The stereo level meter inside a meter slider's groove: the level of the
// node that owns the slider's parameter ("OUTPUT_AMP_LEFT" and
// "OUTPUT_AMP_RIGHT"), a translucent slower level and a clip strip per bar.
// It animates itself once per frame and repaints only on a change.
class QXVSliderMeter : public QXVComponent
{
public:
    explicit QXVSliderMeter(QXVKnobLayerBase& layer);
    ~QXVSliderMeter() override;

    bool horizontal = true;
    QXVLevelMeterState state;
    juce::Rectangle<float> leftBar, rightBar;
    QXVKnobLayerBase& layer;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;
    void parentHierarchyChanged() override { showing.update(); }
    void visibilityChanged() override { showing.update(); }

    // The frame step itself (the frame callback runs it while the meter shows).
    void step(bool showing);
    int getPaintCount() const noexcept { return paintCount; }

private:
    int paintCount = 0;
    // Frames run only while the meter shows.
    QXVMeterShowingWatch showing{*this, [this] { step(false); }};
};

// A meter look's track: the two wells and the meter over them.
class QXVSliderMeterTrack : public QXVKnobLayerBase
{
public:
    QXVSliderMeterTrack(QXVParameterKnob& owner, bool horizontal);
    ~QXVSliderMeterTrack() override;

    juce::Rectangle<float> area, leftWell, rightWell;
    juce::Colour wellColour{QXVPalette::sliderLook::well};
    std::unique_ptr<QXVSliderMeter> meter;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    const bool horizontalLook;
};

class QXVSliderHorizontalMeterLargeTrack : public QXVSliderMeterTrack
{
public:
    explicit QXVSliderHorizontalMeterLargeTrack(QXVParameterKnob& o) : QXVSliderMeterTrack(o, true) {}
};
class QXVSliderVerticalMeterLargeTrack : public QXVSliderMeterTrack
{
public:
    explicit QXVSliderVerticalMeterLargeTrack(QXVParameterKnob& o) : QXVSliderMeterTrack(o, false) {}
};

// Two small tabs either side of the meter at the value.
class QXVSliderMeterTabThumb : public QXVKnobLayerBase
{
public:
    QXVSliderMeterTabThumb(QXVParameterKnob& owner, bool horizontal);
    juce::Rectangle<float> area;
    void paint(juce::Graphics& g) override;

private:
    const bool horizontalLook;
};

class QXVSliderHorizontalMeterLargeThumb : public QXVSliderMeterTabThumb
{
public:
    explicit QXVSliderHorizontalMeterLargeThumb(QXVParameterKnob& o) : QXVSliderMeterTabThumb(o, true) {}
};
class QXVSliderVerticalMeterLargeThumb : public QXVSliderMeterTabThumb
{
public:
    explicit QXVSliderVerticalMeterLargeThumb(QXVParameterKnob& o) : QXVSliderMeterTabThumb(o, false) {}
};

// The layer group of every slider look; its answers come from a table row.
class QXVSliderLayerGroup : public QXVKnobLayerGroupBase
{
public:
    struct Layout
    {
        juce::Slider::SliderStyle sliderStyle;
        juce::Rectangle<int> container, slider, modulationSlider, dropdown;
        bool buffered;
        float labelWidth;
        int labelTop;
        bool smallFont;
        juce::Justification justification;
        int placement;
    };
    explicit QXVSliderLayerGroup(const Layout& layout);

    QXVKnobLayerBase* track = nullptr;
    QXVSliderModulationLines* lines = nullptr;
    QXVSliderModulationLines* secondLines = nullptr;
    QXVKnobLayerBase* thumb = nullptr;

    void repaintModulationLayer() override;
    juce::Slider::SliderStyle getSliderStyle() const override { return layout.sliderStyle; }
    juce::Rectangle<int> getContainerBounds() const override { return layout.container; }
    juce::Rectangle<int> getSliderBounds() const override { return layout.slider; }
    juce::Rectangle<int> getModulationSliderBounds() const override { return layout.modulationSlider; }
    juce::Rectangle<int> getModulationDropdownBounds() const override { return layout.dropdown; }
    bool usesBufferedRendering() const override { return layout.buffered; }
    float getLabelWidthFactor() const override { return layout.labelWidth; }
    int getLabelTop() const override { return layout.labelTop; }
    juce::Font getLabelFont() const override;
    juce::Justification getLabelJustification() const override { return layout.justification; }
    int getLabelPlacement() const override { return layout.placement; }

    // The layout of a slider look (a rotary look gets the small horizontal one).
    static const Layout& layoutOf(QXVKnobLook::Look look);

private:
    const Layout layout;
};

#define QXV_SLIDER_GROUP(Name, look)                                                                         \
    class Name : public QXVSliderLayerGroup                                                                  \
    {                                                                                                        \
    public:                                                                                                  \
        Name() : QXVSliderLayerGroup(layoutOf(QXVKnobLook::look)) {}                                         \
    };
QXV_SLIDER_GROUP(QXVSliderHorizontalSmallLayerGroup, HorizontalSmall)
QXV_SLIDER_GROUP(QXVSliderVerticalSmallLayerGroup, VerticalSmall)
QXV_SLIDER_GROUP(QXVSliderVerticalMiniLayerGroup, VerticalMini)
QXV_SLIDER_GROUP(QXVSliderHorizontalLargeLayerGroup, HorizontalLarge)
QXV_SLIDER_GROUP(QXVSliderHorizontalMeterLargeLayerGroup, HorizontalMeterLarge)
QXV_SLIDER_GROUP(QXVSliderVerticalMeterLargeLayerGroup, VerticalMeterLarge)
QXV_SLIDER_GROUP(QXVSliderHorizontalTinyLayerGroup, HorizontalTiny)
QXV_SLIDER_GROUP(QXVSliderHorizontalDryWetLayerGroup, HorizontalDryWet)
QXV_SLIDER_GROUP(QXVSliderHorizontalGlideLayerGroup, HorizontalGlide)
#undef QXV_SLIDER_GROUP
