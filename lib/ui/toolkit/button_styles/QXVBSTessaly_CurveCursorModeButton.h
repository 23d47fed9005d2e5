#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// CurveCursorModeButton: the curve editor's small rounded icon button with the
// ElevationBlack2 drop shadow.
class QXVBSTessaly_CurveCursorModeButton : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_CurveCursorModeButton(QXVButton* owner);
    ~QXVBSTessaly_CurveCursorModeButton() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
