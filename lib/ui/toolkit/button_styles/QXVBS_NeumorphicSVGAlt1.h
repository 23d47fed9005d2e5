#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// NeumorphicSVGAlt1: a raised pill (inset 1) with the SoftRaised drop shadow and its
// icon, which turns white while the button is on.
class QXVBS_NeumorphicSVGAlt1 : public QXVButtonStyleBase
{
public:
    explicit QXVBS_NeumorphicSVGAlt1(QXVButton* owner);
    ~QXVBS_NeumorphicSVGAlt1() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;

    juce::Path outline;
};
