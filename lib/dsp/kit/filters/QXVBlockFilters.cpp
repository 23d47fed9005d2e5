/*
 * Runs delay, FIR, recursive and median filters over blocks, leaving in the caller's arrays what
 * the next block needs. Where an output would overwrite an input that is still needed, the code
 * works backwards or copies first. The first-order sections and the biquad each draw one Dither
 * per call from their own atomic word, work on local copies of the state and write it back after
 * the last sample. Calls on one stream must therefore come in order and must not overlap.
 */
#include "QXVBlockFilters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::atomic<std::uint32_t> firstOrderWord{1u};
std::atomic<std::uint32_t> rampedWord{1u};
std::atomic<std::uint32_t> biquadWord{1u};

// One step of a dither word (x 663608941 mod 2^32), read as the float with bits
// (word >> 9) | 0x40000000, in [2, 4).
float nextDitherBase(std::atomic<std::uint32_t>& word) noexcept
{
    std::uint32_t current = word.load(std::memory_order_relaxed);
    std::uint32_t next = current * 663608941u;
    // A failed exchange reloads current, so next is computed again from the value another thread
    // stored. Relaxed order is enough because the word guards no other data.
    while (!word.compare_exchange_weak(current, next, std::memory_order_relaxed))
        next = current * 663608941u;
    // The word's top 23 bits become the mantissa and 0x40000000 the exponent of 2. From the
    // initial word 1 the first step gives 663608941, mantissa bits 1296111 and a float of about
    // 2.309.
    const std::uint32_t bits = (next >> 9) | 0x40000000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

struct Dither
{
    // Must stay declared before d0 and d1: members are initialised in declaration order, and both
    // are computed from base.
    float base;
    float d0; // in [1e-15, 1.5e-15)
    float d1; // in (-6e-16, -3e-16]

    explicit Dither(std::atomic<std::uint32_t>& word) noexcept
        : base(nextDitherBase(word)), d0((2.0f + base) * 2.5e-16f), d1(base * -1.5e-16f)
    {
    }
};

constexpr float smallOffset = 8e-17f;

float median3(float a, float b, float c) noexcept
{
    // The product is negative only when a lies strictly outside the other two. For 3, 1, 2 it is 2
    // x -1 = -2, so a is out; the next product is -1 x -1 = 1, so c = 2 is returned.
    if ((a - b) * (c - a) >= 0.0f)
        return a;
    if ((c - a) * (b - c) < 0.0f)
        return b;
    return c;
}

template <typename Tap> void firBlock(float* block, int length, const Tap* taps, int order, float* history)
{
    if (length <= 0)
        return;
    if (order <= 0)
    {
        for (int t = 0; t < length; ++t)
            block[t] = static_cast<float>(static_cast<Tap>(block[t]) * taps[0]);
        return;
    }
    // The next history has to be taken before the block is overwritten. A block shorter than the
    // order keeps part of the old one: order 3 and length 2 save block[1], block[0], history[0].
    std::vector<float> saved(static_cast<size_t>(order));
    const int fromBlock = std::min(length, order);
    for (int k = 0; k < fromBlock; ++k)
        saved[static_cast<size_t>(k)] = block[length - 1 - k];
    for (int k = fromBlock; k < order; ++k)
        saved[static_cast<size_t>(k)] = history[k - length];
    // Going backwards, every sample before t is still an input when block[t] is replaced. The sum
    // stays in the type of the taps and is rounded to float once.
    for (int t = length - 1; t >= 0; --t)
    {
        Tap sum = 0;
        for (int k = 0; k <= order; ++k)
        {
            const float x = t - k >= 0 ? block[t - k] : history[k - t - 1];
            sum += taps[k] * static_cast<Tap>(x);
        }
        block[t] = static_cast<float>(sum);
    }
    std::copy(saved.begin(), saved.end(), history);
}
} // namespace

