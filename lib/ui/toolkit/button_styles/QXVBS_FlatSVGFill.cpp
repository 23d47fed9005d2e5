#include "QXVBS_FlatSVGFill.h"

QXVBS_FlatSVGFill::QXVBS_FlatSVGFill(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffe4e4eb, 0xffa6aec0, 0xff8d7aff, 0xffa68bfa);
}

QXVBS_FlatSVGFill::~QXVBS_FlatSVGFill() = default;

void QXVBS_FlatSVGFill::paint(juce::Graphics& g, bool highlighted, bool)
{
    g.setColour(isOn() ? fillOn : fillOff);
    g.fillEllipse(0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height()));
    icon.setColour(stateColour(highlighted));
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
