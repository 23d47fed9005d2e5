#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// TamselCollabTab: the collaboration skin's grey tab with upper-case text.
class QXVBS_TamselCollabTab : public QXVButtonStyleBase
{
public:
    explicit QXVBS_TamselCollabTab(QXVButton* owner);
    ~QXVBS_TamselCollabTab() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
