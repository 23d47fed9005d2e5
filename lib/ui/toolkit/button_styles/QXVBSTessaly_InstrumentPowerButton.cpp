/*
 * Paints an icon and a label in one state colour at fixed positions near the top left, over a face
 * that is filled only while highlighted. Without highlight nothing is drawn behind them.
 */
#include "QXVBSTessaly_InstrumentPowerButton.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBSTessaly_InstrumentPowerButton::QXVBSTessaly_InstrumentPowerButton(QXVButton* o) : QXVButtonStyleBase(o)
{
    // Both off colours are equal, so highlighting an off button changes its face but not its text
    // or icon.
    setColours(0xff6f788a, 0xff6f788a, 0xff8d7aff, 0xffa68bfa);
}

QXVBSTessaly_InstrumentPowerButton::~QXVBSTessaly_InstrumentPowerButton() = default;

void QXVBSTessaly_InstrumentPowerButton::paint(juce::Graphics& g, bool highlighted, bool)
{
    const bool on = isOn();
    if (highlighted)
    {
        // The gradient runs across the face itself, wherever the button stands.
        const float w = static_cast<float>(width()), h = static_cast<float>(height());
        juce::Path face;
        face.addRoundedRectangle(0.0f, 0.0f, w, h, 7.0f, 7.0f, roundTopLeft, false, false, false);
        QXVButtonStyleDrawing::fill(
            g, face, QXVButtonStyleDrawing::gradient(0xff353d47, {w, h}, 0xff282c33, {0.0f, 0.0f}));
    }
    const auto colour =
        on ? (highlighted ? colourOnOver : colourOn) : (highlighted ? colourOffOver : colourOff);
    // The box is centred at 6 + 9 / 2 = 10.5, the same height as the icon's centre below; move
    // both together.
    drawText(g, text(), {22.0f, 6.0f, 60.0f, 9.0f}, QXVFonts::inter10(), colour,
             juce::Justification::centredLeft);
    icon.setColour(colour);
    drawIconCentredOn(g, icon, 11.0f, 10.5f);
}
