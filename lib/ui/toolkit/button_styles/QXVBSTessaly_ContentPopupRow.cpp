/*
 * Paints a row as a flat background, then an optional icon and a left-aligned label in one shared
 * content colour. The on state and the highlight pick the background from the four colours set in
 * the constructor, and the on state also switches the content to grey2.
 */
#include "QXVBSTessaly_ContentPopupRow.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

QXVBSTessaly_ContentPopupRow::QXVBSTessaly_ContentPopupRow(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::contentPopupRowButton::off, QXVPalette::contentPopupRowButton::offOver,
               QXVPalette::contentPopupRowButton::on, QXVPalette::contentPopupRowButton::onOver);
    font = QXVFonts::inter10();
    attachShadow(false, true);
}

QXVBSTessaly_ContentPopupRow::~QXVBSTessaly_ContentPopupRow() = default;

void QXVBSTessaly_ContentPopupRow::paint(juce::Graphics& g, bool highlighted, bool)
{
    juce::Colour content(QXVPalette::contentPopupRowButton::content);
    if (isOn())
    {
        g.fillAll(highlighted ? colourOnOver : colourOn);
        content = QXVPalette::grey2;
    }
    else if (highlighted)
    {
        g.fillAll(colourOffOver);
        // The on colour serves as a one pixel outline here, drawn after the fill, which would
        // otherwise cover it.
        g.setColour(colourOn);
        g.drawRect(0, 0, width(), height(), 1);
    }
    else
    {
        g.fillAll(colourOff);
    }
    icon.setColour(content);
    g.setColour(content);
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    if (icon.hasData())
    {
        drawIconCentredOn(g, icon, 12.5f, h / 2.0f);
        // The width counts from x = 25, so w = 200 ends the label at 180, keeping 20 free at the
        // right.
        drawText(g, text(), {25.0f, 0.0f, w - 45.0f, h}, font, content, juce::Justification::centredLeft);
    }
    else
    {
        drawText(g, text(), {7.0f, 0.0f, w - 26.0f, h}, font, content, juce::Justification::centredLeft);
    }
}
