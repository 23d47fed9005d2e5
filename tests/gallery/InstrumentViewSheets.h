#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVInstrumentView;
class QXVInstrumentTabBar;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// The Engine page on one engine tab (0 .. 2) and one processing tab (3 .. 5),
// with the sources switched as given (on, soloed) before it is built.
class InstrumentPageSheet : public juce::Component
{
public:
    struct Sources
    {
        bool on[5] = {true, true, true, true, true};
        int soloed = -1;
    };

    InstrumentPageSheet(QXVProcessorInterface* processorInterface, int engineTab, int processingTab,
                        const Sources& sources, const juce::String& caption);
    ~InstrumentPageSheet() override;

    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVInstrumentView> view;
    juce::String caption;
};

// The tab bar alone in a few states: at opening; Osc A soloed with Osc B and
// the sampler off, on the Granular and Mix tabs (a processor of its own,
// since the power buttons follow their processor's state live); the meters
// at given levels.
class InstrumentTabStatesSheet : public juce::Component
{
public:
    InstrumentTabStatesSheet(QXVProcessorInterface* processorInterface,
                             QXVProcessorInterface* soloedProcessor);
    ~InstrumentTabStatesSheet() override;

    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVInstrumentTabBar>> bars;
    juce::StringArray captions;
};
} // namespace tessaly::gallery
