#include "QXVBS_PresetBrowserRow.h"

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
        fill(g, body, gradient(0xff8d7aff, {0.0f, 0.0f}, 0xff665cea, {0.0f, h}));
        stroke(g, body, QXVPalette::violet2);
    }
    else if (highlighted)
    {
        g.setColour(QXVPalette::grey9);
        g.fillPath(body);
        stroke(g, body, gradient(0xff6f788a, {0.0f, 0.0f}, 0xff434c5a, {0.0f, h}));
    }
    drawText(g, text(), {14.0f, 7.0f, w - 54.0f, 14.0f}, font, QXVPalette::grey2,
             juce::Justification::centredLeft);
}
