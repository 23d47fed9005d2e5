#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVCreateWavetablePanel;

namespace tessaly::gallery
{
// The create-wavetable panel in its three states side by side: the option
// cells (Slice Synth lit as under the pointer), the note entry with a
// suggested note in its field and on its line, and the slicing animation.
class CreateWavetableSheet : public juce::Component
{
public:
    explicit CreateWavetableSheet(QXVProcessorInterface* processor);
    ~CreateWavetableSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVCreateWavetablePanel> choosing, entering, processing;
};
} // namespace tessaly::gallery
