#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVCoreEffectLfoPanel;

namespace tessaly::gallery
{
// The effects' LFO block at 177 x 356, bound to the phasers of slots A, B and
// C: with a moving LFO picture, with the LFO bypassed (dimmed, the bypass icon
// turned), and with Sync, Snap and stereo randomize on over flat traces.
class LfoBlockSheet : public juce::Component
{
public:
    explicit LfoBlockSheet(QXVProcessorInterface* processor);
    ~LfoBlockSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVCoreEffectLfoPanel>> blocks;
    std::vector<juce::String> captions;
};
} // namespace tessaly::gallery
