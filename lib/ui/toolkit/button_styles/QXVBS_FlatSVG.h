#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// FlatSVG, the editor's icon button: its icon in the state colour, the same
// while pressed as while highlighted.
class QXVBS_FlatSVG : public QXVButtonStyleBase
{
public:
    explicit QXVBS_FlatSVG(QXVButton* owner);
    ~QXVBS_FlatSVG() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
