#include "QXVBS_FlatDualSVG.h"

#include "constants/QXVButtonStyleColours.h"

QXVBS_FlatDualSVG::QXVBS_FlatDualSVG(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::flatDualSvgButton::off, QXVPalette::flatDualSvgButton::offOver,
               QXVPalette::flatDualSvgButton::on, QXVPalette::flatDualSvgButton::onOver);
}

QXVBS_FlatDualSVG::~QXVBS_FlatDualSVG() = default;

void QXVBS_FlatDualSVG::paint(juce::Graphics& g, bool highlighted, bool down)
{
    auto& shown = isOn() ? secondIcon : icon;
    shown.setColour(down ? colourOnOver : stateColour(highlighted));
    drawIconCentredOn(g, shown, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
