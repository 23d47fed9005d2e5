#include "QXVBSTessaly_TagChoicePresetPopup.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

#include <QXVBinaryData.h>

QXVBSTessaly_TagChoicePresetPopup::QXVBSTessaly_TagChoicePresetPopup(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::tagChoicePresetPopupButton::off, QXVPalette::tagChoicePresetPopupButton::offOver,
               QXVPalette::tagChoicePresetPopupButton::on, QXVPalette::tagChoicePresetPopupButton::onOver);
    font = QXVFonts::inter10();
    attachShadow(false, true);
    arrowIcon = QXVSvg(QXVBinaryData::Arrow_Down_svg, static_cast<size_t>(QXVBinaryData::Arrow_Down_svgSize));
}

QXVBSTessaly_TagChoicePresetPopup::~QXVBSTessaly_TagChoicePresetPopup() = default;

void QXVBSTessaly_TagChoicePresetPopup::paint(juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour(QXVPalette::grey10);
    g.fillRoundedRectangle(getFixedSize().toFloat(), 15.0f);
    const bool second = highlighted || down;
    const auto colour = isOn() ? (second ? colourOnOver : colourOn) : (second ? colourOffOver : colourOff);
    drawText(g, text(), {11.0f, 8.0f, 91.0f, 14.0f}, font, colour, juce::Justification::centredLeft);
    arrowIcon.setColour(colour);
    arrowIcon.drawWithin(g, {102.0f, 12.0f, 12.0f, 7.0f});
}
