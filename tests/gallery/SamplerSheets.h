#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVSamplerPanel;
class QXVGranularSamplerContentPopup;

namespace tessaly::gallery
{
// Sampler panels over four processors, in a 2 x 2 grid: on in Repitch with a
// two-second looped sample, on in Flex with the sample and its tempo grid,
// on without a sample (the drop icon), and off. With the pickers open, the
// first panel's sample picker is open and a granular picker (687 wide) is
// shown open below the grid.
class SamplerSheet : public juce::Component
{
public:
    SamplerSheet(std::vector<QXVProcessorInterface*> processors, bool pickersOpen);
    ~SamplerSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVSamplerPanel>> panels;
    std::unique_ptr<QXVGranularSamplerContentPopup> granularPicker;
};
} // namespace tessaly::gallery
