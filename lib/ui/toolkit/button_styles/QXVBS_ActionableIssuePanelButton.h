#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// ActionableIssuePanelButton: the issue panel's flat block button, its bottom corners
// optionally rounded; it never toggles.
class QXVBS_ActionableIssuePanelButton : public QXVButtonStyleBase
{
public:
    explicit QXVBS_ActionableIssuePanelButton(QXVButton* owner);
    ~QXVBS_ActionableIssuePanelButton() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    bool roundBottomLeft = false;
    bool roundBottomRight = false;
};
