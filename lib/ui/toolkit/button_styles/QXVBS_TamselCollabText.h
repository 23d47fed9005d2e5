#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// TamselCollabText: the collaboration skin's upper-case text button, faint while on.
class QXVBS_TamselCollabText : public QXVButtonStyleBase
{
public:
    explicit QXVBS_TamselCollabText(QXVButton* owner);
    ~QXVBS_TamselCollabText() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
