/*
 * Shows and edits one value in -1..1, keeping the slider, the label below it and, when bound, a
 * node state property in step. A drag ends in sliderValueChanged(), which writes the property; a
 * property change ends in onPropertyValueChanged(), which sets the slider without notifying; typed
 * text goes through labelTextTyped(). The layer paints from the slider's value and the label shows
 * that value times displayScale(), so code that sets the value silently has to repaint the layer
 * and refresh the label itself.
 */
#include "QXVModMatrixPropertySlider.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/session/QXVMessageManager.h"
#include "parameters/QXVParameterDefinition.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace
{
constexpr juce::uint32 trackColour = 0xff1c1f24;
constexpr juce::uint32 barColour = 0xff8d7aff;
constexpr juce::uint32 greyColour = 0xff6f788a;
constexpr juce::uint32 handleFaceColour = 0xff353d47;
constexpr juce::uint32 labelColour = 0xffe4e4eb;
constexpr int handleShadowStyle = 18;

// Builds both directions from the same range, so the number the label prints and the number read
// back from typing share one scale.
template <typename Converter>
void bindConverterPair(const juce::NormalisableRange<double>& range,
                       std::function<juce::String(float, bool)>& toText,
                       std::function<float(const juce::String&)>& toValue)
{
    toText = QXVValueToTextFunction<Converter>{Converter(range)};
    toValue = QXVTextToValueFunction<Converter>{Converter(range)};
}
} // namespace

//==============================================================================
QXVModMatrixPropertySlider::SliderLayer::SliderLayer(QXVProcessorInterface* processorInterface,
                                                     QXVModMatrixPropertySlider* o)
    : QXVComponent(processorInterface), owner(o)
{
    handleShadow.setStyle(handleShadowStyle);
}

juce::Range<float> QXVModMatrixPropertySlider::SliderLayer::barFor(double value) const noexcept
{
    const float d = static_cast<float>(value);
    const float x = barBounds.getX();
    const float w = barBounds.getWidth();
    if (bipolar)
    {
        const float e = std::abs(w * d);
        return {x + w / 2.0f - e / 2.0f, x + w / 2.0f + e / 2.0f};
    }
    const float e = std::abs((w / 2.0f) * d);
    const float left = d >= 0.0f ? x + w / 2.0f : x + w / 2.0f - e;
    return {left, left + e};
}

// The sign picks the end, because a bipolar bar is the same for d and -d and only the handle tells
// them apart. At 0 the bar has no width and the handle sits on the centre.
float QXVModMatrixPropertySlider::SliderLayer::handleCentreFor(double value) const noexcept
{
    const auto bar = barFor(value);
    return value >= 0.0 ? bar.getEnd() : bar.getStart();
}

void QXVModMatrixPropertySlider::SliderLayer::paint(juce::Graphics& g)
{
    ++paintCount;
    const double d = owner->getValue();
    const float y = barBounds.getY();
    const float h = barBounds.getHeight();
    const bool enabled = isEnabled();

    g.setColour(juce::Colour(trackColour));
    g.fillRoundedRectangle(barBounds, h / 2.0f);

    const auto bar = barFor(d);
    g.setColour(juce::Colour(enabled ? barColour : greyColour));
    g.fillRoundedRectangle({bar.getStart(), y, bar.getLength(), h}, h / 2.0f);

    const float barEnd = handleCentreFor(d);
    // The handle is 14 high around the middle of the bar: with the default bounds it spans 3 to
    // 17, just above the label, which starts at 18.
    const float top = y + h / 2.0f - 7.0f;
    juce::Path handle;
    handle.addRoundedRectangle(barEnd - 3.0f, top, 6.0f, 14.0f, 1.0f);
    if (enabled)
    {
        // The renderer's cache holds while the outline stays the same.
        if (!QXVShadowRenderer::outlinesEqual(handleShadow.getLastOutline(), handle))
            handleShadow.markStale();
        handleShadow.render(g, getLocalBounds(), handle);
    }
    if (!g.getClipBounds().isEmpty())
    {
        g.setColour(juce::Colour(greyColour));
        g.fillPath(handle);
    }
    g.setColour(juce::Colour(handleFaceColour));
    // The face is two pixels narrower than the handle, which leaves a grey edge of one pixel on
    // the left and right.
    g.fillRect(barEnd - 2.0f, top, 4.0f, 14.0f);
    g.setColour(juce::Colour(greyColour));
    for (const float dy : {2.0f, 4.25f, 6.5f, 8.75f, 11.0f})
        g.fillEllipse(barEnd - 0.5f, top + dy, 1.0f, 1.0f);
}

