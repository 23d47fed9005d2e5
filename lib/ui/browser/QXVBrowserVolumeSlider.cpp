#include "QXVBrowserVolumeSlider.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVPalette.h"

void QXVBrowserVolumeSliderLnF::drawLinearSlider(juce::Graphics& g, int x, int, int width, int,
                                                 float sliderPos, float, float, juce::Slider::SliderStyle,
                                                 juce::Slider&)
{
    const float left = static_cast<float>(x);
    g.setColour(QXVPalette::grey7);
    g.fillRoundedRectangle(left, 3.0f, static_cast<float>(width), 2.0f, 2.0f);
    g.setColour(QXVPalette::grey4);
    g.fillRoundedRectangle(left, 3.0f, sliderPos, 2.0f, 2.0f);
    g.setColour(QXVPalette::grey2);
    g.fillEllipse(sliderPos - 4.0f, 0.0f, 8.0f, 8.0f);
}

QXVBrowserVolumeSlider::QXVBrowserVolumeSlider(QXVProcessorInterface* processorInterface)
    : QXVValueTreeControlBase(processorInterface)
{
    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setRange(minimumDb, maximumDb, 0.0);
    setDoubleClickReturnValue(true, resetDb, juce::ModifierKeys::altModifier);
    lookAndFeel = std::make_unique<QXVBrowserVolumeSliderLnF>();
    setLookAndFeel(lookAndFeel.get());
    setTooltip("Preview Volume");
    attachToSharedProperty(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB);
}

QXVBrowserVolumeSlider::~QXVBrowserVolumeSlider()
{
    if (&getLookAndFeel() == lookAndFeel.get())
        setLookAndFeel(nullptr);
    lookAndFeel.reset();
    detachFromProperty();
}

void QXVBrowserVolumeSlider::onPropertyValueChanged(const juce::Identifier&)
{
    // A property that went away (a session being restored) is not 0 dB: the
    // slider waits for the value that comes next.
    const auto present = getPropertyValueOr(juce::var());
    if (present.isVoid())
        return;
    const double value = static_cast<double>(present);
    setValue(static_cast<double>(static_cast<float>(value)), juce::sendNotificationAsync);
}

void QXVBrowserVolumeSlider::valueChanged()
{
    const float value = static_cast<float>(getValue());
    // A value that came from the property goes back to it only when the
    // slider changed it (limited it to the range).
    const auto present = getPropertyValueOr(juce::var());
    if (!present.isVoid() && static_cast<float>(static_cast<double>(present)) == value)
        return;
    setPropertyValue(juce::var(static_cast<double>(value)));
}
