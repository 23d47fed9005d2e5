#include "QXVBS_TamselCollabPrimary.h"

#include "constants/QXVButtonStyleColours.h"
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
    g.setColour(juce::Colour(highlighted ? QXVPalette::tamselCollabPrimaryButton::fillHighlighted
                                         : QXVPalette::tamselCollabPrimaryButton::fill));
    g.fillPath(body);
    QXVButtonStyleDrawing::stroke(g, body,
                                  juce::Colour(highlighted
                                                   ? QXVPalette::tamselCollabPrimaryButton::strokeHighlighted
                                                   : QXVPalette::tamselCollabPrimaryButton::stroke));
    const juce::Colour content(QXVPalette::tamselCollabPrimaryButton::content);
    const auto label = text();
    if (icon.hasData())
    {
        icon.setColour(content);
        drawIconCentredOn(g, icon, label.isNotEmpty() ? h / 2.0f + 2.0f : w / 2.0f, h / 2.0f);
    }
    drawText(g, label.toUpperCase(), {0.0f, 0.0f, w, h}, font, content, juce::Justification::centred);
}
