#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVModWheelPanel;
class QXVKeyboardTab;

namespace tessaly::gallery
{
// The bottom panel's wheels in both looks (backplate, play view) and the two
// keyboard tabs, selected and not, with their power toggles on and off.
class WheelTabSheet : public juce::Component
{
public:
    explicit WheelTabSheet(QXVProcessorInterface* processor);
    ~WheelTabSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVModWheelPanel>> panels;
    std::vector<std::unique_ptr<QXVKeyboardTab>> tabs;
};
} // namespace tessaly::gallery
