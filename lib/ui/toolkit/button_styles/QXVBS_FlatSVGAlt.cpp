#include "QXVBS_FlatSVGAlt.h"

QXVBS_FlatSVGAlt::QXVBS_FlatSVGAlt(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffe4e4eb, 0xffa6aec0, 0xfffbcb15, 0xffa78500);
}

QXVBS_FlatSVGAlt::~QXVBS_FlatSVGAlt() = default;

void QXVBS_FlatSVGAlt::paint(juce::Graphics& g, bool highlighted, bool down)
{
    icon.setColour(down ? colourOnOver : stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
