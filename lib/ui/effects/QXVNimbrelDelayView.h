#pragma once

#include "constants/QXVViewColours.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/toolkit/QXVSvg.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVNimbrelDelayDisplay;
class QXVNimbrelDelayNode;

// The delay effect's view: the tap display over the time, feedback, stereo
// and tap-pattern controls, the post filters, the colour stage (type, depth,
// rate, width, routing and bypass) and the ducker.
//
// Clearing the delay (the clear button, a click of the stage's bypass, a
// tap-count choice) fades the output out, asks the node to clear its lines at
// its next block, and fades in again: the view never takes the node's lock.
// Choosing a stage type writes that type's defaults (a locked depth or rate
// keeps its value). Message thread.
class QXVNimbrelDelayView : public QXVEffectPanelBase
{
public:
    QXVNimbrelDelayView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVNimbrelDelayView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void updateBypassState() override;
    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;
    void handleMessage(const QXVMessage* message) override;

    // The defaults a stage type brings: depth and rate in plain units, width
    // and routing index ("EffectsRouting").
    struct TypeDefaults
    {
        float depth, rate, width;
        int routing;
    };
    static TypeDefaults defaultsOf(int effectType) noexcept;

    // The stage-type choice: defaults written, then the view refreshed.
    void _onEffectTypeChanged();
    // Writes EffectRate's mapping (2 diffusion, 3 frequency shift, else 1
    // with Sync on and 0 off) into the node state and selects it.
    void _updateEffectRateMapping(bool syncOn);
    // Fade out, the node's clear request, fade in.
    void clearDelay();

    int getEffectType() const;
    QXVNimbrelDelayNode* getNode() const noexcept { return node; }
    QXVNimbrelDelayDisplay* getDisplay() const noexcept { return display.get(); }
    const QXVSvg& getTypeIcon() const noexcept { return typeIcon; }

    static constexpr juce::uint32 coverColour = QXVPalette::effectPanel::switchedOffCover;
    static constexpr juce::uint32 iconOnColour = QXVPalette::delay::iconOn;
    static constexpr juce::uint32 iconOffColour = QXVPalette::delay::iconOff;
    static juce::Path effectCover();

    std::unique_ptr<QXVNimbrelDelayDisplay> display; // made by connectToNode
    std::unique_ptr<QXVKnobContainer> delayTimeKnob;
    std::unique_ptr<QXVDropdown> timeRangeDropdown;
    std::unique_ptr<QXVKnobContainer> feedbackKnob, spreadKnob, crossfeedKnob;
    std::unique_ptr<QXVButton> spreadSyncButton, analogButton;
    std::unique_ptr<QXVDropdown> tapCountDropdown;
    std::unique_ptr<QXVKnobContainer> tapRampKnob, tapSpacingKnob, tapScatterKnob;
    std::unique_ptr<QXVButton> snapButton, stereoModeButton;
    std::unique_ptr<QXVKnobContainer> highpassKnob, lowpassKnob;
    std::unique_ptr<QXVButton> clearButton, effectBypassButton;
    std::unique_ptr<QXVDropdown> effectTypeDropdown, routingDropdown;
    std::unique_ptr<QXVKnobContainer> effectDepthKnob, effectRateKnob;
    std::unique_ptr<QXVButton> rateSyncButton;
    std::unique_ptr<QXVValueReadoutSlider> widthReadout, duckAmountReadout, duckTimeReadout;

private:
    void updateStereoText();
    QXVParameter* parameterAt(int row) const;

    QXVNimbrelDelayNode* node = nullptr;
    QXVSvg typeIcon;
    int iconType = -1;

    JUCE_DECLARE_NON_COPYABLE(QXVNimbrelDelayView)
};
