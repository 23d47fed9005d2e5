#include "QXVBS_NeumorphicSVGAlt1.h"

#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_NeumorphicSVGAlt1::QXVBS_NeumorphicSVGAlt1(QXVButton* o) : QXVButtonStyleBase(o)
{
    attachShadow(true, true, 15);
}

QXVBS_NeumorphicSVGAlt1::~QXVBS_NeumorphicSVGAlt1() = default;

void QXVBS_NeumorphicSVGAlt1::buttonResized()
{
    outline =
        QXVButtonStyleDrawing::raisedPillOutline(static_cast<float>(width()), static_cast<float>(height()));
    shadow->setShadowPath(outline);
}

void QXVBS_NeumorphicSVGAlt1::paint(juce::Graphics& g, bool highlighted, bool)
{
    const bool on = isOn();
    QXVButtonStyleDrawing::paintRaisedPill(g, outline, static_cast<float>(width()),
                                           static_cast<float>(height()), on, highlighted, true);
    if (on)
        icon.setColour(QXVPalette::grey1);
    drawIconCentredOn(g, icon, static_cast<float>(juce::jmax(width() - 2, 0) / 2 + 1),
                      static_cast<float>(juce::jmax(height() - 2, 0) / 2 + 1));
}
