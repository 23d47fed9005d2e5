#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// NeumorphicTextAlt1: a raised pill (inset 1) with the SoftRaised drop shadow and its
// text, optionally laid out with the accidental signs' face.
class QXVBS_NeumorphicTextAlt1 : public QXVButtonStyleBase
{
public:
    explicit QXVBS_NeumorphicTextAlt1(QXVButton* owner);
    ~QXVBS_NeumorphicTextAlt1() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;

    juce::Path outline;
};
