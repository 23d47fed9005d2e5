#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVTessalyPresetSaveView;

namespace tessaly::gallery
{
// The save-preset view three times: empty (no tags offered, the name's
// placeholder), named with tags offered in all six categories and three of
// them chosen, and named while its tags are read (Save disabled).
class SaveViewSheet : public juce::Component
{
public:
    explicit SaveViewSheet(QXVProcessorInterface* processorInterface);
    ~SaveViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVTessalyPresetSaveView> emptyView, taggedView, readingView;
};
} // namespace tessaly::gallery
