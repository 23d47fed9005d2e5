#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVEffectPanelBase;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// The compressor view of slots A, B and C with one, three and six bands, or
// the distortion view of slots A and B on its single-cycle and its multiband
// page and of slot C with a hold type at 44.1 kHz, side by side, each node
// prepared (at 48 kHz but slot C's distortion) and fed a short tone so that
// the curves and pictures show.
class CompressorDistortionSheet : public juce::Component
{
public:
    enum Kind
    {
        compressorBands,
        distortionPages
    };
    CompressorDistortionSheet(QXVProcessorInterface* processorInterface, Kind kind);
    ~CompressorDistortionSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVEffectPanelBase>> views;
};
} // namespace tessaly::gallery
