#include "QXVBS_FlatDualSVG.h"

QXVBS_FlatDualSVG::QXVBS_FlatDualSVG(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffe4e4eb, 0xffa6aec0, 0xff6f788a, 0xff8d7aff);
}

QXVBS_FlatDualSVG::~QXVBS_FlatDualSVG() = default;

void QXVBS_FlatDualSVG::paint(juce::Graphics& g, bool highlighted, bool down)
{
    auto& shown = isOn() ? secondIcon : icon;
    shown.setColour(down ? colourOnOver : stateColour(highlighted));
    drawIconCentredOn(g, shown, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
