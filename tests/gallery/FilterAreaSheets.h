#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class TessalyAudioProcessor;
class QXVFilterModArea;

namespace tessaly::gallery
{
// The Engine page's right-hand area on its three pages, side by side over
// the editor's plate, with a note sounding: the filters in series, the FM and
// AM page and the mixer with its scope running; or, with offLooks, the same
// pages switched off (filter 1 off in parallel routing, FM and AM off, two
// sources off in the mixer). The processor is prepared and rendered.
class FilterAreaSheet : public juce::Component
{
public:
    FilterAreaSheet(TessalyAudioProcessor& processor, bool offLooks);
    ~FilterAreaSheet() override;

    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVFilterModArea>> areas;
    juce::StringArray captions;
};
} // namespace tessaly::gallery
