#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVEffectPanelBase;

namespace tessaly::gallery
{
// The reverb view twice, on the reverbs of slots A and B after some blocks:
// with the predelay free (a long decay, some damping) and tempo-synced
// (attack tilted, short decay, a cut high shelf).
class ReverbViewSheet : public juce::Component
{
public:
    explicit ReverbViewSheet(QXVProcessorInterface* processor);
    ~ReverbViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
    std::vector<juce::String> captions;
};

// The shifter view four times, on the shifters of slots A to D after some
// blocks, one per frequency range (Fast, Tune, Slow, Sync), with feedback
// echoes; the Tune one in mid-side with cross feedback.
class ShifterViewSheet : public juce::Component
{
public:
    explicit ShifterViewSheet(QXVProcessorInterface* processor);
    ~ShifterViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
    std::vector<juce::String> captions;
};
} // namespace tessaly::gallery
