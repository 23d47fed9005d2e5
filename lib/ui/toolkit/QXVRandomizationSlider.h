#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVParameterControlBase.h"

// The randomisation control of a knob, bound to its randomisation-amount
// parameter. This is its plain form until the full slider exists: it shows
// the amount as a bar, and parameter labels read the amount from it.
class QXVRandomizationSlider : public QXVComponent, public QXVParameterControlBase
{
public:
    explicit QXVRandomizationSlider(QXVProcessorInterface* processorInterface);
    ~QXVRandomizationSlider() override;

    // The bound parameter's normalised value; 0 while unbound.
    float getAmount() const;

    void paint(juce::Graphics& g) override;

protected:
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
};
