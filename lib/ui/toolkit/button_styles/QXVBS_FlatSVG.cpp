#include "QXVBS_FlatSVG.h"

QXVBS_FlatSVG::QXVBS_FlatSVG(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xfff2f2f5, 0xffa6aec0, 0xff6f788a, 0xff8d7aff);
}

QXVBS_FlatSVG::~QXVBS_FlatSVG() = default;

void QXVBS_FlatSVG::paint(juce::Graphics& g, bool highlighted, bool)
{
    icon.setColour(stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
