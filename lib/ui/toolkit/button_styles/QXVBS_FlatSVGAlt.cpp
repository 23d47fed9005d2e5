#include "QXVBS_FlatSVGAlt.h"

#include "constants/QXVButtonStyleColours.h"

QXVBS_FlatSVGAlt::QXVBS_FlatSVGAlt(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::flatSvgAltButton::off, QXVPalette::flatSvgAltButton::offOver,
               QXVPalette::flatSvgAltButton::on, QXVPalette::flatSvgAltButton::onOver);
}

QXVBS_FlatSVGAlt::~QXVBS_FlatSVGAlt() = default;

void QXVBS_FlatSVGAlt::paint(juce::Graphics& g, bool highlighted, bool down)
{
    icon.setColour(down ? colourOnOver : stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
