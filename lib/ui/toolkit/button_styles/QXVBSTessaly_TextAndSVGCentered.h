#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// TextAndSVGCentered: an icon and a text as one centred group, or stacked; without an
// icon it draws nothing.
class QXVBSTessaly_TextAndSVGCentered : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_TextAndSVGCentered(QXVButton* owner);
    ~QXVBSTessaly_TextAndSVGCentered() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    float gap = 7.0f;
    float iconOffsetX = 0.0f;
    bool stacked = false;
};
