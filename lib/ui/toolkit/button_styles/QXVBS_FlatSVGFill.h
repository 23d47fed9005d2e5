#pragma once

#include "constants/QXVButtonStyleColours.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatSVGFill: an icon on a disc filling the button, darker while on.
class QXVBS_FlatSVGFill : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatSVGFill(QXVButton* owner);
    ~QXVBS_FlatSVGFill() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour fillOff{QXVPalette::flatSvgFillButton::fillOff};
    juce::Colour fillOn{QXVPalette::flatSvgFillButton::fillOn};
};