void ringBufferDelay(float* output, const float* input, int length, float* buffer, int& position,
                     int bufferLength) noexcept
{
    if (length <= 0)
        return;
    const int b = bufferLength;
    if (b <= 0)
    {
        std::copy(input, input + length, output);
        return;
    }
    const int c = std::clamp(position, 0, b - 1);
    if (length > b)
    {
        // The whole buffer goes out oldest first, then the first length - b inputs pass straight
        // through, and the last b inputs refill the buffer. The oldest is again at c, so position
        // stays: b = 4, c = 1, length = 6 puts input[2..4] in buffer[1..3] and input[5] in
        // buffer[0].
        std::copy(buffer + c, buffer + b, output);
        std::copy(buffer, buffer + c, output + (b - c));
        std::copy(input, input + (length - b), output + b);
        std::copy(input + (length - b), input + (length - c), buffer + c);
        std::copy(input + (length - c), input + length, buffer);
        return;
    }
    // Strictly less, so a block that ends exactly at the buffer's end takes the wrapping case and
    // leaves position at 0, not at b.
    if (c + length < b)
    {
        std::copy(buffer + c, buffer + c + length, output);
        std::copy(input, input + length, buffer + c);
        position = c + length;
        return;
    }
    const int w = c + length - b;
    // Each stretch is read out before the input overwrites it. As length is at most b here, w is
    // at most c and the two stretches do not overlap.
    std::copy(buffer + c, buffer + b, output);
    std::copy(input, input + (b - c), buffer + c);
    std::copy(buffer, buffer + w, output + (b - c));
    std::copy(input + (b - c), input + length, buffer);
    position = w;
}

void firProcess(float* block, int length, const float* taps, int order, float* history)
{
    firBlock(block, length, taps, order, history);
}

void firProcessDouble(float* block, int length, const double* taps, int order, float* history)
{
    firBlock(block, length, taps, order, history);
}

void allPoleProcess(float* block, int length, const double* coefficients, int order, double* history) noexcept
{
    constexpr double zeroBelow = 1.0000000036274937e-15;
    for (int t = 0; t < length; ++t)
    {
        double v = block[t];
        if (order >= 2)
        {
            // Sum and shift share one pass. From the oldest output down, each entry is used before
            // the next newer one replaces it, which leaves history[0] free for v.
            for (int k = order; k >= 1; --k)
            {
                v -= coefficients[k] * history[k - 1];
                if (k >= 2)
                    history[k - 1] = history[k - 2];
            }
        }
        else if (order == 1)
            v -= coefficients[1] * history[0];
        if (std::abs(v) < zeroBelow)
            v = 0.0;
        if (order >= 1)
            history[0] = v;
        block[t] = static_cast<float>(v);
    }
}

void firstOrderProcess(float* block, int length, const float* denominator, const float* numerator,
                       float& state) noexcept
{
    if (length <= 0)
        return;
    const Dither dither(firstOrderWord);
    const float a1 = denominator[1];
    const float b0 = numerator[0];
    // Taking out the direct path b0 leaves y = b0 x + h s with the new s = x - a1 s. This s is the
    // same quantity as the state of firstOrderProcessRamped.
    const float h = numerator[1] - a1 * b0;
    float s = state;
    // The leftover samples run first, so the main loop meets whole groups of four. There s and t
    // take turns as the state, which ends up in s again.
    const int head = length % 4;
    const float headDither[3] = {dither.d0, dither.d1, smallOffset};
    for (int i = 0; i < head; ++i)
    {
        const float x = block[i];
        block[i] = b0 * x + h * s;
        s = -a1 * s + x + headDither[i];
    }
    for (int i = head; i < length; i += 4)
    {
        const float x0 = block[i], x1 = block[i + 1], x2 = block[i + 2], x3 = block[i + 3];
        block[i] = b0 * x0 + h * s + smallOffset;
        float t = -a1 * s + x0;
        block[i + 1] = b0 * x1 + h * t + dither.d1;
        s = -a1 * t + x1 + dither.d0;
        block[i + 2] = b0 * x2 + h * s + smallOffset;
        t = -a1 * s + x2;
        block[i + 3] = b0 * x3 + h * t + dither.d1;
        s = -a1 * t + x3 + dither.d0;
    }
    state = s;
}

