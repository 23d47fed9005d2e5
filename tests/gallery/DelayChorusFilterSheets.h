#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVEffectPanelBase;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// The delay, chorus and filter views bound to nodes that have played a few
// hundred blocks of a tone at 48 kHz, so that their displays show live
// pictures: either the three views side by side, or the delay with each of
// its six stage types (one slot's delay per type) in free or synced time.
class DelayChorusFilterSheet : public juce::Component
{
public:
    enum class Kind
    {
        threeViews,
        delayTypesFree,
        delayTypesSynced
    };

    DelayChorusFilterSheet(QXVProcessorInterface* processorInterface, Kind kind);
    ~DelayChorusFilterSheet() override;
    void paint(juce::Graphics& g) override;

private:
    void addView(QXVProcessorInterface* processorInterface, int nodeType, int module, int index, int columns);

    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
};
} // namespace tessaly::gallery
