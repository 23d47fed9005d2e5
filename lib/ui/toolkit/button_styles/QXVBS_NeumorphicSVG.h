#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// NeumorphicSVG: a raised circle with the SteelRaisedLarge drop shadow and its icon; the
// pressed state draws as the highlighted one.
class QXVBS_NeumorphicSVG : public QXVButtonStyleBase
{
public:
    explicit QXVBS_NeumorphicSVG(QXVButton* owner);
    ~QXVBS_NeumorphicSVG() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;

    juce::Path outline;
};