void firstOrderProcessRamped(float* block, int length, const float* denominatorStart,
                             const float* denominatorEnd, const float* numeratorStart,
                             const float* numeratorEnd, float& state) noexcept
{
    if (length <= 0)
        return;
    const Dither dither(rampedWord);
    // Length 5 gives m = 0.25 and the fractions 0, 0.25, 0.5, 0.75 and 1. The max avoids a
    // division by zero for a single sample.
    const float m = 1.0f / static_cast<float>(std::max(1, length - 1));
    const float stepB0 = (numeratorEnd[0] - numeratorStart[0]) * m;
    const float stepB1 = (numeratorEnd[1] - numeratorStart[1]) * m;
    const float stepA1 = (denominatorEnd[1] - denominatorStart[1]) * m;
    float b0 = numeratorStart[0], b1 = numeratorStart[1], a1 = denominatorStart[1];
    const float outputOffset = (dither.base - 2.761f) * smallOffset;
    float s = state;
    for (int i = 0; i < length; ++i)
    {
        const float d = (i % 2 == 0) ? dither.d0 : dither.d1;
        const float w = -a1 * s + (block[i] + d);
        block[i] = b0 * w + b1 * s + outputOffset;
        s = w;
        b0 += stepB0;
        b1 += stepB1;
        a1 += stepA1;
    }
    state = s;
}

float biquadProcess(float* block, int length, const double* denominator, const double* numerator,
                    double* state) noexcept
{
    if (length <= 0)
        return 0.0f;
    const Dither dither(biquadWord);
    const double a1 = denominator[1], a2 = denominator[2];
    const double b0 = numerator[0], b1 = numerator[1], b2 = numerator[2];
    // The denominator's magnitudes at 0 Hz and at half the sample rate, the two frequencies that
    // an alternating pair of values contains. Scaling by the smaller keeps poles near either one
    // from amplifying the dither.
    const double g = std::min(std::abs(1.0 + a1 + a2), std::abs(1.0 - a1 + a2));
    const double dithers[2] = {g * static_cast<double>(dither.d0), g * static_cast<double>(dither.d1)};
    const double c1 = b1 - a1 * b0;
    const double c2 = b2 - a2 * b0;
    double s1 = state[0], s2 = state[1];
    float last = 0.0f;
    for (int n = 0; n < length; ++n)
    {
        const double x = block[n];
        const double y = b0 * x + s1;
        // The update of s2 needs the s1 from before this sample.
        const double previous = s1;
        s1 = c1 * x - a1 * s1 + s2;
        s2 = c2 * x - a2 * previous + dithers[n % 2];
        last = static_cast<float>(y);
        block[n] = last;
    }
    state[0] = s1;
    state[1] = s2;
    return last;
}

void medianFilter3(float* block, int length, float* history) noexcept
{
    if (length < 2)
        return;
    const float newOlder = block[length - 2];
    const float newNewer = block[length - 1];
    // Backwards, so both earlier samples are still inputs. The first two outputs depend on the
    // history and are handled after the loop.
    for (int t = length - 1; t >= 2; --t)
        block[t] = median3(block[t - 2], block[t - 1], block[t]);
    const float x0 = block[0];
    block[1] = median3(history[1], x0, block[1]);
    block[0] = median3(history[0], history[1], x0);
    history[0] = newOlder;
    history[1] = newNewer;
}

void medianFilter5(float* block, int length, float* state) noexcept
{
    for (int t = 0; t < length; ++t)
    {
        const float x = block[t];
        // The two middle values of the four held samples bracket the median.
        const float low = std::max(std::min(state[0], state[1]), std::min(state[2], state[3]));
        // low can exceed high: held samples 1, 2, 3, 4 give low = 3 and high = 2, so the next line
        // orders them before clamping x. An x of 10 then yields 3, the median of all five.
        const float high = std::min(std::max(state[0], state[1]), std::max(state[2], state[3]));
        block[t] = std::max(std::min(x, std::max(low, high)), std::min(low, high));
        state[0] = state[1];
        state[1] = state[2];
        state[2] = state[3];
        state[3] = x;
    }
}
