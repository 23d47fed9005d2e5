#include "QXVBS_NeumorphicText.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_NeumorphicText::QXVBS_NeumorphicText(QXVButton* o) : QXVButtonStyleBase(o)
{
    attachShadow(true, true, 10);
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
    if (down)
    {
        fill(g, outline, gradient(0xff8d7aff, corner, 0xff665cea, far));
        stroke(g, outline, QXVPalette::violet1);
    }
    else if (!isOn())
    {
        fill(g, outline, gradient(0xff434c5a, top, 0xff353d47, bottom));
        if (highlighted)
            stroke(g, outline, QXVPalette::violet2);
        else
            stroke(g, outline, gradient(0xff6f788a, top, 0xff434c5a, bottom));
    }
    else
    {
        fill(g, outline, gradient(0xff665cea, corner, 0xff8d7aff, far));
        if (highlighted)
            stroke(g, outline, QXVPalette::grey1);
        else
            stroke(g, outline, gradient(0xff8d7aff, corner, 0xff541daa, far));
    }
    drawText(g, text(), {0.0f, 0.0f, w, h}, font, QXVPalette::grey1, juce::Justification::centred);
}
