#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// TagChoicePresetPopup: the preset popup's tag chooser, a dark 124 x 30 pill with a text
// and a down arrow, whatever the button's size.
class QXVBSTessaly_TagChoicePresetPopup : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_TagChoicePresetPopup(QXVButton* owner);
    ~QXVBSTessaly_TagChoicePresetPopup() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;

    juce::Rectangle<int> getFixedSize() const override { return {0, 0, 124, 30}; }

    QXVSvg arrowIcon;
};
