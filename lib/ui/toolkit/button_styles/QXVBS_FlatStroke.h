#pragma once

#include "constants/QXVButtonStyleColours.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatStroke: an outlined pill or rounded button (corner at most 7 and half the
// height) with an optional icon and text.
class QXVBS_FlatStroke : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatStroke(QXVButton* owner);
    ~QXVBS_FlatStroke() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour contentColour{QXVPalette::flatStrokeButton::content};
    float iconOffsetX = 0.0f;
    float iconOffsetY = 0.0f;
};
