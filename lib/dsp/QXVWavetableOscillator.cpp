/*
 * Converts the table rebuild interval from samples at 44.1 kHz to the prepared rate and hands it
 * to the wavetable core. An interval set before prepare is only stored and takes effect there.
 */
#include "QXVWavetableOscillator.h"

#include <cmath>

int QXVWavetableOscillator::computeInterval(float rate) const noexcept
{
    if (frameUpdateInterval == 1)
        return 1;
    // 256 at 48 kHz gives 278.6, rounded to 279.
    return static_cast<int>(std::round(static_cast<float>(frameUpdateInterval) / 44100.0f * rate));
}

void QXVWavetableOscillator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<7>::prepare(newSampleRate, newBlockSize);
    if (!(hostRate > 0.0f))
        hostRate = newSampleRate;
    updateIntervalSamples = computeInterval(newSampleRate);
    intervalChanged = true;
    wavetable.prepare(newSampleRate, hostRate, updateIntervalSamples);
}

void QXVWavetableOscillator::setFrameUpdateInterval(int samplesAt44k) noexcept
{
    frameUpdateInterval = samplesAt44k;
    if (isPrepared)
    {
        updateIntervalSamples = computeInterval(sampleRate);
        // Keeps the crossfade at one sample or more even if the interval rounds to 0.
        wavetable.crossfadeLength = std::max(1, updateIntervalSamples);
    }
    intervalChanged = true;
}
