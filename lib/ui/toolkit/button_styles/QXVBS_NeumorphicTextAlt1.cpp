#include "QXVBS_NeumorphicTextAlt1.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_NeumorphicTextAlt1::QXVBS_NeumorphicTextAlt1(QXVButton* o) : QXVButtonStyleBase(o)
{
    attachShadow(true, true, 15);
}

QXVBS_NeumorphicTextAlt1::~QXVBS_NeumorphicTextAlt1() = default;

void QXVBS_NeumorphicTextAlt1::buttonResized()
{
    outline =
        QXVButtonStyleDrawing::raisedPillOutline(static_cast<float>(width()), static_cast<float>(height()));
    shadow->setShadowPath(outline);
}

void QXVBS_NeumorphicTextAlt1::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    QXVButtonStyleDrawing::paintRaisedPill(g, outline, w, h, isOn(), highlighted, false);
    const juce::Colour white(0xfff2f2f5);
    if (useAccidentalGlyphs)
    {
        auto layout = makeTextWithAccidentals(text(), QXVFonts::inter10(), white);
        layout.setJustification(juce::Justification::centred);
        drawLayout(g, layout, {0.0f, 0.0f, w, h});
    }
    else
    {
        drawText(g, text(), {0.0f, 0.0f, w, h}, QXVFonts::inter10(), white, juce::Justification::centred);
    }
}
