#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// OnlineOfflineButton: the browser's 212 x 22 switch, 'Local' on the left (off) and
// 'Cloud' on the right (on), the chosen side violet.
class QXVBSTessaly_OnlineOfflineButton : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_OnlineOfflineButton(QXVButton* owner);
    ~QXVBSTessaly_OnlineOfflineButton() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    QXVSvg offlineIcon, onlineIcon, offlineTab, onlineTab;
};
