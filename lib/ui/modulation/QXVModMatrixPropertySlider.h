#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct QXVParameterRange;

// The small horizontal slider of a mod-matrix row: one normalised value in
// -1..1 (a routing's amount or depth range) drawn as a bar growing out of the
// centre, with the value in the destination's units in an editable label
// below. Bound to a node state property it writes the property; unbound the
// row drives it. Hovering an enabled slider highlights its modulator and lets
// the destination's control show the amount (the custom modulation
// messages). Message thread.
class QXVModMatrixPropertySlider : public juce::Slider,
                                   public juce::Slider::Listener,
                                   public QXVValueTreeControlBase
{
public:
    static constexpr int defaultWidth = 136;
    static constexpr int defaultHeight = 30;
    // A full sweep, -1 to 1, takes this many pixels of horizontal drag.
    static constexpr int fullDragPixels = 185;

    // Draws the track, the value bar and the handle; clicks pass to the slider.
    class SliderLayer : public QXVComponent
    {
    public:
        SliderLayer(QXVProcessorInterface* processorInterface, QXVModMatrixPropertySlider* owner);
        void paint(juce::Graphics& g) override;

        // The bar's outer end, where the handle sits, for a value d.
        float handleCentreFor(double d) const noexcept;
        // The value bar's left edge and width for a value d.
        juce::Range<float> barFor(double d) const noexcept;

        QXVModMatrixPropertySlider* const owner;
        juce::Rectangle<float> barBounds{7.0f, 7.0f, 122.0f, 6.0f};
        bool bipolar = false;
        QXVShadowRenderer handleShadow;
        int paintCount = 0;
    };

    explicit QXVModMatrixPropertySlider(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixPropertySlider() override;

    // Chooses the display from the converter of the active range: signed
    // numbers, decibels or degrees over -span..span, else percent.
    void setDisplayMode(const juce::Array<QXVParameterRange>& ranges, int activeRangeIndex);
    void setPercentDisplay();

    // The row's polarity: how the value bar grows.
    void setBipolar(bool shouldBeBipolar);
    bool isBipolar() const noexcept { return layer.bipolar; }

    bool isBound() const noexcept { return !getBoundProperty().isNull(); }
    SliderLayer& getLayer() noexcept { return layer; }
    QXVLabel& getValueLabel() noexcept { return valueLabel; }
    const juce::NormalisableRange<double>& getDisplayRange() const noexcept { return displayRange; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void resized() override;
    void paint(juce::Graphics&) override {}

    void sliderValueChanged(juce::Slider* slider) override;

    SliderLayer layer;
    QXVLabel valueLabel;
    std::function<juce::String(float value, bool withUnit)> valueToText;
    std::function<float(const juce::String& text)> textToValue;
    juce::NormalisableRange<double> sliderRange{-1.0, 1.0, 0.0, 1.0, true};
    juce::NormalisableRange<double> displayRange{0.0, 1.0, 0.0, 1.0};
    int modulatorIndex = -1;
    int parameterIndex = -1;

protected:
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    void updateLabel();
    void labelTextTyped();
    void postCustomModulation(const char* name);
    double displayScale() const noexcept { return juce::jmax(displayRange.end, displayRange.start); }

    QXVProcessorInterface* const processorInterface;

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixPropertySlider)
};
