/*
 * Blends a processed stereo pair with its unprocessed one along a smoothed mix. setMix moves the
 * target, and each call of process advances the smoother by one step, so the ramp keeps its length
 * when process runs once per sample. The dry samples come in as arguments; process does not read
 * dryBuffer.
 */
#include "QXVDryWet.h"

#include <juce_dsp/juce_dsp.h>

void QXVDryWet::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    // Converting a NaN or an infinity to int is undefined, so such a size becomes 0.
    const int samples = std::isfinite(newBlockSize) ? juce::jmax(0, static_cast<int>(newBlockSize)) : 0;
    dryBuffer.setSize(2, samples, false, false, false);
    if (!dryBuffer.hasBeenCleared())
        dryBuffer.clear();
}

void QXVDryWet::setMix(float mix, bool immediate) noexcept
{
    if (!std::isfinite(mix))
        return;
    mix = juce::jlimit(0.0f, 1.0f, mix);
    if (immediate || !smoothingEnabled)
    {
        parameters[0].setValueAndTarget(mix);
        if (immediate)
            lastMix = mix;
    }
    else
    {
        parameters[0].setTargetValue(mix);
    }
}

void QXVDryWet::process(float& wetLeft, float& wetRight, float dryLeft, float dryRight) noexcept
{
    const float m = parameters[0].getNextValue();
    lastMix = m;
    if (m <= 0.0f)
    {
        wetLeft = dryLeft;
        wetRight = dryRight;
        return;
    }
    if (m >= 1.0f)
        return;

    switch (mixMode)
    {
    case linear:
        wetLeft = dryLeft * (1.0f - m) + wetLeft * m;
        wetRight = dryRight * (1.0f - m) + wetRight * m;
        break;
    case quadratic:
    {
        // At a mix of 0.5 both gains are 0.75, against 0.5 each in linear mode.
        const float wetGain = (2.0f - m) * m;
        const float dryGain = 1.0f - m * m;
        wetLeft = wetGain * wetLeft + dryGain * dryLeft;
        wetRight = wetGain * wetRight + dryGain * dryRight;
        break;
    }
    case equalPower:
    {
        // A mix of 0.5 gives pi/4 and about 0.707 for both gains, whose squares add up to 1.
        const float angle = m * 1.5707964f;
        const float dryGain = juce::dsp::FastMathApproximations::cos(angle);
        const float wetGain = juce::dsp::FastMathApproximations::sin(angle);
        wetLeft = dryLeft * dryGain + wetLeft * wetGain;
        wetRight = dryRight * dryGain + wetRight * wetGain;
        break;
    }
    default:
        break;
    }
}
