#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <juce_core/juce_core.h>

// The distortion's stateful shaping families: signal-dependent noise,
// dropouts and bit masking (noise variants 0..5), and holds and resampling at
// amount-dependent rates (sample variants 0..5). One object serves one
// channel of one stage of one pass. Parameter 0: the amount b (linear ramp).
// Audio thread; no allocation.
class QXVStatefulDegredationBase : public QXVDSPBase<1>
{
public:
    // Base steps (the amount at 1.0); held value, counter and phase cleared.
    void prepare(float newSampleRate, float newBlockSize) override;

    void setAmount(float amount) noexcept
    {
        if (smoothingEnabled)
            parameters[0].setTargetValue(amount);
        else
            parameters[0].setValueAndTarget(amount);
    }

    int variant = 0;
    float heldValue = 0.0f;
    int counter = 0;
    float phase = 0.0f;

protected:
    // The hold clock step 1 / (1 + c b rate / 44100): 1 at b = 0.
    float clockStep(float c, float b) const noexcept { return 1.0f / (1.0f + c * b * sampleRate / 44100.0f); }
    // nearestEven(44100 / rate): the samples between dropout tests.
    int dropoutInterval() const noexcept;
};

class QXVNoiseDegredation : public QXVStatefulDegredationBase
{
public:
    QXVNoiseDegredation();

    // One sample of the variant; outside 0..5 the sample stays and the amount does not move.
    void processSample(float& sample) noexcept;

    juce::Random random{1};

private:
    float draw() noexcept { return random.nextFloat(); }
};

class QXVSampleDegredation : public QXVStatefulDegredationBase
{
public:
    void processSample(float& sample) noexcept;
};
