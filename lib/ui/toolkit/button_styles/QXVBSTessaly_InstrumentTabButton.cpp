/*
 * Paints only an icon and a label, both in the colour stateColour returns, with no background.
 */
#include "QXVBSTessaly_InstrumentTabButton.h"

#include "constants/QXVFonts.h"

QXVBSTessaly_InstrumentTabButton::QXVBSTessaly_InstrumentTabButton(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffa6aec0, 0xffe4e4eb, 0xffe4e4eb, 0xffe4e4eb);
    font = QXVFonts::inter10();
}

QXVBSTessaly_InstrumentTabButton::~QXVBSTessaly_InstrumentTabButton() = default;

void QXVBSTessaly_InstrumentTabButton::paint(juce::Graphics& g, bool highlighted, bool)
{
    const auto colour = stateColour(highlighted);
    icon.setColour(colour);
    drawIconCentredOn(g, icon, 16.0f, 15.0f);
    // Centred across the whole width, not the space beside the icon; the fixed height of 31
    // ignores the button's own height.
    drawText(g, text(), {0.0f, 0.0f, static_cast<float>(width()), 31.0f}, font, colour,
             juce::Justification::centred);
}
