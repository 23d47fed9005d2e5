#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// The browser's rows: pack rows (plain, artist, user, with each badge), the
// in-pack header, record rows of each kind and look (idle, playing,
// downloading, loaded, user) and a record with its pack row opened beneath.
class SampleBrowserRowsSheet : public juce::Component
{
public:
    explicit SampleBrowserRowsSheet(QXVProcessorInterface* processor);
    ~SampleBrowserRowsSheet() override;
    void paint(juce::Graphics& g) override;

    // Whether every row shows the pictures it was given.
    bool picturesShown() const;

private:
    std::vector<std::unique_ptr<juce::Component>> rows;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    std::function<bool()> picturesReady;
};
} // namespace tessaly::gallery
