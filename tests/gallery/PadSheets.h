#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVVariableBandpass;
class QXVVariableBandpassDisplay;
class QXVXYPad;

namespace tessaly::gallery
{
// The XY pad: the four handle styles at rest, hovered and dragged over a
// rounded square pad (its outline clips the value tab), and the pad in disc mode.
class XYPadSheet : public juce::Component
{
public:
    // The processor must be a full plug-in processor (the macros are bound).
    explicit XYPadSheet(QXVProcessorInterface* processor);
    ~XYPadSheet() override;
    void paint(juce::Graphics& g) override;

    int getNumPads() const noexcept { return static_cast<int>(pads.size()); }

private:
    struct Cell;
    std::vector<std::unique_ptr<Cell>> pads;
};

// The band-pass display: responses of the shifter's band-pass at a few
// settings, each with its frequency pad (one hovered, showing its value tab).
class BandpassSheet : public juce::Component
{
public:
    explicit BandpassSheet(QXVProcessorInterface* processor);
    ~BandpassSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVVariableBandpass>> filters;
    std::vector<std::unique_ptr<QXVVariableBandpassDisplay>> displays;
    std::vector<juce::String> captions;
};
} // namespace tessaly::gallery
