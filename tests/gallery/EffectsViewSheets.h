#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVEffectsView;
class QXVFullRackMenu;

namespace tessaly::gallery
{
// The effects page as the editor shows it (994 x 452), after its first
// messages: the chain, the rack strip and the panel with slot A.
class EffectsViewSheet : public juce::Component
{
public:
    explicit EffectsViewSheet(QXVProcessorInterface* processorInterface);
    ~EffectsViewSheet() override;
    void paint(juce::Graphics& g) override;
    QXVEffectsView& getView() noexcept { return *view; }

private:
    std::unique_ptr<QXVEffectsView> view;
};

// The rack preset strip (226 x 36) with the rack playing, then bypassed.
class RackStripSheet : public juce::Component
{
public:
    explicit RackStripSheet(QXVProcessorInterface* processorInterface);
    ~RackStripSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVFullRackMenu> playing;
    std::unique_ptr<QXVFullRackMenu> bypassed;
};
} // namespace tessaly::gallery
