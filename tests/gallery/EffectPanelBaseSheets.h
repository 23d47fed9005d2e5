#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVEffectPanelBase;
class QXVEffectPanelPresetBar;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// The bare effect view base (its backplate, bar, footer row and meters, no
// controls of its own) bound to slot A's chorus: plain, bypassed, and with
// the meters lit (one channel clipping).
class EffectPanelBaseSheet : public juce::Component
{
public:
    explicit EffectPanelBaseSheet(QXVProcessorInterface* processorInterface);
    ~EffectPanelBaseSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
};

// The sub-preset bar at 746 x 26 (the top of a bare view): a short name, a long
// name that must be cut, and bypassed.
class EffectPresetBarSheet : public juce::Component
{
public:
    explicit EffectPresetBarSheet(QXVProcessorInterface* processorInterface);
    ~EffectPresetBarSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<juce::Component>> strips; // each shows the top 28 rows of a view
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
};
} // namespace tessaly::gallery
