#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// DistortionTabRight: the distortion view's right tab with its curved right shoulder;
// violet while on, dark while off.
class QXVBSTessaly_DistortionTabRight : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_DistortionTabRight(QXVButton* owner);
    ~QXVBSTessaly_DistortionTabRight() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
