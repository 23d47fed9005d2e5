/*
 * Smooths a gain in decibels and multiplies its linear factor onto the audio. While isRamping is
 * set, samples go one at a time through processSample, which advances the smoother; once it is
 * clear, whole blocks take the cached linearGain. Whatever moves the target must therefore raise
 * the flag, or blocks would go on using the old factor.
 */
#include "QXVGain.h"

void QXVGain::setGain(float decibels, bool immediate) noexcept
{
    if (!std::isfinite(decibels))
        return;
    auto& gain = parameters[0];
    const bool atOnce = immediate || !smoothingEnabled;
    if (atOnce)
        gain.setValueAndTarget(decibels);
    else
        gain.setTargetValue(decibels);
    // A value set at once also passes the per-sample path once, which takes it up.
    if (atOnce || gain.isSmoothing())
        isRamping = true;
}

void QXVGain::updateLinearGain(float decibels) noexcept
{
    // Also true for an unordered pair, so a NaN never sticks.
    if (decibels == lastDecibels)
        return;
    lastDecibels = decibels;
    linearGain = linearFor(decibels);
}

float QXVGain::linearFor(float decibels) const noexcept
{
    float linear = std::pow(10.0f, decibels * 0.05f);
    // With the default limits, -54 dB gives a fade of 6 / 12 = 0.5 on top of 10^-2.7, about 0.001
    // in all. Below the minimum the max holds the factor at 0, where a negative one would invert
    // the signal.
    if (decibels < fadeStartDecibels)
        linear *= std::max(0.0f, (decibels - minimumDecibels) / (fadeStartDecibels - minimumDecibels));
    return linear;
}

float QXVGain::getNextGainValue() noexcept
{
    if (isRamping)
    {
        updateLinearGain(parameters[0].getNextValue());
        isRamping = parameters[0].isSmoothing();
    }
    return linearGain;
}

void QXVGain::processStereo(float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (isRamping)
    {
        // Once started, the per-sample path runs to the end of the block.
        for (int i = 0; i < numSamples; ++i)
            processSample(left[i], right[i]);
        return;
    }
    juce::FloatVectorOperations::multiply(left, linearGain, numSamples);
    juce::FloatVectorOperations::multiply(right, linearGain, numSamples);
}

void QXVGain::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() <= 0 || n <= 0)
        return;
    auto* left = buffer.getWritePointer(0);
    if (buffer.getNumChannels() >= 2)
    {
        processStereo(left, buffer.getWritePointer(1), n);
        return;
    }
    if (isRamping)
    {
        for (int i = 0; i < n; ++i)
        {
            // Takes the place of the right channel, so the smoother still advances once per
            // sample.
            float unused = 0.0f;
            processSample(left[i], unused);
        }
        return;
    }
    juce::FloatVectorOperations::multiply(left, linearGain, n);
}
