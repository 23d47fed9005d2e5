#pragma once

#include "dsp/analysis/QXVOscilloscope.h"
#include "ui/toolkit/QXVComponent.h"

// A triggered waveform of one oscilloscope, filled in one colour over the
// whole component. On each frame it tells the scope whether it is shown
// (capture runs only while some view shows it), sets the segments per pixel
// and repaints while shown; each paint takes the scope's oldest whole frame.
// The mixer's scope uses 4 segments per pixel, the distortion's display 1.
// Message thread only.
class QXVOscilloscopeView : public QXVComponent
{
public:
    QXVOscilloscopeView(QXVProcessorInterface* processorInterface, QXVOscilloscope* scope = nullptr,
                        int segmentsPerPixel = 1);
    ~QXVOscilloscopeView() override;

    void setOscilloscope(QXVOscilloscope* newScope);
    QXVOscilloscope* getOscilloscope() const noexcept { return scope; }

    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;
    void step(bool showing);

    juce::Colour colour{0xff8d7affu};
    int segmentsPerPixel = 1;

private:
    QXVOscilloscope* scope = nullptr;
};
