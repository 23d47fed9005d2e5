#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVEffectPanelBase;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// Effect views as the rack shows them (746 x 431, bound to slot A's node,
// with the sub-preset bar), made by the factory for the given node types,
// in columns; a bypassed view is disabled.
class EffectViewSheet : public juce::Component
{
public:
    EffectViewSheet(QXVProcessorInterface* processorInterface, std::vector<int> nodeTypes, int columns,
                    bool bypassed = false);
    ~EffectViewSheet() override;
    void paint(juce::Graphics& g) override;

    // Slot A's module of a node type (-1 when the graph has none).
    static int slotAModule(QXVProcessorInterface* processorInterface, int nodeType);

private:
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
};
} // namespace tessaly::gallery
