#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVArpeggiatorPanel;

namespace tessaly::gallery
{
// The arpeggiator panel twice over one stored state ("Weave" down, the
// "Rumba" rhythm with its start readout, three steps, Sync off): switched on,
// and switched off with every control disabled.
class ArpeggiatorPanelSheet : public juce::Component
{
public:
    explicit ArpeggiatorPanelSheet(QXVProcessorInterface* processorInterface);
    ~ArpeggiatorPanelSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVArpeggiatorPanel> onPanel, offPanel;
};
} // namespace tessaly::gallery
