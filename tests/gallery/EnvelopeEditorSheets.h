#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// The modulator editors, each on its own plate with a caption above it, bound
// to real nodes of a prepared processor.
class ModulatorEditorSheet : public juce::Component
{
public:
    enum class Content
    {
        // The amp envelope (a voice in its sustain, the decay handle hovered)
        // and slot 1's envelope synced to the tempo with a point readout.
        envelopes,
        // The follower editor with a trace and the LFO display with a preview.
        followerAndLfo
    };

    ModulatorEditorSheet(QXVProcessorInterface* processor, Content content);
    ~ModulatorEditorSheet() override;
    void paint(juce::Graphics& g) override;

private:
    void add(std::unique_ptr<juce::Component> editor, int width, int height, const juce::String& caption);

    std::vector<std::unique_ptr<juce::Component>> editors;
    std::vector<juce::String> captions;
    int nextY = 0;
};
} // namespace tessaly::gallery
