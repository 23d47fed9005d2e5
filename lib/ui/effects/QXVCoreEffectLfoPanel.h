#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <memory>

class QXVButton;
class QXVKnobContainer;

// The LFO block of the phaser, flanger and shifter views: rate with its sync,
// depth and the modulation bypass. For now these controls unbound, side by
// side; the owning view may replace the depth knob's tooltip. Message thread.
class QXVCoreEffectLfoPanel : public QXVComponent
{
public:
    explicit QXVCoreEffectLfoPanel(QXVProcessorInterface* processorInterface);
    ~QXVCoreEffectLfoPanel() override;

    QXVKnobContainer& getRateKnob() noexcept { return *rateKnob; }
    QXVKnobContainer& getDepthKnob() noexcept { return *depthKnob; }
    QXVButton& getRateSyncToggle() noexcept { return *rateSyncToggle; }
    QXVButton& getModulationBypassButton() noexcept { return *modulationBypassButton; }

    void resized() override;

private:
    std::unique_ptr<QXVKnobContainer> rateKnob, depthKnob;
    std::unique_ptr<QXVButton> rateSyncToggle, modulationBypassButton;

    JUCE_DECLARE_NON_COPYABLE(QXVCoreEffectLfoPanel)
};
