#pragma once

#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "ui/toolkit/QXVComponent.h"

// A live spectrum of one analyser, drawn over the whole component: the
// outline stroked and filled, or only filled. On each frame it tells the
// analyser whether it is shown (the analyser's thread and the node's feeding
// run only while some view shows it) and repaints while shown. Effect views
// place it behind their controls. Message thread only.
class QXVSpectrumView : public QXVComponent
{
public:
    QXVSpectrumView(QXVProcessorInterface* processorInterface, QXVFrequencyAnalyzer* analyser = nullptr);
    ~QXVSpectrumView() override;

    // Another analyser (or none); the old one is told this view is gone.
    void setAnalyser(QXVFrequencyAnalyzer* newAnalyser);
    QXVFrequencyAnalyzer* getAnalyser() const noexcept { return analyser; }

    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;
    // One frame step: reports the area and whether it is shown; repaints while shown.
    void step(bool showing);

    juce::Colour colour{0xff8d7affu};
    bool strokeOutline = true;

private:
    QXVFrequencyAnalyzer* analyser = nullptr;
};
