/*
 * Paints a tab whose face colour carries the state while the icon stays grey1. The shape and the
 * icon's x come from shared helpers, and both calls must pass the same side flag, true here, to
 * match.
 */
#include "QXVBSTessaly_DistortionTabLeft.h"

#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBSTessaly_DistortionTabLeft::QXVBSTessaly_DistortionTabLeft(QXVButton* o) : QXVButtonStyleBase(o) {}

QXVBSTessaly_DistortionTabLeft::~QXVBSTessaly_DistortionTabLeft() = default;

void QXVBSTessaly_DistortionTabLeft::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto shape = QXVButtonStyleDrawing::distortionTab(w, h, true);
    const juce::Colour colour(highlighted && !isOn() ? 0xff6f788au : 0xff8d7affu);
    g.setColour(colour);
    g.fillPath(shape);
    QXVButtonStyleDrawing::stroke(g, shape, colour, 2.0f);
    icon.setColour(QXVPalette::grey1);
    // Integer division keeps the centre on a whole pixel: a height of 31 gives 15.
    drawIconCentredOn(g, icon, QXVButtonStyleDrawing::distortionTabIconX(w, true),
                      static_cast<float>(height() / 2));
}
