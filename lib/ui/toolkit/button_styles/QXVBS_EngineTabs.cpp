#include "QXVBS_EngineTabs.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_EngineTabs::QXVBS_EngineTabs(QXVButton* o) : QXVButtonStyleBase(o)
{
    font = QXVFonts::inter12();
}

QXVBS_EngineTabs::~QXVBS_EngineTabs() = default;

void QXVBS_EngineTabs::buttonResized()
{
    outline = QXVButtonStyleDrawing::insetRoundedRectangle(static_cast<float>(width()),
                                                           static_cast<float>(height()), 8.0f);
}

void QXVBS_EngineTabs::paint(juce::Graphics& g, bool highlighted, bool)
{
    using namespace QXVButtonStyleDrawing;
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const juce::Point<float> top(w / 2.0f, 0.0f), bottom(w / 2.0f, h);
    juce::Colour content(0xffe4e4eb);
    if (isOn())
    {
        fill(g, outline, gradient(0xff4e5765, top, 0xff353d47, bottom));
        stroke(g, outline, gradient(0xff6f788a, top, 0xff434c5a, bottom));
    }
    else
    {
        g.setColour(QXVPalette::grey10);
        g.fillPath(outline);
        if (highlighted)
        {
            stroke(g, outline, gradient(0xff6f788a, top, 0xff434c5a, bottom));
        }
        else
        {
            stroke(g, outline, QXVPalette::grey7);
            content = QXVPalette::grey4;
        }
    }
    icon.setColour(content);
    const auto label = text();
    if (!icon.hasData())
    {
        drawText(g, label, {0.0f, 0.0f, w, h}, font, content, juce::Justification::centred);
        return;
    }
    const float tw = font.getStringWidthFloat(label);
    const float x0 = juce::jmin(w, w / 2.0f - tw / 3.0f);
    drawIconCentredOn(g, icon, x0 - 15.0f, h / 2.0f);
    drawText(g, label, {x0, 0.0f, w - x0, h}, font, content, juce::Justification::centredLeft);
}
