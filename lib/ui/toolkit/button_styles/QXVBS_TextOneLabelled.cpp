#include "QXVBS_TextOneLabelled.h"

QXVBS_TextOneLabelled::QXVBS_TextOneLabelled(QXVButton* o) : QXVBS_TextOne(o) {}

QXVBS_TextOneLabelled::~QXVBS_TextOneLabelled() = default;

void QXVBS_TextOneLabelled::setLabel(const juce::String& newText, juce::Colour colour)
{
    labelText = newText;
    labelColour = colour;
}

void QXVBS_TextOneLabelled::paint(juce::Graphics& g, bool highlighted, bool)
{
    layout.clear();
    layout.append(labelText, font, labelColour);
    layout.append("  ");
    layout.append(text(), font, stateColour(highlighted));
    layout.setJustification(juce::Justification::centred);
    drawLayout(g, layout, {0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height())});
}
