#pragma once

#include "constants/QXVButtonStyleColours.h"
#include "ui/toolkit/button_styles/QXVBS_TextOne.h"

// TextOneLabelled: a text button with a coloured label, two spaces, then its text.
class QXVBS_TextOneLabelled : public QXVBS_TextOne
{
public:
    explicit QXVBS_TextOneLabelled(QXVButton* owner);
    ~QXVBS_TextOneLabelled() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    void setLabel(const juce::String& text, juce::Colour colour) override;

    juce::AttributedString layout;
    juce::String labelText;
    juce::Colour labelColour{QXVPalette::textOneLabelledButton::label};
};
