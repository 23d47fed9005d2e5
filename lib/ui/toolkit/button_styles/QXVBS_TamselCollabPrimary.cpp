#include "QXVBS_TamselCollabPrimary.h"

#include "constants/QXVFonts.h"
#include "ui/toolkit/button_styles/QXVButtonStyleDrawing.h"

QXVBS_TamselCollabPrimary::QXVBS_TamselCollabPrimary(QXVButton* o) : QXVButtonStyleBase(o)
{
    cornerRadius = 5.0f;
    font = QXVFonts::mono12();
}

QXVBS_TamselCollabPrimary::~QXVBS_TamselCollabPrimary() = default;

void QXVBS_TamselCollabPrimary::paint(juce::Graphics& g, bool highlighted, bool)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const auto body = QXVButtonStyleDrawing::collaborationBody(w, h, cornerRadius);
    g.setColour(juce::Colour(highlighted ? 0x4c494949u : 0xff494949u));
    g.fillPath(body);
    QXVButtonStyleDrawing::stroke(g, body, juce::Colour(highlighted ? 0x4cacacacu : 0xffacacacu));
    const juce::Colour content(0xffd9d9d9);
    const auto label = text();
    if (icon.hasData())
    {
        icon.setColour(content);
        drawIconCentredOn(g, icon, label.isNotEmpty() ? h / 2.0f + 2.0f : w / 2.0f, h / 2.0f);
    }
    drawText(g, label.toUpperCase(), {0.0f, 0.0f, w, h}, font, content, juce::Justification::centred);
}
