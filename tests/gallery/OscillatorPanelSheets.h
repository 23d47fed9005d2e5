#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVOscillatorPanel;

namespace tessaly::gallery
{
// The two wavetable oscillator panels side by side, switched on over the
// first processor's state (five unison voices, "Bend" and "Comb" chosen) and
// switched off over the second's; with the picker open, the first row's
// oscillator B shows it open.
class OscillatorPanelSheet : public juce::Component
{
public:
    OscillatorPanelSheet(QXVProcessorInterface* onProcessor, QXVProcessorInterface* offProcessor,
                         bool pickerOpen);
    ~OscillatorPanelSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVOscillatorPanel> onPanels[2], offPanels[2];
};

// Oscillator A's panel over a prepared processor playing a 64-frame table
// (sine to saw): its display in the four views in the first row; the phase
// window, the fade window, the unison spread and oscillator B switched off in
// the second.
class OscillatorPanelViewsSheet : public juce::Component
{
public:
    explicit OscillatorPanelViewsSheet(QXVProcessorInterface* processor);
    ~OscillatorPanelViewsSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVOscillatorPanel> panels[8];
};
} // namespace tessaly::gallery
