#include "QXVBS_TamselCollabText.h"

#include "constants/QXVFonts.h"

QXVBS_TamselCollabText::QXVBS_TamselCollabText(QXVButton* o) : QXVButtonStyleBase(o)
{
    font = QXVFonts::mono12();
}

QXVBS_TamselCollabText::~QXVBS_TamselCollabText() = default;

void QXVBS_TamselCollabText::paint(juce::Graphics& g, bool highlighted, bool down)
{
    juce::Colour colour(0xfff2f2f5);
    if (isOn() || down)
        colour = highlighted ? colour.darker(0.4f).withAlpha(static_cast<juce::uint8>(0x80))
                             : colour.withAlpha(static_cast<juce::uint8>(0x4c));
    drawText(g, text().toUpperCase(),
             {9.0f, 0.0f, static_cast<float>(width()) - 18.0f, static_cast<float>(height())}, font, colour,
             juce::Justification::centredLeft);
}
