#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVQuillaneCompressorDisplay;
class QXVValueReadoutSlider;

// The multiband compressor's view: the display with its band widget, band
// count, stereo mode, channel link, attack, release, adaptive time, the two
// ratios and thresholds, soft knee, tilt and makeup gain. The display comes
// with connectToNode (a second call replaces it); until then a band count
// choice only refreshes the view.
class QXVQuillaneCompressorView : public QXVEffectPanelBase
{
public:
    QXVQuillaneCompressorView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVQuillaneCompressorView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void updateBypassState() override;

    // The band count chosen: the display applies the remembered crossovers of
    // that count (when there is a display), then the view refreshes.
    void bandCountChanged();
    // How often bandCountChanged ran.
    int getBandCountChanges() const noexcept { return bandCountChanges; }

    std::unique_ptr<QXVQuillaneCompressorDisplay> display; // made by connectToNode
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
