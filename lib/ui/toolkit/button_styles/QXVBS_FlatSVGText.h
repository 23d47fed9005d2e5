#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatSVGText: an icon and a text side by side as one group, placed by the
// group justification, with an optional outline.
class QXVBS_FlatSVGText : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatSVGText(QXVButton* owner);
    ~QXVBS_FlatSVGText() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    int groupJustification = juce::Justification::centred;
    int gap = 6;
    int offsetX = 0;
    int iconWidth = -1; // -1: the icon's own width
    juce::Font textFont;
    juce::Colour outlineColour;
    bool drawOutline = false;
    float outlineCornerRadius = 4.0f;
    float outlineThickness = 1.0f;
};
