// The kit's block filters: each run block by block against the same filter
// written as its textbook difference equation in double over the whole signal,
// plus the documented small cases.

#include "dsp/kit/filters/QXVBlockFilters.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

using tessaly::test::randomFloats;

namespace
{
// Runs `process` over the signal in blocks of the given lengths, cycling through them.
template <typename Process>
std::vector<float> inBlocks(std::vector<float> signal, const std::vector<int>& lengths, Process process)
{
    // The signal comes in by value, so process works in place on a copy and the caller's vector
    // stays as it was for the reference. The last block is cut to what is left: 500 samples in
    // lengths {7, 1, 30, 2} end with blocks of 7, 1 and 12. At least one length must be positive,
    // or the loop never ends.
    size_t start = 0;
    for (size_t b = 0; start < signal.size(); ++b)
    {
        const int length = std::min(lengths[b % lengths.size()], static_cast<int>(signal.size() - start));
        process(signal.data() + start, length);
        start += static_cast<size_t>(length);
    }
    return signal;
}

// Takes a copy, so sorting leaves the caller's order alone. The middle element is the true median
// only for odd counts, such as the windows of 3 and 5 used below; an empty vector must not be
// passed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

TEST(KitBlockFilters, RingBufferDelaysByItsLengthInAnyBlocking)
{
    // B = 4, position 0, blocks of 2.
    std::vector<float> buffer(4, 0.0f);
    // Position and buffer together are the delay's state: both must go unchanged from one call to
    // the next.
    int position = 0;
    float out[2];
    const float first[2] = {1, 2}, second[2] = {3, 4}, third[2] = {5, 6};
    ringBufferDelay(out, first, 2, buffer.data(), position, 4);
    EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{0, 0}));
    ringBufferDelay(out, second, 2, buffer.data(), position, 4);
    EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(position, 0) << "a block that ends at the buffer's end wraps the position to 0";
    ringBufferDelay(out, third, 2, buffer.data(), position, 4);
    EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{1, 2}));
    // L = 6 > B = 4: the four buffered samples, then the first two inputs.
    std::vector<float> held{9, 8, 7, 6};
    int at = 0;
    const float input[6] = {1, 2, 3, 4, 5, 6};
    float longOut[6];
    ringBufferDelay(longOut, input, 6, held.data(), at, 4);
    EXPECT_EQ(std::vector<float>(longOut, longOut + 6), (std::vector<float>{9, 8, 7, 6, 1, 2}));
    // Random blockings give a delay of exactly B.
    const auto signal = randomFloats(1000, 3);
    // The lengths below are shorter and longer than each of these rings, save that a block of 1
    // just fills the ring of 1. inBlocks does not fit here, since it passes a single pointer for
    // in-place work and this call reads and writes different arrays.
    for (int b : {1, 5, 64})
    {
        std::vector<float> ring(static_cast<size_t>(b), 0.0f);
        int p = 0;
        std::vector<float> delayed(signal.size());
        const std::vector<int> lengths{3, 1, 70, 7, 200, 2};
        size_t start = 0;
        for (size_t k = 0; start < signal.size(); ++k)
        {
            const int length = std::min(lengths[k % lengths.size()], static_cast<int>(signal.size() - start));
            ringBufferDelay(delayed.data() + start, signal.data() + start, length, ring.data(), p, b);
            start += static_cast<size_t>(length);
        }
        // Exact equality holds because a delay only copies samples. The first b outputs are the
        // zeros the ring started with.
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ(delayed[i], i < static_cast<size_t>(b) ? 0.0f : signal[i - static_cast<size_t>(b)])
                << b << " " << i;
    }
}

