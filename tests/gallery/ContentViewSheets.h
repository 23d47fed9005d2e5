#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// The browser's content view of one kind (0 samples, 1 wavetables,
// 2 presets) eight times: its pack list and its content list, each with
// results, with no results and while its search runs; and its content list
// inside a pack, with results and with none.
class ContentViewSheet : public juce::Component
{
public:
    ContentViewSheet(QXVProcessorInterface* processor, int kind);
    ~ContentViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<juce::Component>> views;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
};
} // namespace tessaly::gallery
