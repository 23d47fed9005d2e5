#include "QXVBS_PresetBrowserRow.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_PresetBrowserRow::QXVBS_PresetBrowserRow(QXVButton* o) : QXVButtonStyleBase(o)
{
    font = QXVFonts::inter12();
}

QXVBS_PresetBrowserRow::~QXVBS_PresetBrowserRow() = default;

void QXVBS_PresetBrowserRow::paint(juce::Graphics& g, bool highlighted, bool)
{
    using namespace QXVButtonStyleDrawing;
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto body = pill(w, h);
    if (isOn())
    {
        fill(g, body,
             gradient(QXVPalette::raisedButton::pressedFillStart, {0.0f, 0.0f},
                      QXVPalette::raisedButton::pressedFillEnd, {0.0f, h}));
        stroke(g, body, QXVPalette::violet2);
    }
    else if (highlighted)
    {
        g.setColour(QXVPalette::grey9);
        g.fillPath(body);
        stroke(g, body,
               gradient(QXVPalette::raisedButton::edgeStart, {0.0f, 0.0f}, QXVPalette::raisedButton::edgeEnd,
                        {0.0f, h}));
    }
    drawText(g, text(), {14.0f, 7.0f, w - 54.0f, 14.0f}, font, QXVPalette::grey2,
             juce::Justification::centredLeft);
}
