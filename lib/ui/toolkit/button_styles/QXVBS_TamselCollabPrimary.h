#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// TamselCollabPrimary: the collaboration skin's grey outlined button with an icon and
// upper-case text.
class QXVBS_TamselCollabPrimary : public QXVButtonStyleBase
{
public:
    explicit QXVBS_TamselCollabPrimary(QXVButton* owner);
    ~QXVBS_TamselCollabPrimary() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
