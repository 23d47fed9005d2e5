#include "QXVBS_PackBrowserRow.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "core/QXVTextCase.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_PackBrowserRow::QXVBS_PackBrowserRow(QXVButton* o) : QXVButtonStyleBase(o)
{
    font = QXVFonts::inter12();
    attachShadow(true, true, 19);
}

QXVBS_PackBrowserRow::~QXVBS_PackBrowserRow() = default;

void QXVBS_PackBrowserRow::buttonResized()
{
    juce::Path card;
    card.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height()), 12.0f);
    shadow->setShadowPath(card);
}

void QXVBS_PackBrowserRow::paint(juce::Graphics& g, bool highlighted, bool)
{
    const bool on = isOn();
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const float t = on ? 2.0f : 1.0f;
    juce::Path body;
    body.addRoundedRectangle(t / 2.0f, t / 2.0f, juce::jmax(w - t, 0.0f), juce::jmax(h - t, 0.0f),
                             12.0f - t / 2.0f);
    g.setColour(QXVPalette::grey10);
    g.fillPath(body);
    QXVButtonStyleDrawing::stroke(g, body,
                                  juce::Colour(on            ? 0xffe4e4ebu
                                               : highlighted ? 0xff8d7affu
                                                             : 0xff434c5au),
                                  t);
    const auto title = toTitleCase(text(), true, false).replace("Mp - ", "MP - ");
    drawText(g, title, {50.0f, 13.0f, w - 58.0f, 16.0f}, QXVFonts::inter14(),
             juce::Colour(on || highlighted ? 0xffe4e4ebu : 0xffa6aec0u), juce::Justification::centredLeft);
    drawIconCentredOn(g, icon, 26.0f, 21.0f);
}
