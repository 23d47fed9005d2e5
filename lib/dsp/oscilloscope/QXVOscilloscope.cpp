/*
 * Keeps the newest samples of two channels in a ring. One running count of written samples gives
 * both the write position and the fill level: the writer stores at count modulo ring length, and
 * readers step back from the published count. Until prepare has sized the ring, pushes return at
 * once and reads give 0.
 */
#include "QXVOscilloscope.h"

#include <algorithm>
#include <cmath>

void QXVOscilloscope::prepare(double rate)
{
    sampleRate = rate;
    const double scale = rate > 0.0 ? rate / 44100.0 : 1.0;
    // At 96000 Hz, 2048 x 96000 / 44100 = 4458.2 becomes 4459 slots.
    const auto length = static_cast<size_t>(std::max(1.0, std::ceil(captureLengthAt44k * scale)));
    leftRing.assign(length, 0.0f);
    rightRing.assign(length, 0.0f);
    captured.store(0, std::memory_order_release);
}

void QXVOscilloscope::pushSamples(bool captureActive, const float* left, const float* right,
                                  int numSamples) noexcept
{
    if (!captureActive || leftRing.empty() || left == nullptr || numSamples <= 0)
        return;
    if (right == nullptr)
        right = left;
    const auto length = static_cast<long long>(leftRing.size());
    long long position = captured.load(std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto slot = static_cast<size_t>(position % length);
        leftRing[slot] = left[i];
        rightRing[slot] = right[i];
    }
    // Stored after the samples, so a reader that acquires this count also sees them.
    captured.store(position, std::memory_order_release);
}

float QXVOscilloscope::getSample(int channel, int age) const noexcept
{
    const long long written = getNumCaptured();
    const auto length = static_cast<long long>(leftRing.size());
    if (age < 0 || age >= length || age >= written)
        return 0.0f;
    // With 2048 slots and 3000 written, age 0 reads slot 2999 % 2048 = 951.
    const auto slot = static_cast<size_t>((written - 1 - age) % length);
    return channel == 0 ? leftRing[slot] : rightRing[slot];
}
