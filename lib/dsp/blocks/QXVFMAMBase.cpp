/*
 * Loads the modulator lanes an oscillator core reads for its next sample, and applies amplitude
 * modulation to a sample. The second is a free function without state, so flavour, modulator and
 * amount come in with each call; an amount of 0 leaves the sample as it was.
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
        // The shift by pi/2 makes this a cosine: m = 0 gives full gain, while m = 0.25 at a = 0.8
        // gives about 0.2.
        const float g =
            std::min(1.0f, (1.0f - a) + a * std::abs(FastMathApproximations::sin(twoPi * m + halfPi)));
        sample *= g;
        return;
    }
    const float g1 = std::min(1.0f, std::clamp(2.0f * a, 0.0f, 1.0f) * std::abs(m) + (1.0f - a));
    const float y = sample * g1;
    if (2.0f * a > 1.0f)
    {
        const float d = (a - 0.5f) * 2.0f;
        // The cube brings the second stage in gently from 0 at a = 0.5; a = 0.75 gives only 0.125.
        const float h = d * d * d;
        const float g2 =
            std::min(1.0f, (1.0f - h) + h * std::abs(FastMathApproximations::sin(twoPi * y * m + halfPi)));
        sample = y * g2;
        return;
    }
    sample = y;
}

void QXVFMAMBase::setModulationLanes(const float* sourceLeft, const float* sourceRight, int targetCount,
                                     int sourceCount, bool sourceActive) noexcept
{
    modFlavour = 0;
    if (!sourceActive || sourceLeft == nullptr || sourceRight == nullptr)
    {
        modInputLeft.fill(0.0f);
        modInputRight.fill(0.0f);
        return;
    }
    // All 16 lanes are read whatever sourceCount says, so both source arrays must hold that many.
    std::copy(sourceLeft, sourceLeft + numLanes, modInputLeft.begin());
    std::copy(sourceRight, sourceRight + numLanes, modInputRight.begin());
    const int n = std::clamp(sourceCount, 0, numLanes);
    std::fill(modInputLeft.begin() + n, modInputLeft.end(), 0.0f);
    std::fill(modInputRight.begin() + n, modInputRight.end(), 0.0f);
    if (n % 2 == 1 && targetCount % 2 == 0)
    {
        if (targetCount > n && n < numLanes)
        {
            modInputLeft[static_cast<std::size_t>(n)] = modInputLeft[static_cast<std::size_t>(n - 1)];
            modInputRight[static_cast<std::size_t>(n)] = modInputRight[static_cast<std::size_t>(n - 1)];
        }
        else if (targetCount < n)
        {
            // With 3 source and 2 target voices, lanes 0 and 1 now hold source lanes 1 and 2.
            std::rotate(modInputLeft.begin(), modInputLeft.begin() + 1, modInputLeft.end());
            std::rotate(modInputRight.begin(), modInputRight.begin() + 1, modInputRight.end());
        }
    }
}
