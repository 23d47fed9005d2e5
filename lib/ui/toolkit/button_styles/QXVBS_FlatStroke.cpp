#include "QXVBS_FlatStroke.h"

#include "constants/QXVButtonStyleColours.h"
#include "constants/QXVFonts.h"

QXVBS_FlatStroke::QXVBS_FlatStroke(QXVButton* o) : QXVButtonStyleBase(o)
{
    setColours(QXVPalette::flatStrokeButton::off, QXVPalette::flatStrokeButton::offOver,
               QXVPalette::flatStrokeButton::on, QXVPalette::flatStrokeButton::onOver);
    cornerRadius = 7.0f;
    font = QXVFonts::inter12();
}

QXVBS_FlatStroke::~QXVBS_FlatStroke() = default;

void QXVBS_FlatStroke::paint(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    juce::Colour outlineColour, content = contentColour;
    if (isOn() || down)
        outlineColour = content = highlighted ? colourOnOver : colourOn;
    else
        outlineColour = highlighted ? colourOffOver : colourOff;
    const auto label = text();
    if (icon.hasData())
    {
        icon.setColour(content);
        drawIconCentredOn(g, icon, (label.isNotEmpty() ? h / 2.0f + 2.0f : w / 2.0f) + iconOffsetX,
                          h / 2.0f + iconOffsetY);
    }
    if (label.isNotEmpty())
        drawText(g, label, {0.0f, 0.0f, w, h}, font, content, juce::Justification::centred);
    g.setColour(outlineColour);
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f),
                           juce::jmin(h / 2.0f, w / 2.0f, cornerRadius), 1.0f);
}
