/*
 * Asks a temporary oversampler, prepared for the given rate and block size, for its latency.
 */
#include "EffectLatency.h"

#include "dsp/effects/common/QXVOversampler.h"

namespace tessaly::host
{
int oversampledEffectLatency(double sampleRate, int blockSize)
{
    QXVOversampler oversampler(2);
    oversampler.setAutomaticTarget(88200);
    oversampler.prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
    // A factor of 1 returns 0 whatever latency the oversampler reports.
    return oversampler.getOversamplingFactor() > 1 ? oversampler.getLatencyInSamples() : 0;
}
} // namespace tessaly::host
