/*
 * Takes a press from the mouse to a bound parameter or property and brings outside changes of that
 * value back to the toggle state. mouseDown sorts out the special presses first; what it passes to
 * juce::Button flips the toggle and ends in clicked(), which writes the value. The way back sets
 * the toggle without a notification, so it does not run clicked() and write again. Callbacks are
 * copied to a local before they run, because one may replace itself or delete the button.
 */
#include "QXVButton.h"

#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/button_styles/QXVButtonStyles.h"

std::atomic<int> QXVButton::numInstances{0};

QXVButton::QXVButton(QXVProcessorInterface* processorInterface)
    : juce::TextButton(juce::String()), QXVParameterControlBase(processorInterface),
      QXVValueTreeControlBase(processorInterface)
{
    ++numInstances;
    setClickingTogglesState(true);
    setTriggeredOnMouseDown(true);
    setWantsKeyboardFocus(false);
    style = makeButtonStyle(0, *this);
    resized();
    repaint();
    QXVComponent::setCachedImageEnabled(*this, true);
}

QXVButton::~QXVButton()
{
    // The style's shadow leaves this button's listeners while it still exists.
    style.reset();
    --numInstances;
}

void QXVButton::setStyle(QXVButtonLook::Look number)
{
    if (number == styleNumber)
        return;
    styleNumber = number;
    if (auto made = makeButtonStyle(number, *this))
        style = std::move(made);
    resized();
    repaint();
}

void QXVButton::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        const auto callback = onRightClick;
        callback(e);
        return;
    }
    // A ctrl press with no onCtrlClick set goes on as an ordinary press, as a right press does
    // without onRightClick.
    if (e.mods.isCtrlDown() && onCtrlClick)
    {
        const auto callback = onCtrlClick;
        callback(e);
        return;
    }
    if (!isEnabled())
    {
        // A disabled button takes no click; its owner may still hear the press.
        if (onDisabledPress && e.mods.isLeftButtonDown())
        {
            const auto callback = onDisabledPress;
            callback();
        }
        return;
    }
    if (suppressClickOnDoubleClick && e.getNumberOfClicks() >= 2)
    {
        // The second press of a double click toggles and writes, but runs no onClick.
        juce::Component::SafePointer<QXVButton> self(this);
        // The button triggers on mouse down, so the whole click runs inside the base call below,
        // and juce::Button calls onClick itself after clicked(). The member must therefore be
        // empty for that time.
        auto held = std::move(onClick);
        onClick = nullptr;
        juce::Button::mouseDown(e);
        if (self != nullptr) // a listener may have deleted the button
            onClick = std::move(held);
        return;
    }
    juce::Button::mouseDown(e);
}

void QXVButton::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (onDoubleClick)
    {
        const auto callback = onDoubleClick;
        callback(e);
    }
}

void QXVButton::clicked()
{
    // Taken before anything runs that may delete the button.
    auto* processor = getTreeProcessor();
    const bool fade = fadeOnClick;
    juce::Component::SafePointer<QXVButton> self(this);

    if (fade && processor != nullptr)
        processor->fadeOutOutput();
    // The toggle has already flipped when this runs, so it holds the new state. With invertValue
    // set, a toggle that has just gone on gives false, and 0.0 is written.
    const bool value = getToggleState() != invertValue;
    if (auto* p = getBoundParameter())
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost(value ? 1.0f : 0.0f);
        p->endChangeGesture();
    }
    else if (!getBoundProperty().isNull())
    {
        setPropertyValue(juce::var(value));
    }
    if (!fade)
        return;
    if (self != nullptr && onFadedClick)
    {
        const auto callback = onFadedClick;
        callback();
    }
    // Needs only the local pointer, so the output is faded in again even when the write or the
    // callback deleted the button.
    if (processor != nullptr)
        processor->fadeInOutput();
}

void QXVButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (style != nullptr)
        style->paintStyle(g, highlighted, down);
}

void QXVButton::buttonStateChanged()
{
    // juce::Button also calls this when the toggle is set without a notification. A rotation the
    // owner assigns later reaches the icon at the next state change, not at once.
    if (style != nullptr)
        style->icon.rotation = getToggleState() ? iconRotationOn : iconRotationOff;
}

void QXVButton::resized()
{
    if (style == nullptr)
        return;
    if (style->hasFixedSize())
    {
        const auto size = style->getFixedSize();
        // Taken before setSize, which keeps the top left corner. A 40 x 40 button at (10, 10) with
        // a fixed size of 20 x 20 ends at (20, 20), its centre still (30, 30). setSize calls
        // resized() again only when the size differs, so the nesting stops after one level.
        const auto centre = getBounds().getCentre();
        setSize(size.getWidth(), size.getHeight());
        setCentrePosition(centre);
    }
    style->buttonResized();
}

void QXVButton::onParameterValueChanged(float, float plainValue)
{
    // Reverses the mapping in clicked(): a plain value of 0 is off, or on when inverted.
    setToggleState((plainValue != 0.0f) != invertValue, juce::dontSendNotification);
    if (onBoundValueChanged)
    {
        const auto callback = onBoundValueChanged;
        callback();
    }
}

void QXVButton::onParameterAttached()
{
    const auto* p = getBoundParameter();
    if (p != nullptr && p->getShortName() != getButtonText())
    {
        setButtonText(p->getShortName());
        repaint();
    }
}

void QXVButton::onPropertyValueChanged(const juce::Identifier&)
{
    const int stored = getPropertyValue();
    // Only 1 counts as on, so a stored 2 reads as off, while for a parameter each nonzero plain
    // value is on.
    setToggleState((stored == 1) != invertValue, juce::dontSendNotification);
    if (onBoundValueChanged)
    {
        const auto callback = onBoundValueChanged;
        callback();
    }
}
