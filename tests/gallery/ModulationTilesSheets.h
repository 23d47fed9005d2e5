#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// The modulator tiles: one with a header per kind idle (its icon), the same
// kinds animated (a routing each and a filled history), a hovered one, one
// whose popup is open, the amp envelope's, the compact key-modulator tiles
// with their labels, the two handle styles, and the row of nine slot tiles
// at the toolbar's width and at 1000 pixels.
class ModulationTilesSheet : public juce::Component
{
public:
    explicit ModulationTilesSheet(QXVProcessorInterface* processorInterface);
    ~ModulationTilesSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<juce::Component>> parts;
};
} // namespace tessaly::gallery
