#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// LeftBarNavButton: an entry of the left navigation bar, with a violet selection bar
// at its left edge while on; no shadow and no buffered drawing.
class QXVBSTessaly_LeftBarNavButton : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_LeftBarNavButton(QXVButton* owner);
    ~QXVBSTessaly_LeftBarNavButton() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
