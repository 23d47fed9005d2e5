#include "QXVBS_FlatSVGText.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"

#include <cmath>

QXVBS_FlatSVGText::QXVBS_FlatSVGText(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(0xfff2f2f5, 0xffc9c9d2, 0xff6f788a, 0xff8d7aff);
    textFont = QXVFonts::inter12();
}

QXVBS_FlatSVGText::~QXVBS_FlatSVGText() = default;

void QXVBS_FlatSVGText::paint(juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = down ? colourOnOver : stateColour(highlighted);
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const float iw = iconWidth == -1 ? drawableWidth(icon) : static_cast<float>(iconWidth);
    const auto label = text();
    const float tw = std::ceil(textFont.getStringWidthFloat(label));
    const float content = static_cast<float>(gap) + tw + iw;
    const float free = w - content;
    float x0 = static_cast<float>(offsetX);
    if ((groupJustification & juce::Justification::horizontallyCentred) != 0)
        x0 += free / 2.0f;
    else if ((groupJustification & juce::Justification::right) != 0)
        x0 += free;
    const float textX = x0 + static_cast<float>(gap) + iw;
    drawText(g, label, {textX, 0.0f, juce::jmax(0.0f, content + x0 - textX), h}, textFont, colour,
             juce::Justification::centred);
    icon.setColour(colour);
    drawIconCentredOn(g, icon, x0 + juce::jmax(iw, 0.0f) / 2.0f, h / 2.0f);
    if (drawOutline)
    {
        g.setColour(highlighted ? getPaletteCompanionColour(outlineColour) : outlineColour);
        g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f),
                               outlineCornerRadius, outlineThickness);
    }
}
