#include "QXVBS_TamselCollabTab.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_TamselCollabTab::QXVBS_TamselCollabTab(QXVButton* o) : QXVButtonStyleBase(o)
{
    cornerRadius = 5.0f;
    font = QXVFonts::mono12();
}

QXVBS_TamselCollabTab::~QXVBS_TamselCollabTab() = default;

void QXVBS_TamselCollabTab::paint(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const bool active = isOn() || down;
    const juce::Colour d(active ? (highlighted ? 0xff646464u : 0xff272727u)
                                : (highlighted ? 0x4c272727u : 0x00272727u));
    const auto body = QXVButtonStyleDrawing::collaborationBody(w, h, cornerRadius);
    g.setColour(d);
    g.fillPath(body);
    QXVButtonStyleDrawing::stroke(g, body, d);
    drawText(g, text().toUpperCase(), {9.0f, 0.0f, w - 18.0f, h}, font,
             juce::Colour(active ? 0xffd9d9d9u : 0x4cd9d9d9u), juce::Justification::centredLeft);
}
