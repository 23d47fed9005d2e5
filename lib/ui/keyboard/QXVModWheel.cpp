/*
 * Provides a vertical wheel that edits one parameter by dragging, and a panel holding a pitch bend
 * wheel, a modulation wheel and a readout for the bend range. Pointer input becomes a value from 0
 * to 1 in mouseDrag and reaches the parameter through sendValue; changes from the parameter come
 * back through onParameterValueChanged. Both paths meet in displayedValue, from which paint places
 * the thumb. The panel's paint also hands each wheel its drawing style, depending on the selected
 * panel.
 */
#include "ui/keyboard/QXVModWheel.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "ui/keyboard/QXVTessalyKeyboard.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

QXVModWheel::QXVModWheel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVParameterControlBase(processorInterface)
{
    QXVComponent::setCachedImageEnabled(*this, true);
}

QXVModWheel::~QXVModWheel() = default;

void QXVModWheel::onParameterValueChanged(float, float plainValue)
{
    // sendValue stores the value before notifying, so an echo of the same value ends here without
    // another repaint.
    if (plainValue == displayedValue)
        return;
    displayedValue = plainValue;
    repaint();
}

// Each call is a complete gesture, so a drag produces one per movement. Without a bound parameter
// the wheel still moves.
void QXVModWheel::sendValue(float value)
{
    displayedValue = value;
    if (auto* p = getBoundParameter())
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost(value);
        p->endChangeGesture();
    }
    repaint();
}

void QXVModWheel::mouseDown(const juce::MouseEvent& e)
{
    // A press counts as a first drag step, so the thumb jumps to the pointer at once.
    mouseDrag(e);
}

void QXVModWheel::mouseDrag(const juce::MouseEvent& e)
{
    // Guards the division below. At height 108, y = 27 gives 1 - 0.25 = 0.75; positions beyond
    // either end are clamped.
    if (getHeight() < 1)
        return;
    const float value = 1.0f - static_cast<float>(e.getPosition().y) / static_cast<float>(getHeight());
    sendValue(juce::jlimit(0.0f, 1.0f, value));
}

void QXVModWheel::mouseUp(const juce::MouseEvent&)
{
    if (!springsBack)
        return;
    // Returns to the parameter's default, or to the middle when nothing is bound.
    auto* p = getBoundParameter();
    sendValue(p != nullptr ? p->getDefaultValue() : 0.5f);
}

void QXVModWheel::resized()
{
    // The track is inset by 4 pixels and serves as the clip for the thumb; the sizes stop at 0 for
    // very small bounds.
    track.clear();
    track.addRoundedRectangle(4.0f, 4.0f, static_cast<float>(std::max(getWidth() - 8, 0)),
                              static_cast<float>(std::max(getHeight() - 8, 0)), 4.0f);
}

// Maps displayedValue, taken as 0 to 1, to the top of the 9 pixel thumb. At height 108 the track
// spans 4 to 104, so value 0 gives 95, 0.5 gives 49.5 and 1 gives 4.
float QXVModWheel::getThumbTop() const noexcept
{
    const float innerHeight = static_cast<float>(std::max(getHeight() - 8, 0));
    const float lowest = innerHeight + 4.0f - 9.0f;
    return lowest + (4.0f - lowest) * displayedValue;
}

void QXVModWheel::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float innerWidth = std::max(w - 8.0f, 0.0f);
    const float innerHeight = std::max(h - 8.0f, 0.0f);
    if (flatStyle)
    {
        g.setColour(QXVPalette::grey8);
        g.drawRoundedRectangle(0.25f, 0.25f, std::max(w - 0.5f, 0.0f), std::max(h - 0.5f, 0.0f), 8.0f, 0.5f);
        g.setGradientFill(
            juce::ColourGradient(QXVPalette::grey7, 0.0f, 4.0f, QXVPalette::grey8, 0.0f, h - 8.0f, false));
        g.fillRoundedRectangle(4.0f, 4.0f, innerWidth, innerHeight, 4.0f);
    }
    else
    {
        // The image is fetched at the first paint that needs it and kept from then on.
        if (!background.getSource().isValid())
            background.setSource(QXVEmbeddedImages::get(QXVBinaryData::mod_wheel_background_png,
                                                        QXVBinaryData::mod_wheel_background_pngSize));
        background.draw(g, {0.0f, 0.0f, w, h}, this);
    }

    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(track);
    const float top = getThumbTop();
    const auto dark = QXVPalette::grey9;
    if (flatStyle)
    {
        g.setColour(dark);
    }
    else
    {
        juce::ColourGradient fill(dark, 0.0f, top, dark, 0.0f, top + 9.0f, false);
        // Fades the middle of the thumb to about three quarters opacity. The cast picks the 0 to
        // 255 overload of withAlpha; the float one expects 0 to 1.
        fill.addColour(0.5, dark.withAlpha(static_cast<juce::uint8>(0xbf)));
        g.setGradientFill(fill);
    }
    g.fillRoundedRectangle(4.0f, top, innerWidth, 9.0f, 2.0f);
}

