#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVBrowserView;
class QXVInstrumentView;
class QXVModMatrixView;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// The Engine page twice: on its first tabs (the two wavetable oscillators and
// the filters), and on Granular with FM | AM chosen.
class InstrumentViewSheet : public juce::Component
{
public:
    explicit InstrumentViewSheet(QXVProcessorInterface* processorInterface);
    ~InstrumentViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVInstrumentView> first, chosen;
};

// The Explore page on the Sounds tab, with its sort and online switch.
class BrowserViewSheet : public juce::Component
{
public:
    explicit BrowserViewSheet(QXVProcessorInterface* processorInterface);
    ~BrowserViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVBrowserView> view;
};

// The mod matrix open at the editor's size over a striped backdrop (the veil
// spares the panel, the left strip and the toolbar's area), bypass off.
class ModMatrixSheet : public juce::Component
{
public:
    explicit ModMatrixSheet(QXVProcessorInterface* processorInterface);
    ~ModMatrixSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVModMatrixView> view;
};
} // namespace tessaly::gallery
