#include "QXVBS_PresetBrowserTag.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_PresetBrowserTag::QXVBS_PresetBrowserTag(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::presetBrowserTagButton::off, QXVPalette::presetBrowserTagButton::offOver,
               QXVPalette::presetBrowserTagButton::on, QXVPalette::presetBrowserTagButton::onOver);
    font = QXVFonts::inter10();
}

QXVBS_PresetBrowserTag::~QXVBS_PresetBrowserTag() = default;

void QXVBS_PresetBrowserTag::paint(juce::Graphics& g, bool highlighted, bool down)
{
    const bool active = isOn() != down;
    const bool pressedOrHighlighted = highlighted || down;
    juce::Colour fill, textColour;
    if (active)
    {
        fill = pressedOrHighlighted ? colourOnOver : colourOn;
        textColour = QXVPalette::grey2;
    }
    else
    {
        fill = pressedOrHighlighted ? colourOffOver : colourOff;
        textColour = juce::Colour(pressedOrHighlighted ? QXVPalette::presetBrowserTagButton::textPressed
                                                       : QXVPalette::presetBrowserTagButton::textIdle);
    }
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    g.setColour(fill);
    g.fillPath(QXVButtonStyleDrawing::pill(w, h));
    drawText(g, text(), {0.0f, 0.0f, w, h}, font, textColour, juce::Justification::centred);
}