//==============================================================================
QXVModWheelPanel::QXVModWheelPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    pitchBendWheel = std::make_unique<QXVModWheel>(processorInterface);
    pitchBendWheel->attachToParameter(pitchBendParameter);
    pitchBendWheel->springsBack = true;
    addAndMakeVisible(*pitchBendWheel);

    modWheel = std::make_unique<QXVModWheel>(processorInterface);
    modWheel->attachToParameter(modWheelParameter);
    modWheel->springsBack = false;
    addAndMakeVisible(*modWheel);

    pitchBendRangeReadout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    pitchBendRangeReadout->setFont(QXVFonts::inter10());
    auto& look = pitchBendRangeReadout->getLookAndFeelOfSlider();
    look.caption = "PB";
    look.captionColour = QXVPalette::grey2;
    pitchBendRangeReadout->getLabel().setTooltip(
        "Pitch Bend Range\n\nSet the pitch bend wheel's range in semitones.");
    pitchBendRangeReadout->getSlider().setRange(1.0, 48.0, 1.0);
    // Typed text is held to the slider's range: "60" becomes 48, and text without a number reads
    // as 0 and becomes 1.
    pitchBendRangeReadout->setTextConverters(
        [](float value, bool) { return juce::String(juce::roundToInt(value)); },
        [](const juce::String& text) { return static_cast<float>(juce::jlimit(1, 48, text.getIntValue())); });
    addAndMakeVisible(*pitchBendRangeReadout);
    // Attached once the range and the converters are in place, so they already apply to the bound
    // value.
    pitchBendRangeReadout->attachToProperty(pitchBendModule, "PitchBendRangeSemitone");
}

QXVModWheelPanel::~QXVModWheelPanel()
{
    pitchBendRangeReadout.reset();
    modWheel.reset();
    pitchBendWheel.reset();
}

int QXVModWheelPanel::half() const noexcept
{
    // Halves the width right of the 26 pixel margin: 144 gives 59, and 26 or less gives 0 rather
    // than a negative size.
    const int w = getWidth();
    return (w - std::min(w, 26)) / 2;
}

juce::Rectangle<int> QXVModWheelPanel::getCaptionArea() const noexcept
{
    // Starts where the readout ends, so the two captions sit side by side.
    return {26 + half(), 5, half(), 16};
}

void QXVModWheelPanel::resized()
{
    pitchBendRangeReadout->setBounds(26, 4, half(), 16);
    pitchBendWheel->setBounds(41, 23, 27, 108);
    modWheel->setBounds(100, 23, 27, 108);
}

void QXVModWheelPanel::paint(juce::Graphics& g)
{
    const bool playViewShown = QXVTessalyKeyboard::selectedPanelIdOf(processorInterface) == playView;
    // Repaints a wheel only when its style really changes; doing so on every pass would have
    // painting request more painting.
    for (auto* wheel : {pitchBendWheel.get(), modWheel.get()})
        if (wheel->flatStyle != playViewShown)
        {
            wheel->flatStyle = playViewShown;
            wheel->repaint();
        }
    if (playViewShown)
    {
        // Centres the divider between the wheels: right edge 68 and left edge 100 give 84.
        // Rounding down keeps the line on whole pixels if the sum is odd.
        const float x = static_cast<float>(pitchBendWheel->getRight() + modWheel->getX()) / 2.0f;
        g.setColour(QXVPalette::grey9);
        g.fillRect(juce::Rectangle<float>(std::floor(x), 8.0f, 1.0f, 126.0f));
    }
    else
    {
        if (!backplate.getSource().isValid())
            backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Keyboard_Left_Panel_Backplate_png,
                                                       QXVBinaryData::Keyboard_Left_Panel_Backplate_pngSize));
        backplate.draw(g, {24.0f, 0.0f, 119.0f, 142.0f}, this);
    }
    g.setColour(QXVPalette::grey2);
    g.setFont(QXVFonts::inter10());
    g.drawText("Mod", getCaptionArea(), juce::Justification::centred, false);
}
