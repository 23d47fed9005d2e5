#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// CheckBox: a 16 x 16 box at the left, checked while on, then its text.
class QXVBS_CheckBox : public QXVButtonStyleBase
{
public:
    explicit QXVBS_CheckBox(QXVButton* owner);
    ~QXVBS_CheckBox() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
