#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;

// The chorus effect's view: rate sync, LFO rate, depth, time, width, voices,
// feedback, mode, filter mode, highpass, lowpass, modulation bypass, LFO
// randomize and the chorus filter switch, over the base's frame. Its LFO
// display and filter graphic come with connectToNode.
class QXVTarvoChorusView : public QXVEffectPanelBase
{
public:
    QXVTarvoChorusView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVTarvoChorusView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The voice counts of the voices dropdown, in menu order; the item ID is
    // the count, the stored "VoiceCountOption" the item's index.
    static constexpr int voiceCounts[] = {2, 4, 8, 12, 16, 24};

    std::unique_ptr<juce::Component> display, filterGraphic, lfoDisplay; // made by connectToNode
    std::unique_ptr<QXVButton> rateSyncToggle;
    std::unique_ptr<QXVKnobContainer> lfoRateKnob, depthKnob, timeKnob, widthKnob;
    std::unique_ptr<QXVDropdown> voicesDropdown;
    std::unique_ptr<QXVKnobContainer> feedbackKnob;
    std::unique_ptr<QXVButton> modeButton;
    std::unique_ptr<QXVDropdown> filterModeDropdown;
    std::unique_ptr<QXVKnobContainer> highpassKnob, lowpassKnob;
    std::unique_ptr<QXVButton> modulationBypassButton;
    std::unique_ptr<QXVKnobContainer> lfoRandomizeKnob;
    std::unique_ptr<QXVButton> chorusFilterButton;

    JUCE_DECLARE_NON_COPYABLE(QXVTarvoChorusView)
};
