#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVChordGenPanel;

namespace tessaly::gallery
{
// The chord generator's panel twice: on, with degree III selected and its
// chord (Sus. Low, 1st Inv., seventh added, root an octave up) in the
// controls, under the preset name "Bright Keys"; and off, its controls dimmed.
class ChordPanelSheet : public juce::Component
{
public:
    explicit ChordPanelSheet(QXVProcessorInterface* processorInterface);
    ~ChordPanelSheet() override;
    void paint(juce::Graphics& g) override;

    QXVChordGenPanel& getActivePanel() noexcept { return *activePanel; }

private:
    std::unique_ptr<QXVChordGenPanel> activePanel, inactivePanel;
};
} // namespace tessaly::gallery
