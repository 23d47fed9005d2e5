#pragma once

#include "constants/QXVButtonStyleColours.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// TextOne, the editor's text button: its text in the state colour, on an
// optional background (fainter while disabled), read upwards when vertical,
// in two halves when it holds a line break.
class QXVBS_TextOne : public QXVButtonStyleBase
{
public:
    explicit QXVBS_TextOne(QXVButton* owner);
    ~QXVBS_TextOne() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    bool drawBackground = false;
    juce::Colour backgroundColour{QXVPalette::textOneButton::background};
    bool vertical = false;
    juce::Point<int> margin;
};
