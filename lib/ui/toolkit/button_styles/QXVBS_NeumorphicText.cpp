#include "QXVBS_NeumorphicText.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

namespace
{
// A button disabled in an editor component that is not: the toolkit's
// dimming of a disabled component is drawn here (inside a disabled editor
// component the button is dimmed with it already).
bool isDimmedHere(const QXVButton* button)
{
    if (button == nullptr || button->isEnabled())
        return false;
    const auto* holder = button->findParentComponentOfClass<QXVComponent>();
    return holder == nullptr || holder->isEnabled();
}
} // namespace

QXVBS_NeumorphicText::QXVBS_NeumorphicText(QXVButton* o) : QXVButtonStyleBase(o)
{
    attachShadow(true, true, QXVShadowLook::SteelRaisedLarge);
    font = QXVFonts::inter10();
}

QXVBS_NeumorphicText::~QXVBS_NeumorphicText() = default;

void QXVBS_NeumorphicText::buttonResized()
{
    const float h = juce::jmax(static_cast<float>(height()) - 1.0f, 0.0f);
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, juce::jmax(static_cast<float>(width()) - 1.0f, 0.0f), h,
                                h / 2.0f);
    shadow->setShadowPath(outline);
}

void QXVBS_NeumorphicText::paint(juce::Graphics& g, bool highlighted, bool down)
{
    using namespace QXVButtonStyleDrawing;
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const juce::Point<float> top(static_cast<float>(width() / 2), 0.0f),
        bottom(static_cast<float>(width() / 2), h);
    const juce::Point<float> corner(2.0f, 2.0f), far(w - 4.0f, h - 4.0f);
    const bool dimmed = isDimmedHere(owner);
    if (dimmed)
        g.beginTransparencyLayer(QXVComponent::disabledAlpha);
    if (down)
    {
        fill(g, outline,
             gradient(QXVPalette::raisedButton::pressedFillStart, corner,
                      QXVPalette::raisedButton::pressedFillEnd, far));
        stroke(g, outline, QXVPalette::violet1);
    }
    else if (!isOn())
    {
        fill(g, outline,
             gradient(QXVPalette::raisedButton::offFillStart, top, QXVPalette::raisedButton::offFillEnd,
                      bottom));
        if (highlighted)
            stroke(g, outline, QXVPalette::violet2);
        else
            stroke(g, outline,
                   gradient(QXVPalette::raisedButton::edgeStart, top, QXVPalette::raisedButton::edgeEnd,
                            bottom));
    }
    else
    {
        fill(g, outline,
             gradient(QXVPalette::raisedButton::onFillStart, corner, QXVPalette::raisedButton::onFillEnd,
                      far));
        if (highlighted)
            stroke(g, outline, QXVPalette::grey1);
        else
            stroke(g, outline,
                   gradient(QXVPalette::raisedButton::onStrokeStart, corner,
                            QXVPalette::raisedButton::onStrokeEnd, far));
    }
    drawText(g, text(), {0.0f, 0.0f, w, h}, font, QXVPalette::grey1, juce::Justification::centred);
    if (dimmed)
        g.endTransparencyLayer();
}
