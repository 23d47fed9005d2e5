/*
 * Turns a sample rate into a power-of-two line length, so that an index can wrap with a mask.
 */
#include "QXVFlangerDelayLine.h"

namespace
{
constexpr int maxLengthBits = 30;
} // namespace

QXVFlangerDelayLineSize flangerDelayLineSize(double sampleRate) noexcept
{
    QXVFlangerDelayLineSize size;
    const float rate = static_cast<float>(sampleRate);
    if (!(rate > 0.0f))
        return size;

    const float period = lowestNoteFrequency * 0.0625f * 0.25f;
    const float needed = rate / period;
    // The cap keeps bits + 1 at 2^30 or less, which fits an int.
    constexpr int maxNeeded = (1 << maxLengthBits) - 1;
    size.samplesNeeded = needed < static_cast<float>(maxNeeded) ? static_cast<int>(needed) : maxNeeded;

    // Every bit below the highest set bit of n set, then one added.
    unsigned int bits = static_cast<unsigned int>(size.samplesNeeded);
    // At 48 kHz n is 375743; the shifts fill it to 524287 and adding one gives 524288.
    for (unsigned int shift = 1; shift < 32; shift <<= 1)
        bits |= bits >> shift;
    size.length = static_cast<int>(bits + 1);
    size.mask = size.length - 1;
    return size;
}
