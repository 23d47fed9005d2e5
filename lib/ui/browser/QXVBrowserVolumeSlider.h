#pragma once

#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The look of the preview volume: a 2-pixel track at y 3, filled up to the
// slider position, and an 8-pixel thumb circle at the top.
class QXVBrowserVolumeSliderLnF : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minPos, float maxPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider&) override { return 4; }
};

// The browser's preview level, -30 to 0 dB, bound to the session tree's
// BROWSER_PREVIEW_PLAYER_LEVEL_DB: every slider follows the property (a
// missing one moves nothing), and a move writes it back only when it differs
// in single precision. Double-click and Alt-click return to -6 dB. Message thread.
class QXVBrowserVolumeSlider : public juce::Slider, public QXVValueTreeControlBase
{
public:
    static constexpr double minimumDb = -30.0;
    static constexpr double maximumDb = 0.0;
    static constexpr double resetDb = -6.0;

    explicit QXVBrowserVolumeSlider(QXVProcessorInterface* processorInterface);
    ~QXVBrowserVolumeSlider() override;

    void valueChanged() override;

protected:
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    std::unique_ptr<QXVBrowserVolumeSliderLnF> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserVolumeSlider)
};
