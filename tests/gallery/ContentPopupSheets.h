#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// The content pickers of the three kinds, each closed, open at 340 x 407 and
// open at 666 x 614; with `populated` their database holds packs and rows
// (one row loaded), else it is empty.
class ContentPopupSheet : public juce::Component
{
public:
    ContentPopupSheet(QXVProcessorInterface* processor, bool populated);
    ~ContentPopupSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<juce::Component>> pickers;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    std::vector<juce::Rectangle<int>> cells;
};
} // namespace tessaly::gallery
