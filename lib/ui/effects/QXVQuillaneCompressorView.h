#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The multiband compressor's view: band count, stereo mode, channel link,
// attack, release, adaptive time, the two ratios and thresholds, soft knee,
// tilt and makeup gain. The band widget comes with connectToNode; until then
// a band count choice only refreshes the view.
class QXVQuillaneCompressorView : public QXVEffectPanelBase
{
public:
    QXVQuillaneCompressorView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVQuillaneCompressorView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The band count chosen: tells the band widget (when there is one) and refreshes.
    void bandCountChanged();
    // How often bandCountChanged ran.
    int getBandCountChanges() const noexcept { return bandCountChanges; }

    // Called by bandCountChanged with the chosen index (0 to 5) while the band
    // widget exists; the widget sets its crossovers from it.
    std::function<void(int index, bool notify)> setCrossoverCount;

    std::unique_ptr<juce::Component> bandWidget; // made by connectToNode
    std::unique_ptr<QXVDropdown> bandCountDropdown;
    std::unique_ptr<QXVButton> stereoModeButton;
    std::unique_ptr<QXVValueReadoutSlider> channelLinkReadout;
    std::unique_ptr<QXVKnobContainer> attackKnob, releaseKnob;
    std::unique_ptr<QXVValueReadoutSlider> adaptiveTimeReadout;
    std::unique_ptr<QXVKnobContainer> downwardRatioKnob, upwardRatioKnob, downwardThresholdKnob,
        upwardThresholdKnob;
    std::unique_ptr<QXVValueReadoutSlider> softKneeReadout;
    std::unique_ptr<QXVKnobContainer> tiltKnob, makeupGainKnob;

private:
    int bandCountChanges = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVQuillaneCompressorView)
};
