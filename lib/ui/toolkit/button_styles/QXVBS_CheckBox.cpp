#include "QXVBS_CheckBox.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

#include <QXVBinaryData.h>

QXVBS_CheckBox::QXVBS_CheckBox(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffe4e4eb, 0xffa6aec0, 0xff8d7aff, 0xffa68bfa);
    font = QXVFonts::inter10();
    icon =
        QXVSvg(QXVBinaryData::Checkbox_Check_svg, static_cast<size_t>(QXVBinaryData::Checkbox_Check_svgSize));
}

QXVBS_CheckBox::~QXVBS_CheckBox() = default;

void QXVBS_CheckBox::paint(juce::Graphics& g, bool highlighted, bool down)
{
    const bool pressedOrHighlighted = highlighted || down;
    const bool on = isOn();
    g.setColour(on ? (pressedOrHighlighted ? colourOnOver : colourOn)
                   : (pressedOrHighlighted ? colourOffOver : colourOff));
    g.fillRoundedRectangle(0.0f, 4.0f, 16.0f, 16.0f, 4.0f);
    if (on)
        drawIconCentredOn(g, icon, 8.0f, 13.0f);
    drawText(g, text(),
             {24.0f, 0.0f, static_cast<float>(juce::jmax(0, width() - 24)), static_cast<float>(height())},
             font, QXVPalette::grey1, juce::Justification::centredLeft);
}