//==============================================================================
QXVModMatrixPropertySlider::QXVModMatrixPropertySlider(QXVProcessorInterface* p)
    : QXVValueTreeControlBase(p), layer(p, this), valueLabel(p), processorInterface(p)
{
    // The layer covers the whole slider, so it has to let the mouse through for drags to work. It
    // is also drawn from a buffered image, so a new value shows only after layer.repaint().
    layer.setInterceptsMouseClicks(false, false);
    QXVComponent::setCachedImageEnabled(layer, true);
    addAndMakeVisible(layer);

    valueLabel.setFont(QXVFonts::inter8());
    valueLabel.setJustificationType(juce::Justification::centred);
    valueLabel.textColour = juce::Colour(labelColour);
    valueLabel.setColour(juce::Label::textColourId, juce::Colour(labelColour));
    // One click opens the editor, and losing the focus keeps the typed text instead of discarding
    // it, so that text still reaches labelTextTyped().
    valueLabel.setEditable(true, false, false);
    valueLabel.onTextChange = [this] { labelTextTyped(); };
    valueLabel.onEditorShow = [this]
    {
        if (auto* editor = valueLabel.getCurrentTextEditor())
            if (editor->getJustificationType() != valueLabel.getJustificationType())
            {
                editor->setJustification(valueLabel.getJustificationType());
                editor->resized();
                editor->repaint();
            }
    };
    addAndMakeVisible(valueLabel);

    // The slider listens to itself: drags and notifying setValue() calls both arrive in
    // sliderValueChanged().
    addListener(this);
    setSize(defaultWidth, defaultHeight);

    setSliderStyle(juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // Drags are relative, so a click on the track does not make the value jump. One pixel moves it
    // by 2 / 185, about 0.011.
    setSliderSnapsToMousePosition(false);
    setDoubleClickReturnValue(true, 0.0);
    setMouseDragSensitivity(fullDragPixels);
    setVelocityBasedMode(false);
    // Holding Shift during a drag switches to velocity mode.
    setVelocityModeParameters(1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    setScrollWheelEnabled(false);
    setNormalisableRange(sliderRange);

    // Installs the first converter pair; before this updateLabel() has nothing to format with and
    // returns at once.
    setPercentDisplay();
}

QXVModMatrixPropertySlider::~QXVModMatrixPropertySlider()
{
    removeListener(this);
}

// An amount is a distance within the parameter's range, so the display runs from -span to span.
// For a range of -60 to 12 the span is 72, and a slider value of 0.25 is shown as 18. Percent is
// the fallback for a bad index, an unusable span or a converter name not handled here.
void QXVModMatrixPropertySlider::setDisplayMode(const juce::Array<QXVParameterRange>& ranges,
                                                int activeRangeIndex)
{
    if (!juce::isPositiveAndBelow(activeRangeIndex, ranges.size()))
    {
        setPercentDisplay();
        return;
    }
    const auto& active = ranges.getReference(activeRangeIndex);
    const auto name = active.converterName.toString();
    const double span = static_cast<double>(active.end) - static_cast<double>(active.start);
    // Written as a negation so that NaN is turned away along with empty and reversed ranges.
    if (!(span > 0.0) || !std::isfinite(span))
    {
        setPercentDisplay();
        return;
    }
    const juce::NormalisableRange<double> range(-span, span, 0.0, 1.0, true);
    std::function<juce::String(float, bool)> toText;
    std::function<float(const juce::String&)> toValue;
    if (name == "Generic" || name == "GenericSigned")
        bindConverterPair<QXVTextToValue_GenericSigned>(range, toText, toValue);
    else if (name == "Decibel" || name == "DecibelNoSilence")
        bindConverterPair<QXVTextToValue_DecibelNoSilence>(range, toText, toValue);
    else if (name == "Degrees")
        bindConverterPair<QXVTextToValue_Degrees>(range, toText, toValue);
    else
    {
        setPercentDisplay();
        return;
    }
    // Range and converters change together, because updateLabel() scales by displayRange before it
    // calls valueToText.
    displayRange = range;
    valueToText = std::move(toText);
    textToValue = std::move(toValue);
    updateLabel();
}

void QXVModMatrixPropertySlider::setPercentDisplay()
{
    // Here displayScale() is 1, so the converter gets the slider value as it is.
    displayRange = sliderRange;
    bindConverterPair<QXVTextToValue_Percent>(displayRange, valueToText, textToValue);
    updateLabel();
}

void QXVModMatrixPropertySlider::setBipolar(bool shouldBeBipolar)
{
    if (layer.bipolar == shouldBeBipolar)
        return;
    layer.bipolar = shouldBeBipolar;
    layer.repaint();
}

void QXVModMatrixPropertySlider::resized()
{
    layer.setBounds(getLocalBounds());
    valueLabel.setBounds(getWidth() / 4, 18, getWidth() / 2, 12);
}

// Takes the stored value as 0 when it is not finite and clamps it to the slider's range. Setting
// it without notification keeps it from being written straight back by sliderValueChanged().
void QXVModMatrixPropertySlider::onPropertyValueChanged(const juce::Identifier&)
{
    const double stored = static_cast<double>(getPropertyValue());
    const double value =
        juce::jlimit(sliderRange.start, sliderRange.end, std::isfinite(stored) ? stored : 0.0);
    setValue(value, juce::dontSendNotification);
    updateLabel();
    layer.repaint();
}

void QXVModMatrixPropertySlider::sliderValueChanged(juce::Slider*)
{
    // Unbound, a change is only redrawn here, and the row reads the value later through
    // getValue().
    if (isBound())
    {
        setPropertyValue(getValue());
        if (modulatorIndex >= 0)
            postCustomModulation(QXVMessageNames::CUSTOM_MOD_CHANGED);
    }
    layer.repaint();
    updateLabel();
}

void QXVModMatrixPropertySlider::updateLabel()
{
    if (!valueToText)
        return;
    const auto text = valueToText(static_cast<float>(getValue() * displayScale()), true);
    // Set without notification, or the label's own refresh would come back through onTextChange as
    // typed text.
    if (valueLabel.getText() != text)
        valueLabel.setText(text, juce::dontSendNotification);
}

void QXVModMatrixPropertySlider::labelTextTyped()
{
    if (!textToValue)
        return;
    const float typed = textToValue(valueLabel.getText());
    if (!std::isfinite(typed))
    {
        // Unreadable text: the value stays, and so does its text.
        updateLabel();
        return;
    }
    // Undoes the scaling of updateLabel(): with a span of 72, typing 18 gives 0.25, while typing
    // 100 gives about 1.39 and is clamped to 1. The label is then rewritten, so it shows the value
    // in force and not the text as typed.
    const double scale = displayScale();
    const double value = juce::jlimit(sliderRange.start, juce::jmax(sliderRange.start, sliderRange.end),
                                      scale != 0.0 ? static_cast<double>(typed) / scale : 0.0);
    if (isBound())
        setPropertyValue(value);
    else
        setValue(value, juce::sendNotificationAsync);
    updateLabel();
}

void QXVModMatrixPropertySlider::postCustomModulation(const char* name)
{
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(name, modulatorIndex, getValue(), 2, parameterIndex);
}

// Without a modulator (index -1) there is nothing to highlight or preview, so a blank row's slider
// sends nothing. The message carries the present value, and sliderValueChanged() sends later ones
// while the slider is bound.
void QXVModMatrixPropertySlider::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    if (!isEnabled() || modulatorIndex < 0)
        return;
    if (auto* modulation =
            processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr)
        modulation->getHighlightState().setHighlightedModulator(modulatorIndex);
    postCustomModulation(QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
}

// Counterpart of mouseEnter(), under the same conditions: drops the highlight and ends the
// preview.
void QXVModMatrixPropertySlider::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);
    if (!isEnabled() || modulatorIndex < 0)
        return;
    if (auto* modulation =
            processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr)
        modulation->getHighlightState().unhighlightModulator(modulatorIndex);
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::END_CUSTOM_MOD_CHANGES, {}, {}, {}, {});
}
