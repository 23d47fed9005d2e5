#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVSmartOscPanel;

namespace tessaly::gallery
{
// The smart sub oscillator panel three times: switched on over the first
// processor's rendered state (eight partials, the sub and the harmonics at
// different gains, the Sub handle's badge shown), the same in the phase view
// (start phase 0.25), and switched off over the second processor's state.
class SmartOscSheet : public juce::Component
{
public:
    SmartOscSheet(QXVProcessorInterface* onProcessor, QXVProcessorInterface* offProcessor);
    ~SmartOscSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVSmartOscPanel> barsPanel, phasePanel, offPanel;
};
} // namespace tessaly::gallery
