/*
 * Delays a stereo pair in place through a ring of delay + 1 frames, the left channel in the first
 * half of one vector and the right in the second. setDelay sizes the ring that process then walks.
 */
#include "QXVLatencyLine.h"

#include <algorithm>

void QXVLatencyLine::setDelay(int samples)
{
    delay = std::max(0, samples);
    line.assign(static_cast<size_t>(2 * (delay + 1)), 0.0f);
    writeIndex = 0;
}

void QXVLatencyLine::process(float* left, float* right, int numSamples) noexcept
{
    if (delay <= 0)
        return;
    const int length = delay + 1;
    float* lineLeft = line.data();
    float* lineRight = lineLeft + length;
    for (int i = 0; i < numSamples; ++i)
    {
        lineLeft[writeIndex] = left[i];
        lineRight[writeIndex] = right[i];
        // With a delay of 3 the ring has 4 frames: after writing at 1, the read index is 1 - 3 + 4
        // = 2, the frame written 3 samples earlier.
        int read = writeIndex - delay;
        if (read < 0)
            read += length;
        left[i] = lineLeft[read];
        right[i] = lineRight[read];
        if (++writeIndex >= length)
            writeIndex = 0;
    }
}

void QXVLatencyLine::clear() noexcept
{
    std::fill(line.begin(), line.end(), 0.0f);
}
