/*
 * Paints a rounded face with an outline and a centred icon, over a shadow attached once in the
 * constructor. The two states stay independent: highlighting changes only the outline, being on
 * changes only the icon.
 */
#include "QXVBSTessaly_CurveCursorModeButton.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBSTessaly_CurveCursorModeButton::QXVBSTessaly_CurveCursorModeButton(QXVButton* o) : QXVButtonStyleBase(o)
{
    // Only the off pair is set because paint picks the outline from these two even while the
    // button is on.
    colourOff = QXVPalette::grey8;
    colourOffOver = QXVPalette::violet2;
    attachShadow(true, true, QXVShadowLook::ElevationBlack2);
}

QXVBSTessaly_CurveCursorModeButton::~QXVBSTessaly_CurveCursorModeButton() = default;

void QXVBSTessaly_CurveCursorModeButton::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto body = QXVButtonStyleDrawing::insetRoundedRectangle(w, h, 5.0f);
    g.setColour(QXVPalette::grey9);
    g.fillPath(body);
    QXVButtonStyleDrawing::stroke(g, body, highlighted ? colourOffOver : colourOff);
    icon.setColour(juce::Colour(isOn() ? QXVPalette::curveCursorModeButton::iconOn
                                       : QXVPalette::curveCursorModeButton::icon));
    drawIconCentredOn(g, icon, w / 2.0f, h / 2.0f);
}