TEST(KitBlockFilters, FirMatchesTheDirectSumAcrossBlocks)
{
    const auto signal = randomFloats(500, 5);
    for (int order : {0, 1, 3, 17})
    {
        std::vector<float> taps(static_cast<size_t>(order) + 1);
        std::vector<double> tapsDouble(taps.size());
        for (size_t k = 0; k < taps.size(); ++k)
        {
            // Taps run 1, -1/2, 1/3, -1/4 and so on. The double taps are the rounded float values
            // widened, so both filters and the direct sum use identical coefficients and only
            // arithmetic rounding is left to differ.
            taps[k] = 1.0f / static_cast<float>(k + 1) * (k % 2 == 0 ? 1.0f : -1.0f);
            tapsDouble[k] = taps[k];
        }
        // A filter of order n looks back n input samples. Order 0 needs none, but one element is
        // kept so that data() points at real storage.
        std::vector<float> history(static_cast<size_t>(std::max(order, 1)), 0.0f);
        const auto filtered = inBlocks(signal, {7, 1, 30, 2},
                                       [&](float* block, int length)
                                       { firProcess(block, length, taps.data(), order, history.data()); });
        // The double-tap filter still keeps its history in floats. It needs a history of its own,
        // as sharing one would start the second run with the tail of the first.
        std::vector<float> historyDouble(history.size(), 0.0f);
        const auto filteredDouble =
            inBlocks(signal, {64},
                     [&](float* block, int length)
                     { firProcessDouble(block, length, tapsDouble.data(), order, historyDouble.data()); });
        for (size_t t = 0; t < signal.size(); ++t)
        {
            double want = 0.0;
            // Stopping at k = t treats samples before the start as zero, which matches the zeroed
            // histories.
            for (int k = 0; k <= order && static_cast<size_t>(k) <= t; ++k)
                want += tapsDouble[static_cast<size_t>(k)] * signal[t - static_cast<size_t>(k)];
            ASSERT_NEAR(filtered[t], want, 1e-5) << order << " " << t;
            ASSERT_NEAR(filteredDouble[t], want, 1e-6) << order << " " << t;
        }
    }
    // Taps [0, 1]: a one-sample delay; the block's first output is the history's sample.
    const float delay[2] = {0.0f, 1.0f};
    float history[1] = {42.0f};
    float block[3] = {1, 2, 3};
    // First output: 0 * 1 + 1 * 42 = 42. The history must end as the last input, 3, although the
    // block has by then been overwritten and its last element is 2.
    firProcess(block, 3, delay, 1, history);
    EXPECT_EQ(std::vector<float>(block, block + 3), (std::vector<float>{42, 1, 2}));
    EXPECT_EQ(history[0], 3.0f);
}

TEST(KitBlockFilters, AllPoleDecaysGeometricallyAndSnapsTinyValuesToZero)
{
    const double a[2] = {1.0, -0.5};
    double history[1] = {0.0};
    std::vector<float> impulse(60, 0.0f);
    impulse[0] = 1.0f;
    allPoleProcess(impulse.data(), 60, a, 1, history);
    // With a = {1, -0.5} the recursion is y[t] = x[t] + 0.5 y[t-1], so the impulse gives 0.5^t.
    // The last nonzero output is at t = 49, about 1.8e-15; at t = 50 the value would be 8.9e-16,
    // below 1e-15, so it and all later ones are exactly 0.
    for (int t = 0; t < 60; ++t)
    {
        const double want = std::pow(0.5, t);
        if (want >= 1.0e-15)
        {
            ASSERT_FLOAT_EQ(impulse[static_cast<size_t>(t)], static_cast<float>(want)) << t;
        }
        else
            ASSERT_EQ(impulse[static_cast<size_t>(t)], 0.0f) << t;
    }
    // A second-order resonator across blocks against its recursion in double.
    const double b[3] = {1.0, -1.6, 0.81};
    // The poles are a complex pair of radius sqrt(0.81) = 0.9, so rounding errors die away and a
    // fixed tolerance holds over all 400 samples.
    const auto signal = randomFloats(400, 9);
    double state[2] = {0.0, 0.0};
    const auto filtered = inBlocks(
        signal, {5, 64, 1}, [&](float* block, int length) { allPoleProcess(block, length, b, 2, state); });
    double y1 = 0.0, y2 = 0.0;
    for (size_t t = 0; t < signal.size(); ++t)
    {
        const double y = signal[t] - b[1] * y1 - b[2] * y2;
        // y2 must take the old y1 before y1 is replaced, or both would hold the newest output.
        y2 = y1;
        y1 = y;
        ASSERT_NEAR(filtered[t], y, 1e-5) << t;
    }
}

