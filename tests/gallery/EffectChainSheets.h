#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVDraggableEffectChainPanel;

namespace tessaly::gallery
{
// The effect chain at 228 x 414 over a rack with a few effects: at rest, while
// slot A is dragged below C (A hidden at its landing place, its drag image
// under the pointer), and while it is dragged with Alt onto D (nothing moves,
// D outlined as the copy target).
class EffectChainSheet : public juce::Component
{
public:
    explicit EffectChainSheet(QXVProcessorInterface* processor);
    ~EffectChainSheet() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVDraggableEffectChainPanel> resting, inserting, copying;
    juce::Image dragImage;
    juce::Point<int> insertPointer, copyPointer;
};
} // namespace tessaly::gallery
