#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// InstrumentPowerButton: an instrument power button, whose gradient face shows only while
// highlighted.
class QXVBSTessaly_InstrumentPowerButton : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_InstrumentPowerButton(QXVButton* owner);
    ~QXVBSTessaly_InstrumentPowerButton() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    bool roundTopLeft = true;
};
