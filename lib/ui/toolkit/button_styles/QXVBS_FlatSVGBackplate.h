#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatSVGBackplate: an icon in its own colours on a rounded plate (corner 4) that is
// invisible while off and not highlighted.
class QXVBS_FlatSVGBackplate : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatSVGBackplate(QXVButton* owner);
    ~QXVBS_FlatSVGBackplate() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
