#include "QXVBS_FlatSVG.h"

#include "constants/QXVButtonStyleColours.h"

QXVBS_FlatSVG::QXVBS_FlatSVG(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::flatSvgButton::off, QXVPalette::flatSvgButton::offOver,
               QXVPalette::flatSvgButton::on, QXVPalette::flatSvgButton::onOver);
}

QXVBS_FlatSVG::~QXVBS_FlatSVG() = default;

void QXVBS_FlatSVG::paint(juce::Graphics& g, bool highlighted, bool)
{
    icon.setColour(stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
