#include "QXVBS_NeumorphicSVG.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_NeumorphicSVG::QXVBS_NeumorphicSVG(QXVButton* o) : QXVButtonStyleBase(o)
{
    attachShadow(true, true, QXVShadowLook::SteelRaisedLarge);
    setColours(QXVPalette::neumorphicSvgButton::off, QXVPalette::neumorphicSvgButton::offOver,
               QXVPalette::neumorphicSvgButton::on, QXVPalette::neumorphicSvgButton::onOver);
}

QXVBS_NeumorphicSVG::~QXVBS_NeumorphicSVG() = default;

void QXVBS_NeumorphicSVG::buttonResized()
{
    outline.clear();
    outline.addEllipse(0.5f, 0.5f, juce::jmax(static_cast<float>(width()) - 1.0f, 0.0f),
                       juce::jmax(static_cast<float>(height()) - 1.0f, 0.0f));
    shadow->setShadowPath(outline);
}

void QXVBS_NeumorphicSVG::paint(juce::Graphics& g, bool highlighted, bool)
{
    using namespace QXVButtonStyleDrawing;
    const juce::Point<float> from(1.0f, 1.0f),
        to(static_cast<float>(width()) - 2.0f, static_cast<float>(height()) - 2.0f);
    if (isOn())
    {
        fill(g, outline,
             gradient(QXVPalette::raisedButton::onFillStart, from, QXVPalette::raisedButton::onFillEnd, to));
        if (highlighted)
            stroke(g, outline, QXVPalette::grey2);
        else
            stroke(g, outline,
                   gradient(QXVPalette::raisedButton::onStrokeStart, from,
                            QXVPalette::raisedButton::onStrokeEnd, to));
    }
    else
    {
        fill(g, outline,
             gradient(QXVPalette::raisedButton::iconOffFillStart, from,
                      QXVPalette::raisedButton::iconOffFillEnd, to));
        stroke(g, outline,
               juce::Colour(highlighted ? QXVPalette::raisedButton::iconOutlineHighlighted
                                        : QXVPalette::raisedButton::iconOutline));
    }
    icon.setColour(stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width() / 2), static_cast<float>(height() / 2));
}
