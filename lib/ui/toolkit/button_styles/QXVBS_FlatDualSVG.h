#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatDualSVG: an icon button with a second icon for the on state.
class QXVBS_FlatDualSVG : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatDualSVG(QXVButton* owner);
    ~QXVBS_FlatDualSVG() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
