#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVHighlightOverlay;
class QXVProcessorInterface;
class QXVTessalyMainView;

namespace tessaly::gallery
{
// The whole editor at 1100 x 720 with the walkthrough started on a step, as
// the bus starts it.
class WalkthroughSheet : public juce::Component
{
public:
    WalkthroughSheet(QXVProcessorInterface* processorInterface, int step);
    ~WalkthroughSheet() override;

private:
    std::unique_ptr<QXVTessalyMainView> view;
};

// The highlight overlay over a striped backdrop: veiled everywhere but a
// rounded outline, which is ringed.
class HighlightOverlaySheet : public juce::Component
{
public:
    HighlightOverlaySheet();
    ~HighlightOverlaySheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVHighlightOverlay> overlay;
};
} // namespace tessaly::gallery
