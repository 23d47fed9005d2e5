/*
 * Runs what surrounds an effect's own processing, in place on the first two channels. processInput
 * leaves a dry copy in dryWet's buffer, coded as mid and side whenever the main buffer is, and
 * processOutput mixes against that copy, so the two calls belong together with the same block
 * length and settings. Both return at once for a buffer with fewer than two channels or no
 * samples.
 */
#include "QXVEffectIOStage.h"

namespace
{
void midSideEncode(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The factor of a half sits in the encoder alone, so decoding is a plain sum and
        // difference: 0.8 and 0.2 become mid 0.5 and side 0.3, then 0.8 and 0.2 again.
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f;
        left[i] = mid;
        right[i] = side;
    }
}

void midSideDecode(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = left[i];
        const float side = right[i];
        left[i] = mid + side;
        right[i] = mid - side;
    }
}
} // namespace

void QXVEffectIOStage::prepare(float sampleRate, float blockSize)
{
    dryWet.prepare(sampleRate, blockSize);
    inputGain.prepare(sampleRate, blockSize);
    outputGain.prepare(sampleRate, blockSize);
    limiter.prepare(sampleRate, blockSize);
}

void QXVEffectIOStage::setParameters(const QXVEffectIOSettings& newSettings, bool immediate) noexcept
{
    dryWet.setMix(newSettings.mix, immediate);
    inputGain.setGain(newSettings.inputGainDecibels, immediate);
    outputGain.setGain(newSettings.outputGainDecibels, immediate);
    limiter.setMode(newSettings.limiterMode);
    limiterMode = newSettings.limiterMode;
    // Both process calls read midSide from this copy; changing it between them would leave the
    // pair coded, or decode a pair that never was.
    settings = newSettings;
}

void QXVEffectIOStage::processInput(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n <= 0)
        return;
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);
    if (settings.midSide)
        midSideEncode(left, right, n);
    // Applied here, the gain reaches the dry copy as well; applied after the copy, it reaches only
    // what the effect receives.
    if (!settings.inputGainAfterDryCopy)
        inputGain.processStereo(left, right, n);
    // The dry buffer holds one prepared block; a longer block keeps only its start dry.
    const int dry = juce::jmin(n, dryWet.dryBuffer.getNumSamples());
    jassert(dry == n);
    if (dry > 0 && dryWet.dryBuffer.getNumChannels() >= 2)
    {
        dryWet.dryBuffer.copyFrom(0, 0, left, dry);
        dryWet.dryBuffer.copyFrom(1, 0, right, dry);
    }
    if (settings.inputGainAfterDryCopy)
        inputGain.processStereo(left, right, n);
}

void QXVEffectIOStage::processOutput(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n <= 0)
        return;
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);
    // Zero means there is no usable dry buffer and skips the mix; frames past this count stay
    // fully wet.
    const int dry =
        dryWet.dryBuffer.getNumChannels() >= 2 ? juce::jmin(n, dryWet.dryBuffer.getNumSamples()) : 0;
    const auto mix = [&]
    {
        if (dry <= 0)
            return;
        const auto* dryLeft = dryWet.dryBuffer.getReadPointer(0);
        const auto* dryRight = dryWet.dryBuffer.getReadPointer(1);
        for (int i = 0; i < dry; ++i)
            dryWet.process(left[i], right[i], dryLeft[i], dryRight[i]);
    };
    // Wet and dry still share one coding at this point, so this mix has to come before the
    // decoding below.
    if (!mixAfterOutput)
        mix();
    outputGain.processStereo(left, right, n);
    if (settings.midSide)
        midSideDecode(left, right, n);
    limiter.process(left, right, n);
    if (mixAfterOutput)
    {
        // The main buffer is already left and right here, so the dry copy must be decoded to
        // match. That overwrites it in place: another call needs a new processInput first.
        if (settings.midSide && dry > 0)
            midSideDecode(dryWet.dryBuffer.getWritePointer(0), dryWet.dryBuffer.getWritePointer(1), dry);
        mix();
    }
}
