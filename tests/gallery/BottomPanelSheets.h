#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVBottomPanel;

namespace tessaly::gallery
{
// The bottom panel at its main-view size 995 x 144 in one of its looks:
// 0 the keyboard alone, 1 the chord generator open, 2 the arpeggiator open,
// 3 the play view (no tabs, no shadow, the compact scale column).
class BottomPanelSheet : public juce::Component
{
public:
    BottomPanelSheet(QXVProcessorInterface* processorInterface, int look);
    ~BottomPanelSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVBottomPanel> panel;
};
} // namespace tessaly::gallery
