#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVDraggableEffectChainPanel;

class QXVProcessorGroup;

namespace tessaly::gallery
{
// Puts the effect of the type into the slot (group), bypassed or not.
void selectType(QXVProcessorGroup& group, int type, bool bypassed);
// The sheets' rack: A reverb, B chorus, C delay (bypassed), E filter, F phaser.
void fillRackForSheets(QXVProcessorInterface* processor);
// Fakes the drag state the chain is in while slot A is dragged to the content
// y, with or without Alt (no window, no mouse: the gallery is headless).
void fakeDrag(QXVDraggableEffectChainPanel& chain, int pointerY, bool alt);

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
