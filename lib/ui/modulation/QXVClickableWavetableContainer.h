#pragma once

#include "ui/modulation/QXVClickableWavetableControlArea.h"
#include "ui/modulation/QXVClickableWavetablePresetBar.h"
#include "ui/modulation/QXVClickableWavetableSingleStepDisplay.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <array>
#include <memory>

class QXVSynthClickableEnvelopeNode;

// The full editor of one drawn-curve modulator: preset bar and rate, level,
// sync and trigger controls; the control area; the curve editor; and the
// tool panel (ten cursor tools, the preview, slope and invert). Tool,
// inversion and slope are kept per curve node in the global settings.
// Message thread.
class QXVClickableWavetableContainer_Synth : public QXVComponent
{
public:
    explicit QXVClickableWavetableContainer_Synth(QXVProcessorInterface* processorInterface);
    ~QXVClickableWavetableContainer_Synth() override;

    // Binds the container to the curve node of module modulatorIndex + 3.
    void setModulatorID(int modulatorIndex);
    void resized() override;

    // The settings keys of a curve node.
    static juce::Identifier cursorModeKey(int nodeId);
    static juce::Identifier invertKey(int nodeId);
    static juce::Identifier slopeKey(int nodeId);
    // The modes of the ten buttons, plain or inverted.
    static std::array<int, 10> buttonModes(bool inverted);
    static float defaultSlope(int mode) noexcept;
    static bool slopeUsed(int mode) noexcept;

    // Clicks the cursor button (as a press of it would).
    void clickCursorButton(int index);
    void setInverted(bool inverted);

    QXVSynthClickableEnvelopeNode* curveNode = nullptr;
    int cursorMode = 0;
    int nodeId = -1;
    std::unique_ptr<QXVClickableWavetablePresetBar_Synth> presetBar;
    std::unique_ptr<QXVClickableWavetableControlArea_Synth> controlArea;
    std::unique_ptr<QXVKnobContainer> rateKnob;
    std::unique_ptr<QXVKnobContainer> levelKnob;
    std::unique_ptr<QXVButton> syncButton;
    std::unique_ptr<QXVDropdown> triggerModeDropdown;
    std::unique_ptr<QXVClickableWavetableComponent> curveEditor;
    std::array<std::unique_ptr<QXVButton>, 10> cursorButtons;
    std::unique_ptr<QXVClickableWavetable> displayCurve;
    std::unique_ptr<QXVClickableWavetableSingleStepDisplay_Synth> singleStepDisplay;
    std::unique_ptr<QXVValueReadoutSlider> slopeReadout;
    std::unique_ptr<QXVButton> invertButton;

private:
    void _setCursorButtons(bool inverted);
    void _applyCursorSettings();
    void selectButton(int index, const std::array<int, 10>& modes);
    void store(const juce::Identifier& key, const juce::var& value);
    juce::var stored(const juce::Identifier& key, const juce::var& fallback) const;
    std::array<int, 10> modes{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QXVClickableWavetableContainer_Synth)
};
