#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// MBWidgetTab: a tab of a three-position strip (0 first, 1 middle, 2 last, set
// by the owning view): the first shows its icon, the others their text.
class QXVBSTessaly_MBWidgetTab : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_MBWidgetTab(QXVButton* owner);
    ~QXVBSTessaly_MBWidgetTab() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    int position = 0;
};
