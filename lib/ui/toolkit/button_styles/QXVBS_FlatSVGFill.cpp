#include "QXVBS_FlatSVGFill.h"

#include "constants/QXVButtonStyleColours.h"

QXVBS_FlatSVGFill::QXVBS_FlatSVGFill(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::flatSvgFillButton::off, QXVPalette::flatSvgFillButton::offOver,
               QXVPalette::flatSvgFillButton::on, QXVPalette::flatSvgFillButton::onOver);
}

QXVBS_FlatSVGFill::~QXVBS_FlatSVGFill() = default;

void QXVBS_FlatSVGFill::paint(juce::Graphics& g, bool highlighted, bool)
{
    g.setColour(isOn() ? fillOn : fillOff);
    g.fillEllipse(0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height()));
    icon.setColour(stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
