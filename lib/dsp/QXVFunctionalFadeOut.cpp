/*
 * Applies a linear fade to the first two channels of a buffer, driven by two flags and a sample
 * position that carry over from block to block. Whoever uses it sets the flags; process counts the
 * position on from where it stands and switches the flags itself when a ramp ends.
 */
#include "QXVFunctionalFadeOut.h"

void QXVFunctionalFadeOut::prepare(float newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    halfSampleRate = newSampleRate * 0.5f;
    blockSize = newBlockSize;
    prepared = true;
}

int QXVFunctionalFadeOut::getRampSamples() const noexcept
{
    // 0.04 s at 44100 Hz is 1764 samples. The minimum of 1 keeps the divisions by the ramp in
    // process valid.
    return juce::jmax(1, static_cast<int>(fadeSeconds * sampleRate));
}

void QXVFunctionalFadeOut::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels() >= 2 ? 2 : juce::jmin(1, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0)
        return;

    if (!fadingIn && !fadingOut)
        return;

    if (fadingIn && fadingOut)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.clear(ch, 0, numSamples);
        return;
    }

    const int ramp = getRampSamples();
    float* channels[2] = {buffer.getWritePointer(0), numChannels > 1 ? buffer.getWritePointer(1) : nullptr};

    for (int i = 0; i < numSamples; ++i)
    {
        float gain = 1.0f;
        if (fadingOut && !fadingIn)
        {
            // With a ramp of 1764, position 441 gives 0.75.
            gain = 1.0f - static_cast<float>(position) / static_cast<float>(ramp);
        }
        else if (fadingIn && !fadingOut)
        {
            gain = position < delaySamples
                       ? 0.0f
                       : static_cast<float>(position - delaySamples) / static_cast<float>(ramp);
        }
        else if (fadingIn && fadingOut)
        {
            gain = 0.0f;
        }
        gain = juce::jlimit(0.0f, 1.0f, gain);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;

        if (!fadingIn && !fadingOut)
            continue;
        if (fadingIn && fadingOut)
            continue;

        ++position;
        // A ramp of 4 plays gains 1, 0.75, 0.5 and 0.25; the count then reaches 4, and the rest of
        // the block is silenced through the branch for both flags.
        if (fadingOut && position >= ramp)
        {
            finished = true;
            fadingIn = true; // muted from here on
        }
        else if (fadingIn && position >= ramp + delaySamples)
        {
            // With both flags clear the remaining samples pass at full gain.
            fadingIn = false;
            finished = false;
        }
    }
}
