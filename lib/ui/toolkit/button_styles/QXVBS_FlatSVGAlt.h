#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatSVGAlt: an icon button that takes its on-over colour as soon as it is
// pressed, even while off.
class QXVBS_FlatSVGAlt : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatSVGAlt(QXVButton* owner);
    ~QXVBS_FlatSVGAlt() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
