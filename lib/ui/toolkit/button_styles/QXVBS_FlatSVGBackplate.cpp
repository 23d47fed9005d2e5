#include "QXVBS_FlatSVGBackplate.h"
#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVPalette.h"

QXVBS_FlatSVGBackplate::QXVBS_FlatSVGBackplate(QXVButton* o) : QXVButtonStyleBase(o)
{
    colourOff = juce::Colour(QXVPalette::flatSvgBackplateButton::backplateOff);
    colourOffOver = QXVPalette::grey9;
    colourOn = QXVPalette::grey6;
}

QXVBS_FlatSVGBackplate::~QXVBS_FlatSVGBackplate() = default;

void QXVBS_FlatSVGBackplate::paint(juce::Graphics& g, bool highlighted, bool)
{
    g.setColour(isOn() ? colourOn : highlighted ? colourOffOver : colourOff);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height()), 4.0f);
    drawIconCentredOn(g, icon, static_cast<float>(width()) / 2.0f, static_cast<float>(height()) / 2.0f);
}
