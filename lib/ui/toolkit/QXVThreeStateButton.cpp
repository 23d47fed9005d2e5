/*
 * Cycles a value through 0, 1 and 2 by click and paints it. getState looks at the bound parameter,
 * then the property, then localState, and mouseDown writes to the first of these in the same
 * order, so the two must change together. Changes from elsewhere arrive in the value callbacks,
 * which just repaint, and paint then reads the state again.
 */
#include "QXVThreeStateButton.h"

#include "constants/QXVPalette.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLabel.h"

namespace
{
struct StateLook
{
    juce::uint32 icon, fillFrom, fillTo, outlineFrom, outlineTo, outlineHovered;
};
// Indexed by the state, so a state must be checked to be 0 to 2 before a lookup.
constexpr StateLook looks[3] = {
    {0xfff2f2f5, 0xff353d47, 0xff282c33, 0xff1c1f24, 0xff1c1f24, 0xff8d7aff},
    {0xff57a7e1, 0xff665cea, 0xff8d7aff, 0xff8d7aff, 0xff541daa, 0xffa68bfa},
    {0xffffa42e, 0xffff4647, 0xffffa42e, 0xffffa42e, 0xffff4647, 0xffff4647},
};

juce::Colour darkened(juce::Colour c)
{
    const auto f = QXVLabel::hoverDimming;
    return juce::Colour(static_cast<juce::uint8>(c.getRed() * f), static_cast<juce::uint8>(c.getGreen() * f),
                        static_cast<juce::uint8>(c.getBlue() * f), c.getAlpha());
}
} // namespace

QXVThreeStateButton::QXVThreeStateButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVParameterControlBase(processorInterface),
      QXVValueTreeControlBase(processorInterface)
{
    setCachedImageEnabled(*this, true);
    getShadow().setDrawingEnabled(true, getShadow().hidesWhenDisabled());
    getShadow().setStyle(shadowStyle);
    setSize(24, 24);
    setOpaque(false);
    setRepaintsOnMouseActivity(true);
}

QXVThreeStateButton::~QXVThreeStateButton() = default;

int QXVThreeStateButton::getState() const
{
    // A bound parameter counts only while the button listens to it. The cast cuts off the
    // fraction, so 1.9 reads as 1.
    if (auto* p = isListening() ? getBoundParameter() : nullptr)
        return static_cast<int>(p->getPlainValue());
    if (!getBoundProperty().isNull())
        return static_cast<int>(getPropertyValue());
    return localState;
}

juce::Colour QXVThreeStateButton::iconColour(int state, bool hovered)
{
    if (state < 0 || state > 2)
        return {};
    const juce::Colour c(looks[state].icon);
    if (!hovered)
        return c;
    return state == 0 ? QXVPalette::grey3 : darkened(c);
}

void QXVThreeStateButton::resized()
{
    circle.clear();
    // The half-pixel inset keeps the one-pixel outline inside: at a width of 24 the ellipse runs
    // from 0.5 to 23.5 and the stroke ends at 0 and 24.
    circle.addEllipse(0.5f, 0.5f, static_cast<float>(juce::jmax(getWidth() - 1, 0)),
                      static_cast<float>(juce::jmax(getHeight() - 1, 0)));
    getShadow().setShadowPath(circle);
}

void QXVThreeStateButton::mouseDown(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    auto* processor = getTreeProcessor();
    // Decided once, so that the fade out before the change and the fade in after it stay paired.
    const bool fade = fadeAroundClicks && processor != nullptr;
    if (fade)
        processor->fadeOutOutput();
    const int state = getState();
    // Any state from 2 up wraps to 0, and -1 steps to 0.
    const int next = state < 2 ? state + 1 : 0;
    if (auto* p = isListening() ? getBoundParameter() : nullptr)
    {
        p->beginChangeGesture();
        // setValueNotifyingHost takes a value from 0 to 1, so the plain state is first converted
        // through the parameter's active range.
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), static_cast<float>(next)));
        p->endChangeGesture();
    }
    else if (!getBoundProperty().isNull())
    {
        setPropertyValue(next);
    }
    else
    {
        localState = next;
        // The bound cases repaint through their change callbacks; the button's own state has none.
        repaint();
    }
    if (fade)
        processor->fadeInOutput();
    if (onStateChanged)
        onStateChanged();
}

void QXVThreeStateButton::paint(juce::Graphics& g)
{
    const int state = getState();
    const bool hovered = isPointerOver();
    if (useIcon)
    {
        // A state out of range leaves the icon in its last colour but still drawn, whereas the
        // circle is then not drawn at all.
        if (state >= 0 && state <= 2)
            icon.setColour(iconColour(state, hovered));
        const float cx = static_cast<float>(getWidth() / 2), cy = static_cast<float>(getHeight() / 2);
        // The huge area is centred on the button's middle, so the icon's centre lands there at
        // natural size: at a width of 24, cx is 12 and the area runs from -9988 to 10012.
        icon.drawAt(g, {cx - 10000.0f, cy - 10000.0f, 20000.0f, 20000.0f}, juce::Justification::centred);
        return;
    }
    if (state < 0 || state > 2)
        return;
    const auto& look = looks[state];
    const juce::Point<float> a(1.0f, 1.0f),
        b(static_cast<float>(getWidth() - 2), static_cast<float>(getHeight() - 2));
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(look.fillFrom), a, juce::Colour(look.fillTo), b, false));
    g.fillPath(circle);
    if (hovered)
        g.setColour(juce::Colour(look.outlineHovered));
    else
        g.setGradientFill(
            juce::ColourGradient(juce::Colour(look.outlineFrom), a, juce::Colour(look.outlineTo), b, false));
    g.strokePath(circle, juce::PathStrokeType(1.0f));
}
