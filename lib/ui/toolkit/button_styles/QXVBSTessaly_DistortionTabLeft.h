#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// DistortionTabLeft: the distortion view's left tab with its curved left shoulder;
// violet except while highlighted and off.
class QXVBSTessaly_DistortionTabLeft : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_DistortionTabLeft(QXVButton* owner);
    ~QXVBSTessaly_DistortionTabLeft() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
