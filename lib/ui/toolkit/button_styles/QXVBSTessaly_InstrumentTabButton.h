#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// InstrumentTabButton: the instrument view's tab, icon and text on its top 31 pixels.
class QXVBSTessaly_InstrumentTabButton : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_InstrumentTabButton(QXVButton* owner);
    ~QXVBSTessaly_InstrumentTabButton() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
