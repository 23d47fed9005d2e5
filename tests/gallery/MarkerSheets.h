#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVStartEndMarkerGroup;

namespace tessaly::gallery
{
// The sample markers over a waveform the sheet draws: the granulator's
// markers, the sampler's in loop mode (start below the strip, and over the
// full height as with its sync on), the region hovered (the waveform view
// tints it) and the loop strip hovered.
class MarkerSheet : public juce::Component
{
public:
    explicit MarkerSheet(QXVProcessorInterface* processor);
    ~MarkerSheet() override;
    void paint(juce::Graphics& g) override;

    int getNumGroups() const noexcept { return static_cast<int>(cells.size()); }

private:
    struct Cell;
    std::vector<std::unique_ptr<Cell>> cells;
};
} // namespace tessaly::gallery
