#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// PresetBrowserRow: a browser row, a pill with left-aligned text; no body while off
// and not highlighted.
class QXVBS_PresetBrowserRow : public QXVButtonStyleBase
{
public:
    explicit QXVBS_PresetBrowserRow(QXVButton* owner);
    ~QXVBS_PresetBrowserRow() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
