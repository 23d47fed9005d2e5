#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVTessalyKeyboard;

namespace tessaly::gallery
{
// The bottom panel's keyboard: full height with held and hovered keys and an
// octave button under the pointer, compact, and in the play view's look.
class KeyboardSheet : public juce::Component
{
public:
    explicit KeyboardSheet(QXVProcessorInterface* processor);
    ~KeyboardSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVTessalyKeyboard>> keyboards;
    std::vector<juce::String> captions;
};
} // namespace tessaly::gallery
