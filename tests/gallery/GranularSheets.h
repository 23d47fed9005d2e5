#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVGranulatorPanel;
class QXVGrainShapeDisplay;

namespace tessaly::gallery
{
// Granulator panels over six processors, in a 2 x 3 grid: on in "Free" with a
// held note and its grains, on in "One-Shot", "Loop →" and "Loop → ←" with
// the Start and End readouts, off, and on with the sample picker open.
class GranularSheet : public juce::Component
{
public:
    explicit GranularSheet(std::vector<QXVProcessorInterface*> processors);
    ~GranularSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVGranulatorPanel>> panels;
};

// Grain shape displays at shapes -1, 0 and 1 (skew 0.5, 0.3 and 0.5), one
// processor each, at their own size and at three times it.
class GrainShapeSheet : public juce::Component
{
public:
    explicit GrainShapeSheet(std::vector<QXVProcessorInterface*> processors);
    ~GrainShapeSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVGrainShapeDisplay>> displays;
};
} // namespace tessaly::gallery
