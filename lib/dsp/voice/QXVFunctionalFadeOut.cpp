/*
 * Scales up to two channels in place by a gain worked out from two flags and one sample counter.
 * The start operations only set that state; process reads it at each sample, moves the counter and
 * flips the flags when a ramp ends. Requests from other threads wait in one atomic slot until the
 * next process call.
 */
#include "QXVFunctionalFadeOut.h"

int QXVFunctionalFadeOut::getRampSamples() const noexcept
{
    const float samples = fadeSeconds * sampleRate;
    // Written as a negation so that NaN fails it too; a length of at least 1 keeps process from
    // dividing by zero.
    if (!(samples >= 1.0f))
        return 1;
    return samples < 1.0e9f ? static_cast<int>(samples) : 1000000000;
}

void QXVFunctionalFadeOut::startFadeOut() noexcept
{
    // Restarting from the closed state would send the gain back to 1.
    if (isClosed && isFadingOut)
        return;
    isClosed = false;
    isFadingOut = true;
    sampleCounter = 0;
}

void QXVFunctionalFadeOut::startFadeIn() noexcept
{
    // Open: nothing to fade in. Already fading in: the ramp goes on, since
    // starting it again would drop a rising output back to silence (a click);
    // nested fades (a load inside another load's fade) release twice.
    if (!isFadingOut)
        return;
    isClosed = true;
    isFadingOut = false;
    sampleCounter = 0;
}

void QXVFunctionalFadeOut::takeRequest() noexcept
{
    const int request = pendingRequest.exchange(noRequest, std::memory_order_acq_rel);
    if (request == fadeOutRequest)
        startFadeOut();
    else if (request == fadeInRequest)
        startFadeIn();
}

void QXVFunctionalFadeOut::process(juce::AudioBuffer<float>& buffer) noexcept
{
    // Has to come before the early returns, or an open fade would leave without seeing a request.
    takeRequest();

    const int numChannels = juce::jmin(2, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || isOpen())
        return;

    if (isMuted())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear(buffer.getWritePointer(ch), numSamples);
        return;
    }

    const int ramp = getRampSamples();
    float* channels[2] = {buffer.getWritePointer(0), numChannels > 1 ? buffer.getWritePointer(1) : nullptr};

    for (int i = 0; i < numSamples; ++i)
    {
        // The state as it stands at this sample.
        float gain = 1.0f;
        if (isMuted())
            gain = 0.0f;
        else if (isFadingOut)
            gain = 1.0f - static_cast<float>(sampleCounter) / static_cast<float>(ramp);
        else if (isClosed)
            gain = sampleCounter < delaySamples
                       ? 0.0f
                       : static_cast<float>(sampleCounter - delaySamples) / static_cast<float>(ramp);
        gain = juce::jlimit(0.0f, 1.0f, gain);

        // Silence is written as a plain zero, since NaN or infinity times 0 gives NaN.
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = gain == 0.0f ? 0.0f : channels[ch][i] * gain;

        if (isOpen() || isMuted())
            continue;

        // With a ramp of 4, a fade-out gives 1, 0.75, 0.5, 0.25, then silence. With a delay of 2,
        // a fade-in gives 0, 0, 0, 0.25, 0.5, 0.75 and opens at counter 6.
        ++sampleCounter;
        if (sampleCounter >= ramp)
        {
            if (isFadingOut)
            {
                isDone.store(true, std::memory_order_release);
                isClosed = true;
            }
            else if (sampleCounter >= ramp + delaySamples)
            {
                isDone.store(false, std::memory_order_release);
                isClosed = false;
            }
        }
    }
}
