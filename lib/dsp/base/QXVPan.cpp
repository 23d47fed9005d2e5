/*
 * Ramps a pan position and turns it into a cosine and a sine gain.
 */
#include "QXVPan.h"

#include <juce_core/juce_core.h>

void QXVPan::setPan(float pan, bool immediate) noexcept
{
    if (!std::isfinite(pan))
        return;
    pan = juce::jlimit(-1.0f, 1.0f, pan);
    if (immediate || !smoothingEnabled)
        parameters[0].setValueAndTarget(pan);
    else
        parameters[0].setTargetValue(pan);
}

void QXVPan::updateGains(float pan) noexcept
{
    if (pan == lastPan)
        return;
    lastPan = pan;
    // Pan 0 gives pi/4 and 0.7071 on both sides; pan 1 gives pi/2, right only.
    const float angle = juce::MathConstants<float>::pi * 0.25f * (1.0f + pan);
    leftGain = std::cos(angle);
    rightGain = std::sin(angle);
}
