#pragma once

#include "constants/QXVViewColours.h"
#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVEffectMorphingLFODisplay;
class QXVKnobContainer;
class QXVTarvoChorusDisplay;
class QXVTarvoChorusFilterGraphic;

// The chorus effect's view: the modulation block (LFO picture, rate with
// Sync, depth, randomize and the modulation bypass), the delay block (voice
// display, time, width, feedback, voices and the Smooth/Glass switch) and the
// filter block (filter switch, Filter/Multi-Band, highpass, lowpass and the
// response graphic). The three pictures come with connectToNode; a second
// call replaces them. While a block's switch is off its controls are disabled
// under a dark cover. No code here takes the node's lock. Message thread.
class QXVTarvoChorusView : public QXVEffectPanelBase
{
public:
    QXVTarvoChorusView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVTarvoChorusView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void updateBypassState() override;
    void paintOverChildren(juce::Graphics& g) override;

    static constexpr juce::uint32 coverColour = QXVPalette::effectPanel::switchedOffCover;
    // The covers of the modulation and of the filter block.
    static juce::Path modulationCover();
    static juce::Path filterCover();

    // The voice counts of the voices dropdown, in menu order; the item ID is
    // the count, the stored "VoiceCountOption" the item's index.
    static constexpr int voiceCounts[] = {2, 4, 8, 12, 16, 24};

    // Made by connectToNode.
    std::unique_ptr<QXVTarvoChorusDisplay> display;
    std::unique_ptr<QXVTarvoChorusFilterGraphic> filterGraphic;
    std::unique_ptr<QXVEffectMorphingLFODisplay> lfoDisplay;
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
