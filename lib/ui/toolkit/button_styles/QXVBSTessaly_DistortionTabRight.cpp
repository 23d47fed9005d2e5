/*
 * Paints the mirrored tab by passing false to the same shape and icon helpers. Being on changes
 * only the face and highlighting changes only the icon, so neither state hides the other.
 */
#include "QXVBSTessaly_DistortionTabRight.h"

#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBSTessaly_DistortionTabRight::QXVBSTessaly_DistortionTabRight(QXVButton* o) : QXVButtonStyleBase(o) {}

QXVBSTessaly_DistortionTabRight::~QXVBSTessaly_DistortionTabRight() = default;

void QXVBSTessaly_DistortionTabRight::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto shape = QXVButtonStyleDrawing::distortionTab(w, h, false);
    const juce::Colour colour(isOn() ? 0xff8d7affu : 0xff1c1f24u);
    g.setColour(colour);
    g.fillPath(shape);
    // Uses the fill's own colour, so the stroke shows no separate border.
    QXVButtonStyleDrawing::stroke(g, shape, colour, 2.0f);
    icon.setColour(juce::Colour(highlighted ? 0xffa6aec0u : 0xffe4e4ebu));
    drawIconCentredOn(g, icon, QXVButtonStyleDrawing::distortionTabIconX(w, false),
                      static_cast<float>(height() / 2));
}
