#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVTessalyPresetSaveView;

namespace tessaly::gallery
{
// The save-preset view twice: empty (no tags offered, the name's
// placeholder), and named with tags offered in all six categories and three
// of them chosen.
class SaveViewSheet : public juce::Component
{
public:
    explicit SaveViewSheet(QXVProcessorInterface* processorInterface);
    ~SaveViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVTessalyPresetSaveView> emptyView, taggedView;
};
} // namespace tessaly::gallery
