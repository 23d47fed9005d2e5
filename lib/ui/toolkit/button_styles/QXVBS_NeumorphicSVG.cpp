#include "QXVBS_NeumorphicSVG.h"

#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_NeumorphicSVG::QXVBS_NeumorphicSVG(QXVButton* o) : QXVButtonStyleBase(o)
{
    attachShadow(true, true, QXVShadowLook::SteelRaisedLarge);
    setColours(0xfff2f2f5, 0xfff2f2f5, 0xfff2f2f5, 0xfff2f2f5);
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
        fill(g, outline, gradient(0xff665cea, from, 0xff8d7aff, to));
        if (highlighted)
            stroke(g, outline, QXVPalette::grey2);
        else
            stroke(g, outline, gradient(0xff8d7aff, from, 0xff541daa, to));
    }
    else
    {
        fill(g, outline, gradient(0xff353d47, from, 0xff282c33, to));
        stroke(g, outline, juce::Colour(highlighted ? 0xff8d7affu : 0xff1c1f24u));
    }
    icon.setColour(stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width() / 2), static_cast<float>(height() / 2));
}
