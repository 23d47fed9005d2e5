#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// NeumorphicText, every new button's: a raised pill (inset 0.5) with the
// SteelRaisedLarge drop shadow and its text; violet while pressed or on.
// Disabled, it has no shadow and draws at the toolkit's disabled opacity.
class QXVBS_NeumorphicText : public QXVButtonStyleBase
{
public:
    explicit QXVBS_NeumorphicText(QXVButton* owner);
    ~QXVBS_NeumorphicText() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;

    juce::Path outline;
};
