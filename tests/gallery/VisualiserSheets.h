#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVFrequencyAnalyzer;
class QXVOscilloscope;
class QXVSpectrumView;
class QXVOscilloscopeView;

namespace tessaly::gallery
{
// Two live spectra over a 500 x 200 test area: an input (stroked, grey) and
// an output 12 dB lower with a 6 kHz cut (filled, accent), fed a sine at
// 234 Hz, one at 2.5 kHz and a low noise floor until four windows are analysed.
class SpectrumSheet : public juce::Component
{
public:
    explicit SpectrumSheet(QXVProcessorInterface* processor);
    ~SpectrumSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVFrequencyAnalyzer> input, output;
    std::unique_ptr<QXVSpectrumView> inputView, outputView;
};

// Scope traces: a saw-like wave at 44.1 kHz, 1 segment per pixel (the
// distortion's display), and a held chord-like wave at 48 kHz, 4 segments
// per pixel (the mixer's scope).
class ScopeSheet : public juce::Component
{
public:
    explicit ScopeSheet(QXVProcessorInterface* processor);
    ~ScopeSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVOscilloscope> single, mixer;
    std::unique_ptr<QXVOscilloscopeView> singleView, mixerView;
};
} // namespace tessaly::gallery
