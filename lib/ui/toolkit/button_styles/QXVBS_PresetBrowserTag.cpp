#include "QXVBS_PresetBrowserTag.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_PresetBrowserTag::QXVBS_PresetBrowserTag(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xffc9c9d2, 0xff6f788a, 0xff665cea, 0xff8d7aff);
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
        textColour = juce::Colour(pressedOrHighlighted ? 0xffc9c9d2u : 0xff434c5au);
    }
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    g.setColour(fill);
    g.fillPath(QXVButtonStyleDrawing::pill(w, h));
    drawText(g, text(), {0.0f, 0.0f, w, h}, font, textColour, juce::Justification::centred);
}
