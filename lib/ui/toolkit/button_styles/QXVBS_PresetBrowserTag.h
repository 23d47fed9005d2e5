#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// PresetBrowserTag: the browser's pill tag. While pressed it keeps the look of the
// state it had before the press (the press toggles it at once).
class QXVBS_PresetBrowserTag : public QXVButtonStyleBase
{
public:
    explicit QXVBS_PresetBrowserTag(QXVButton* owner);
    ~QXVBS_PresetBrowserTag() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
