#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// PackBrowserRow: a pack card with the ElevationBlack2 drop shadow, the pack's icon
// and its title in title case ('MP - ' keeps its capitals).
class QXVBS_PackBrowserRow : public QXVButtonStyleBase
{
public:
    explicit QXVBS_PackBrowserRow(QXVButton* owner);
    ~QXVBS_PackBrowserRow() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;
};
