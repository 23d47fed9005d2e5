#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// NeumorphicV2: a raised rounded rectangle (corner 4) with the ElevationBlack4
// drop shadow and vertical gradients; text, icon, or icon and text 8 px apart.
class QXVBS_NeumorphicV2 : public QXVButtonStyleBase
{
public:
    explicit QXVBS_NeumorphicV2(QXVButton* owner);
    ~QXVBS_NeumorphicV2() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;

    juce::Path outline;
    juce::ColourGradient offFill, offStroke, onFill, onStroke;
};
