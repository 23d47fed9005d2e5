#pragma once

#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

// ContentPopupRow: a full-width menu row of the content pickers, with an optional
// icon at the left.
class QXVBSTessaly_ContentPopupRow : public QXVButtonStyleBase
{
public:
    explicit QXVBSTessaly_ContentPopupRow(QXVButton* owner);
    ~QXVBSTessaly_ContentPopupRow() override;

    void paint(juce::Graphics& g, bool highlighted, bool down) override;
};
