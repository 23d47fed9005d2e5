#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVTessalyTopBar;

namespace tessaly::gallery
{
// The top bar in the Engine and the Play view, and below them every top-bar
// button at rest, the animated ones busy, and the notification button with
// its dot.
class TopBarSheet : public juce::Component
{
public:
    explicit TopBarSheet(QXVProcessorInterface* processorInterface);
    ~TopBarSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVTessalyTopBar> engineBar, playBar;
    std::vector<std::unique_ptr<juce::Component>> buttons;
};
} // namespace tessaly::gallery
