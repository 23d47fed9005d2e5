#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVEffectPanelBase;

namespace tessaly::gallery
{
// The phaser's and the flanger's views at 746 x 431 as the rack places them,
// each on a node of its own that has rendered a few blocks of noise: the
// phaser with its response curves, and the flanger in free mode and in scale
// mode in each of its three styles.
class PhaserFlangerSheet : public juce::Component
{
public:
    // flangers: false for the phaser sheet, true for the four flanger looks.
    PhaserFlangerSheet(QXVProcessorInterface* processor, bool flangers);
    ~PhaserFlangerSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
    std::vector<juce::String> captions;
};
} // namespace tessaly::gallery
