#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// EngineTabs: the synth engine's rounded tab, icon left of the text.
class QXVBS_EngineTabs : public QXVButtonStyleBase
{
public:
    explicit QXVBS_EngineTabs(QXVButton* owner);
    ~QXVBS_EngineTabs() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonResized() override;

    juce::Path outline;
};
