#include "QXVBSTessaly_TextAndSVGCentered.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"

#include <cmath>

QXVBSTessaly_TextAndSVGCentered::QXVBSTessaly_TextAndSVGCentered(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::textAndSvgCenteredButton::off, QXVPalette::textAndSvgCenteredButton::offOver,
               QXVPalette::textAndSvgCenteredButton::on, QXVPalette::textAndSvgCenteredButton::onOver);
    font = QXVFonts::inter10();
    attachShadow(false, true);
}

QXVBSTessaly_TextAndSVGCentered::~QXVBSTessaly_TextAndSVGCentered() = default;

void QXVBSTessaly_TextAndSVGCentered::paint(juce::Graphics& g, bool highlighted, bool)
{
    const auto colour = stateColour(highlighted);
    icon.setColour(colour);
    const auto label = text();
    const float tw = std::ceil(font.getStringWidthFloat(label));
    icon.parseIfPending();
    if (icon.getDrawable() == nullptr)
        return;
    const float iw = boundingBoxWidth(icon);
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    if (stacked)
    {
        const float half = h / 2.0f < 1.0f ? 0.0f : h / 2.0f;
        drawText(g, label, {0.0f, h / 2.0f, w, half}, font, colour, justification);
        drawIconCentredOn(g, icon, w / 2.0f + iconOffsetX, half / 2.0f);
        return;
    }
    const float u = (w - (tw + iw + gap)) / 2.0f;
    drawText(g, label, {std::floor(iw + u + gap + iconOffsetX), 0.0f, tw, h}, font, colour,
             juce::Justification::centredLeft);
    drawIconCentredOn(g, icon, iw / 2.0f + u + iconOffsetX, h / 2.0f);
}
