#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVEffectsView;

namespace tessaly::gallery
{
// The whole effects page (994 x 452) while slot A is dragged in its chain,
// slot B's chorus shown in the panel: once below C (A hidden at its landing
// place), once with Alt onto D (nothing moves, D marked as the copy target),
// each with A's drag image under the pointer.
class EffectsPageDragSheet : public juce::Component
{
public:
    explicit EffectsPageDragSheet(QXVProcessorInterface* processor);
    ~EffectsPageDragSheet() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVEffectsView> inserting, copying;
    juce::Image dragImage;
    juce::Point<int> insertPointer, copyPointer;
};
} // namespace tessaly::gallery
