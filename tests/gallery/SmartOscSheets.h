#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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

// The panel's display three times while a note holds, a sixth of a second
// apart, with Detune full, its rate at 0.2 and width 1: each frame's octave
// and upper partials stand where the detune has moved them by then (about a
// quarter of a detune cycle from frame to frame).
class SmartOscDetuneSheet : public juce::Component
{
public:
    explicit SmartOscDetuneSheet(QXVProcessorInterface* processor);
    ~SmartOscDetuneSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::array<std::unique_ptr<QXVSmartOscPanel>, 3> panels;
};
} // namespace tessaly::gallery
