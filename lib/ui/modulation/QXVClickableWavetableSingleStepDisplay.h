#pragma once

#include "ui/modulation/QXVClickableWavetableComponent.h"
#include "ui/toolkit/QXVSvg.h"

// The tool preview beside the cursor buttons: what the chosen shape stamps
// into one grid cell at the present slope, or the select tool's arrow. A
// display-only curve editor over the container's private one-cell curve;
// each paint rebuilds its points and commits nothing. Message thread.
class QXVClickableWavetableSingleStepDisplay_Synth : public QXVClickableWavetableComponent
{
public:
    QXVClickableWavetableSingleStepDisplay_Synth(QXVProcessorInterface* processorInterface,
                                                 QXVClickableWavetable* displayCurve);
    ~QXVClickableWavetableSingleStepDisplay_Synth() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Path outline;
    QXVSvg icon;

    // The start and end heights of a mode's preview (no jump at the box's edges).
    static std::pair<float, float> edgeHeights(int mode) noexcept;
};
