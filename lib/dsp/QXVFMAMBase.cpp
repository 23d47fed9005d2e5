/*
 * Scales one sample by a gain made from the modulator m and the amount a; the low bit of
 * modFlavour picks the sine form or the two-stage form. An amount of 0 leaves the sample as it is
 * in both.
 */
#include "QXVFMAMBase.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

void applyAmplitudeModulation(int modFlavour, float& sample, float m, float a) noexcept
{
    using juce::dsp::FastMathApproximations;
    constexpr float twoPi = 6.2831855f;
    constexpr float halfPi = 1.5707964f;
    if ((modFlavour & 1) != 0)
    {
        const float g =
            std::min(1.0f, (1.0f - a) + a * std::abs(FastMathApproximations::sin(twoPi * m + halfPi)));
        sample *= g;
        return;
    }
    const float g1 = std::min(1.0f, std::clamp(2.0f * a, 0.0f, 1.0f) * std::abs(m) + (1.0f - a));
    const float y = sample * g1;
    if (2.0f * a > 1.0f)
    {
        // Cubing brings the second stage in gently above half amount: a = 0.75 gives d = 0.5 and h
        // = 0.125.
        const float d = (a - 0.5f) * 2.0f;
        const float h = d * d * d;
        const float g2 =
            std::min(1.0f, (1.0f - h) + h * std::abs(FastMathApproximations::sin(twoPi * y * m + halfPi)));
        sample = y * g2;
        return;
    }
    sample = y;
}
