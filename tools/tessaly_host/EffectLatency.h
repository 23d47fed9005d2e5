#pragma once

namespace tessaly::host
{
// The latency in samples that an effect running at about 88.2 kHz adds at a
// host rate and block size: its oversampler's, 0 where it does not oversample.
int oversampledEffectLatency(double sampleRate, int blockSize);
} // namespace tessaly::host
