#pragma once

#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVRandomizationSlider.h"

// A label that shows one host parameter in one of five display modes and
// sets it from typed text (one gesture). Modes: 0 the short name (or
// customText), 1 the value text, 2 the value text under one routing's
// modulation, 3 the same with the amount scaled, 4 the amount of a
// randomisation control ("13% Random"). Modes 0 and 1 show a locked
// parameter in square brackets. Message thread.
class QXVParameterLabel : public QXVLabel, public QXVParameterControlBase
{
public:
    explicit QXVParameterLabel(QXVProcessorInterface* processorInterface);
    ~QXVParameterLabel() override;

    // Rebuilds the text in the mode (fixedMode while useFixedMode is set) and
    // records the mode used in displayMode. modulator -1 and factor 1 when
    // the mode needs neither.
    void updateText(QXVLabelMode::Mode mode, int modulator = -1, float factor = 1.0f);

    // The amount of the routing from the modulator: its depth range while the
    // routing is itself depth-modulated, else its amount.
    float modulationAmountFor(int modulator) const;

    juce::Component::SafePointer<QXVRandomizationSlider> randomisationSource;
    QXVLabelMode::Mode displayMode = QXVLabelMode::Name;
    juce::String customText;
    QXVLabelMode::Mode fixedMode = QXVLabelMode::Value;
    bool useFixedMode = false;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

protected:
    void textWasChanged() override;
    void editorShown(juce::TextEditor* editor) override;

    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onParameterMappingChanged() override;
    void onLockStateChanged() override;

private:
    juce::String textForMode(int mode, int modulator, float factor, bool& changeText) const;
    bool isLocked() const;
};