TEST(KitBlockFilters, RecursiveSectionsMatchTheirDifferenceEquationsUpToTheDither)
{
    const auto signal = randomFloats(1001, 11);
    // First order: H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1).
    const float den[2] = {1.0f, -0.9f}, num[2] = {0.3f, 0.2f};
    float state = 0.0f;
    const auto first =
        inBlocks(signal, {4, 3, 9, 1, 128},
                 [&](float* block, int length) { firstOrderProcess(block, length, den, num, state); });
    double s = 0.0;
    for (size_t t = 0; t < signal.size(); ++t)
    {
        // One state variable is enough: s carries b1 x - a1 y to the next sample, and a1 = -0.9
        // makes the feedback term +0.9 y. The section has these coefficients rounded to float, and
        // feedback of 0.9 can build up a steady error tenfold, hence the wider tolerance.
        const double y = 0.3 * signal[t] + s;
        s = 0.2 * signal[t] + 0.9 * y;
        ASSERT_NEAR(first[t], y, 2e-5) << t;
    }
    // Pass-through: offsets below 2e-15.
    const float passDen[2] = {1.0f, 0.0f}, passNum[2] = {1.0f, 0.0f};
    float passState = 0.0f;
    const auto passed = inBlocks(signal, {6, 5},
                                 [&](float* block, int length)
                                 { firstOrderProcess(block, length, passDen, passNum, passState); });
    // The relative part of the bound covers float rounding; the absolute part matters only for
    // samples near zero, where the relative part shrinks to nothing.
    for (size_t t = 0; t < signal.size(); ++t)
        ASSERT_NEAR(passed[t], signal[t], 2e-15 + std::abs(signal[t]) * 1e-7) << t;
    // Ramped: with equal start and end it is the fixed section.
    float rampState = 0.0f;
    const auto ramped = inBlocks(signal, {17},
                                 [&](float* block, int length)
                                 { firstOrderProcessRamped(block, length, den, den, num, num, rampState); });
    for (size_t t = 0; t < signal.size(); ++t)
        ASSERT_NEAR(ramped[t], first[t], 2e-5) << t;
    // A ramp from one section to another reaches the end coefficients at the last sample.
    const float endDen[2] = {1.0f, 0.0f}, endNum[2] = {1.0f, 0.0f};
    std::vector<float> ones(8, 1.0f);
    float zero = 0.0f;
    // At the last sample a1 = b1 = 0 and b0 = 1, so the output is the input, 1, whatever the seven
    // samples before left in the state. A ramp one step of eight short would still have a1 =
    // -0.1125 and let the state through.
    firstOrderProcessRamped(ones.data(), 8, den, endDen, num, endNum, zero);
    EXPECT_NEAR(ones[7], 1.0f, 1e-6f);
    // Biquad against its direct form in double.
    const double bd[3] = {1.0, -1.2, 0.5}, bn[3] = {0.2, 0.4, 0.2};
    double biquadState[2] = {0.0, 0.0};
    // Each block overwrites this with biquadProcess's return value, so after the run it must equal
    // the very last output.
    float last = 0.0f;
    const auto biquad =
        inBlocks(signal, {3, 100},
                 [&](float* block, int length) { last = biquadProcess(block, length, bd, bn, biquadState); });
    double x1 = 0, x2 = 0, w1 = 0, w2 = 0;
    for (size_t t = 0; t < signal.size(); ++t)
    {
        // Feedback coefficients change sign when moved to the right-hand side: -1.2 becomes +1.2
        // w1 and 0.5 becomes -0.5 w2. x1 and x2 are past inputs, w1 and w2 past outputs.
        const double y = 0.2 * signal[t] + 0.4 * x1 + 0.2 * x2 + 1.2 * w1 - 0.5 * w2;
        x2 = x1;
        x1 = signal[t];
        w2 = w1;
        w1 = y;
        ASSERT_NEAR(biquad[t], y, 1e-6) << t;
    }
    EXPECT_EQ(last, biquad.back());
}

TEST(KitBlockFilters, MediansRemoveShortSpikes)
{
    float history[2] = {0.0f, 0.0f};
    float block[4] = {0, 5, 0, 0};
    // The 5 is in three windows, {0, 0, 5}, {0, 5, 0} and {5, 0, 0}, and the median of each is 0.
    medianFilter3(block, 4, history);
    EXPECT_EQ(std::vector<float>(block, block + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(history[0], 0.0f);
    // The running median of three across blocks against a sorted window.
    const auto signal = randomFloats(300, 13);
    float h3[2] = {0.0f, 0.0f};
    const auto m3 = inBlocks(signal, {2, 7, 3}, [&](float* b, int length) { medianFilter3(b, length, h3); });
    float s5[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A block of 1 is shorter than the four-sample history, so older samples must be shifted
    // along, not just replaced by the block's tail.
    const auto m5 = inBlocks(signal, {1, 9}, [&](float* b, int length) { medianFilter5(b, length, s5); });
    for (size_t t = 0; t < signal.size(); ++t)
    {
        // Indexes before the start read as 0, like the zeroed histories. The index is signed
        // because t - 4 in size_t would wrap round for small t. Comparison is exact, since a
        // median picks an existing sample and float to double and back loses nothing.
        auto at = [&](long i) { return i < 0 ? 0.0 : static_cast<double>(signal[static_cast<size_t>(i)]); };
        const long i = static_cast<long>(t);
        ASSERT_EQ(m3[t], static_cast<float>(median({at(i - 2), at(i - 1), at(i)}))) << t;
        ASSERT_EQ(m5[t], static_cast<float>(median({at(i - 4), at(i - 3), at(i - 2), at(i - 1), at(i)})))
            << t;
    }
    // Spikes of one and two samples on a slow ramp vanish.
    std::vector<float> ramp(40);
    for (size_t t = 0; t < ramp.size(); ++t)
        ramp[t] = 0.01f * static_cast<float>(t);
    auto spiky = ramp;
    spiky[10] = 5.0f;
    spiky[20] = -4.0f;
    spiky[21] = -4.0f;
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    medianFilter5(spiky.data(), 40, s);
    // Every output is one of the ramp's own values in its window: no trace of a spike.
    for (size_t t = 4; t < spiky.size(); ++t)
    {
        EXPECT_GE(spiky[t], ramp[t - 4]) << t;
        EXPECT_LE(spiky[t], ramp[t]) << t;
    }
}
