#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// One modulator view at the popup's size (994 x 142) on slot 1's modulator of
// its kind, with the engine rendered for a few blocks: on its own, or as the
// content of the product's modulator popup (with its close cross). The LFO
// view shows its phase and fade preview; the key-modulation kind exists only
// in the popup.
class ModulatorViewSheet : public juce::Component
{
public:
    enum class Kind
    {
        envelope,
        lfo,
        curve,
        follower,
        keyMods
    };

    ModulatorViewSheet(QXVProcessorInterface* processorInterface, Kind kind, bool inPopup);
    ~ModulatorViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Component> content;
};
} // namespace tessaly::gallery
