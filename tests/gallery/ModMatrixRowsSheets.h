#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVModMatrixListBox;
class QXVModMatrixPropertySlider;
class QXVModMatrixSkewWidget;

namespace tessaly::gallery
{
// The mod matrix's small controls (820 x 150): amount sliders unipolar and
// bipolar at several values (one disabled, one in decibels), and skew curves
// for skews -1 to 1, unipolar above, bipolar below, one disabled.
class ModMatrixControlsSheet : public juce::Component
{
public:
    explicit ModMatrixControlsSheet(QXVProcessorInterface* processorInterface);
    ~ModMatrixControlsSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVModMatrixPropertySlider>> sliders;
    std::vector<std::unique_ptr<QXVModMatrixSkewWidget>> widgets;
};

// The routing list (800 x 245, five rows of 49): a routing, a bipolar skewed
// one, a bypassed one, one with a depth source, and the blank line.
class ModMatrixListSheet : public juce::Component
{
public:
    explicit ModMatrixListSheet(QXVProcessorInterface* processorInterface);
    ~ModMatrixListSheet() override;
    void paint(juce::Graphics& g) override;

    QXVModMatrixListBox& getList() noexcept { return *list; }

private:
    std::unique_ptr<QXVModMatrixListBox> list;
};
} // namespace tessaly::gallery
