#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// StrovaneMBWidgetTab: a tab of a seven-position strip (position 0 to 6, set by the
// owning view): rounded outer corners, icon, text or both by position.
class QXVBSStrovane_MBWidgetTab : public QXVButtonStyleBase
{
public:
    explicit QXVBSStrovane_MBWidgetTab(QXVButton* owner);
    ~QXVBSStrovane_MBWidgetTab() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    int position = 0;
    bool compact = false;
};
