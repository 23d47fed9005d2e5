// The kit's reductions, searches and sorting: the blocked sums recomputed in
// the test in their fixed order and against a double sum, the searches on
// small tables of cases, the sort on random data, and the phase unwrapping.

#include "dsp/kit/vectors/QXVReductions.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

using tessaly::test::randomFloats;

namespace
{
// The fixed order: a float head of (count mod block) terms, then float blocks added to a double total.
template <typename Term> float blockOrder(int count, int block, Term term)
{
    // The remainder goes first, so that what follows is a whole number of blocks. With count 35
    // and block 16 the head is 3 terms and the blocks start at 3 and 19. A count below the block
    // size is all head.
    const int head = count % block;
    float headSum = 0.0f;
    for (int i = 0; i < head; ++i)
        headSum += term(i);
    double total = headSum;
    for (int start = head; start < count; start += block)
    {
        // Each block is summed in float and only its total is added in double. Float addition is
        // not associative, so another grouping could change the last bits.
        float part = 0.0f;
        for (int i = start; i < start + block; ++i)
            part += term(i);
        total += part;
    }
    return static_cast<float>(total);
}

bool sameBits(float a, float b)
{
    // Comparing bytes is stricter than ==: it tells 0 from -0, and it accepts a NaN with the same
    // bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(KitReductions, BlockedSumsFollowTheirFixedOrderAndStayCloseToADoubleSum)
{
    std::vector<int> counts(100);
    // Counts 1 to 100 give every head length for blocks of 8 and of 16. 100000 is a multiple of
    // both and has no head.
    std::iota(counts.begin(), counts.end(), 1);
    counts.push_back(100000);
    for (int count : counts)
    {
        const auto x = randomFloats(count, count);
        const auto y = randomFloats(count, count + 7);
        const auto at = [](const std::vector<float>& v, int i) { return v[static_cast<size_t>(i)]; };
        const float sum = vectorSum(x.data(), count);
        const float squares = vectorSumOfSquares(x.data(), count);
        const float dot = vectorDot(x.data(), y.data(), count);
        // The sum and the dot product use blocks of 16 and the sum of squares blocks of 8; with
        // the wrong size the bits may differ.
        EXPECT_TRUE(sameBits(sum, blockOrder(count, 16, [&](int i) { return at(x, i); }))) << count;
        EXPECT_TRUE(sameBits(squares, blockOrder(count, 8, [&](int i) { return at(x, i) * at(x, i); })))
            << count;
        EXPECT_TRUE(sameBits(dot, blockOrder(count, 16, [&](int i) { return at(x, i) * at(y, i); })))
            << count;
        // One factor is cast before multiplying, so the products are formed in double, where the
        // product of two floats fits without rounding.
        double exactSum = 0.0, exactSquares = 0.0, exactDot = 0.0, magnitude = 0.0;
        for (int i = 0; i < count; ++i)
        {
            exactSum += at(x, i);
            magnitude += std::abs(at(x, i));
            exactSquares += static_cast<double>(at(x, i)) * at(x, i);
            exactDot += static_cast<double>(at(x, i)) * at(y, i);
        }
        // Relative to the sum of magnitudes, since a signed sum may cancel to near 0.
        EXPECT_NEAR(sum, exactSum, 1.0e-6 * magnitude + 1.0e-6) << count;
        // Squares cannot cancel, so a purely relative bound works here.
        EXPECT_NEAR(squares, exactSquares, 1.0e-6 * exactSquares) << count;
        // The dot product can cancel like the sum, so its bound scales with the squares of x and
        // adds a small absolute floor.
        EXPECT_NEAR(dot, exactDot, 1.0e-6 * exactSquares * 2.0 + 1.0e-6) << count;
        EXPECT_FLOAT_EQ(vectorNorm(x.data(), count), std::sqrt(squares)) << count;
        EXPECT_FLOAT_EQ(vectorMeanSquare(x.data(), count), squares / static_cast<float>(count)) << count;
        EXPECT_FLOAT_EQ(vectorRms(x.data(), count), std::sqrt(squares / static_cast<float>(count))) << count;
    }
}

TEST(KitReductions, EmptyArraysAndTheNormalizeFloor)
{
    // The array holds one element only to give a valid pointer; a count of 0 must ignore it. Means
    // over nothing are NaN, while the norm and the sum are 0. A negative count behaves like an
    // empty array.
    const float none[1] = {5.0f};
    EXPECT_TRUE(std::isnan(vectorMeanSquare(none, 0)));
    EXPECT_TRUE(std::isnan(vectorRms(none, 0)));
    EXPECT_EQ(vectorNorm(none, 0), 0.0f);
    EXPECT_EQ(vectorSum(none, -3), 0.0f);
    float array[3] = {1.0f, 2.0f, 3.0f};
    // vectorNormalize returns the factor it applied, so 1 together with unchanged values means
    // that nothing was scaled.
    EXPECT_EQ(vectorNormalize(array, 0), 1.0f);
    EXPECT_EQ(array[0], 1.0f);
    // The square of 1e-39 underflows to 0 in float, so there is no usable norm to divide by and
    // the array stays as it is.
    float tiny[2] = {1.0e-39f, 0.0f};
    EXPECT_EQ(vectorNormalize(tiny, 2), 1.0f);
    EXPECT_EQ(tiny[0], 1.0e-39f);
    // A NaN makes the norm NaN. The array must not be scaled then, or the 1 beside it would turn
    // into NaN too.
    float notANumber[2] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
    EXPECT_EQ(vectorNormalize(notANumber, 2), 1.0f);
    EXPECT_EQ(notANumber[1], 1.0f);
    // The norm of {3, 4} is 5, so the factor is 1 / 5 = 0.2.
    float v[2] = {3.0f, 4.0f};
    EXPECT_FLOAT_EQ(vectorNormalize(v, 2), 0.2f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);
    const float a[3] = {1.0f, 2.0f, 3.0f}, b[3] = {2.0f, 0.0f, 3.5f};
    EXPECT_FLOAT_EQ(vectorSquaredDistance(a, b, 3), 1.0f + 4.0f + 0.25f);
}

TEST(KitReductions, ExtremesAndNearestValues)
{
    struct Case
    {
        std::vector<float> values;
        int argMax, argMin;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Ties go to the first index. Comparisons with NaN are false, so a NaN further on never
    // replaces the current best, as in {1, nan, 5}, while a NaN in first place is never replaced
    // and gives index 0 for both.
    const std::vector<Case> cases{
        {{1, 3, 3, 2}, 1, 0}, {{2, 1, 1}, 0, 1}, {{7}, 0, 0}, {{1, nan, 5}, 2, 0}, {{nan, 4, -4}, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(vectorArgMax(c.values.data(), static_cast<int>(c.values.size())), c.argMax);
        EXPECT_EQ(vectorArgMin(c.values.data(), static_cast<int>(c.values.size())), c.argMin);
    }
    const float values[5] = {0.0f, 4.0f, -3.0f, 4.0f, 1.5f};
    // From 0.5 the distances are 0.5, 3.5, 3.5, 3.5 and 1, and the first of the three equal ones
    // wins. From 3 the farthest value is -3, at distance 6.
    EXPECT_EQ(vectorFarthestIndex(values, 0.5f, 5), 1);
    EXPECT_EQ(vectorFarthestIndex(values, 3.0f, 5), 2);
    EXPECT_EQ(vectorNearestIndex(values, 1.0f, 5), 4);
    // Indices 1 and 3 both hold 4 exactly, and the first is returned.
    EXPECT_EQ(vectorNearestIndex(values, 4.0f, 5), 1);
    EXPECT_EQ(vectorNearestIndex(values, 100.0f, 1), 0);
}

TEST(KitReductions, LocalExtremesTakeOnePlateauSampleAndSkipTheNeighbour)
{
    struct Case
    {
        std::vector<float> values;
        std::vector<std::int32_t> maxima, minima;
    };
    // On a plateau the maximum is reported at its last sample (index 2 in {0, 1, 1, 0}) and the
    // minimum at its first (index 1 in {1, 0, 0, 1}). The first and last samples are never
    // reported, so two values give nothing.
    const std::vector<Case> cases{
        {{0, 1, 1, 0}, {2}, {}},
        {{1, 0, 0, 1}, {}, {1}},
        {{0, 2, 0, 2, 0, 3, 1}, {1, 3, 5}, {2, 4}},
        {{1, 2}, {}, {}},
    };
    for (const auto& c : cases)
    {
        // Both searches share this buffer, so only the returned number of entries is read after
        // each; anything beyond it may be left from before.
        std::vector<std::int32_t> out(c.values.size(), -1);
        const int n = static_cast<int>(c.values.size());
        const int maxima = vectorFindMaxima(c.values.data(), out.data(), n);
        EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + maxima), c.maxima);
        const int minima = vectorFindMinima(c.values.data(), out.data(), n);
        EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + minima), c.minima);
    }
}

TEST(KitReductions, PartitionBySignWritesTheOutputsItIsGiven)
{
    const float values[5] = {10, 20, 30, 40, 50};
    // Only values above 0 select the positive side. 0, -2 and NaN all go to the other one.
    const float selector[5] = {1, 0, -2, std::numeric_limits<float>::quiet_NaN(), 3};
    float pv[5] = {}, nv[5] = {};
    std::int32_t pi[5] = {}, ni[5] = {};
    // The return value is the size of the positive side, 2 here; the other side has the remaining
    // 5 - 2 = 3. Both keep the input order.
    EXPECT_EQ(vectorPartitionBySign(values, selector, pv, nv, pi, ni, 5), 2);
    EXPECT_EQ(std::vector<float>(pv, pv + 2), (std::vector<float>{10, 50}));
    EXPECT_EQ(std::vector<float>(nv, nv + 3), (std::vector<float>{20, 30, 40}));
    EXPECT_EQ(std::vector<std::int32_t>(pi, pi + 2), (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(std::vector<std::int32_t>(ni, ni + 3), (std::vector<std::int32_t>{1, 2, 3}));
    // Values only: the index outputs stay as they were.
    std::int32_t untouched[5] = {-1, -1, -1, -1, -1};
    float pv2[5] = {}, nv2[5] = {};
    // The positive index output is null, so the negative one is not written although it is given.
    EXPECT_EQ(vectorPartitionBySign(values, selector, pv2, nv2, nullptr, untouched, 5), 2);
    EXPECT_EQ(untouched[0], -1);
    EXPECT_EQ(nv2[2], 40.0f);
    // Indices only, both sides (a negative-values output given but not written).
    float notWritten[5] = {-7, -7, -7, -7, -7};
    std::int32_t pi3[5] = {}, ni3[5] = {};
    // The same rule for the values: without a positive output, notWritten keeps its -7.
    EXPECT_EQ(vectorPartitionBySign(values, selector, nullptr, notWritten, pi3, ni3, 5), 2);
    EXPECT_EQ(notWritten[0], -7.0f);
    EXPECT_EQ(ni3[2], 3);
    // Positive side only.
    float pv4[5] = {};
    std::int32_t ni4[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(vectorPartitionBySign(values, selector, pv4, nullptr, nullptr, ni4, 5), 2);
    EXPECT_EQ(pv4[1], 50.0f);
    EXPECT_EQ(ni4[0], -1);
}

TEST(KitReductions, UpperBoundIsTheLastIndexNotAboveTheKey)
{
    const float sorted[4] = {0, 1, 2, 3};
    struct Case
    {
        float key;
        int index;
    };
    // A key equal to an entry gives that entry's own index, so 1.0 gives 1, where std::upper_bound
    // would point one further. Keys below the first entry are clamped to 0, and keys above the
    // last give the last index.
    for (const Case c :
         {Case{2.5f, 2}, Case{-1.0f, 0}, Case{0.5f, 0}, Case{1.0f, 1}, Case{3.0f, 3}, Case{9.0f, 3}})
        EXPECT_EQ(vectorUpperBoundIndex(sorted, c.key, 4), c.index) << c.key;
    // With a single element the answer is 0 whatever the key.
    EXPECT_EQ(vectorUpperBoundIndex(sorted, 2.0f, 1), 0);
}

TEST(KitReductions, ArgSortIsDescendingWithAPermutationOfIndices)
{
    float small[3] = {1, 3, 2};
    std::int32_t smallIndices[3];
    // The values are sorted in place and the indices tell where each came from: 3 was at 1, 2 at 2
    // and 1 at 0.
    vectorArgSortDescending(small, smallIndices, 3);
    EXPECT_EQ(std::vector<float>(small, small + 3), (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(std::vector<std::int32_t>(smallIndices, smallIndices + 3),
              (std::vector<std::int32_t>{1, 2, 0}));
    for (int count : {2, 1000})
    {
        const auto original = randomFloats(count, 99);
        auto values = original;
        std::vector<std::int32_t> indices(values.size());
        vectorArgSortDescending(values.data(), indices.data(), count);
        // Ascending when read backwards means descending, with equal neighbours allowed.
        EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
        // Sorted, the indices must be exactly 0 to count - 1. This catches a repeated or lost
        // index, which the value comparison alone could miss when values are equal.
        auto sortedIndices = indices;
        std::sort(sortedIndices.begin(), sortedIndices.end());
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(sortedIndices[static_cast<size_t>(i)], i);
            EXPECT_EQ(values[static_cast<size_t>(i)],
                      original[static_cast<size_t>(indices[static_cast<size_t>(i)])]);
        }
    }
    // Sorted and constant input (a one-sided partition on every level).
    std::vector<float> ascending(20000);
    std::iota(ascending.begin(), ascending.end(), 0.0f);
    std::vector<std::int32_t> indices(ascending.size());
    vectorArgSortDescending(ascending.data(), indices.data(), static_cast<int>(ascending.size()));
    // The largest value was last in the input, so it comes first and carries the index 19999.
    EXPECT_EQ(ascending.front(), 19999.0f);
    EXPECT_EQ(indices.front(), 19999);
    std::vector<float> constant(20000, 2.0f);
    vectorArgSortDescending(constant.data(), indices.data(), static_cast<int>(constant.size()));
    // Only the value is checked, since equal elements may come out in any order.
    EXPECT_EQ(constant.back(), 2.0f);
}

TEST(KitReductions, UnwrapPhaseBringsEveryStepWithinPi)
{
    // The step from 3 to -3 is -6, beyond pi, so one turn is added: -3 + 6.2831855 = 3.2831855.
    float pair[2] = {3.0f, -3.0f};
    vectorUnwrapPhase(pair, 2);
    EXPECT_EQ(pair[0], 3.0f);
    EXPECT_FLOAT_EQ(pair[1], 3.2831855f);
    // These jumps span many turns, so adding or removing a single one is not enough: 100 needs 16
    // turns taken off, which leaves a step of about -0.53.
    for (float jump : {100.0f, -100.0f, 1000.0f})
    {
        float v[2] = {0.5f, 0.5f + jump};
        vectorUnwrapPhase(v, 2);
        EXPECT_LE(std::abs(v[1] - v[0]), 3.1415927f) << jump;
        // The unwrapped value differs from the input by whole turns.
        const float turns = (v[1] - (0.5f + jump)) / 6.2831855f;
        EXPECT_NEAR(turns, std::round(turns), 1.0e-3f) << jump;
    }
    // A sampled ramp of 1.3 rad per step, wrapped, comes back as the ramp.
    std::vector<float> ramp(200), wrapped(200);
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        // The step has to stay below pi, otherwise the wrapped samples would not determine the
        // ramp.
        ramp[i] = 1.3f * static_cast<float>(i);
        wrapped[i] = std::remainder(ramp[i], 6.2831855f);
    }
    vectorUnwrapPhase(wrapped.data(), 200);
    // The ramp ends near 259, where neighbouring floats are about 3e-5 apart, so the bound allows
    // for several roundings.
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_NEAR(wrapped[i], ramp[i], 2.0e-4f) << i;
    // A step of exactly pi is kept.
    float edge[2] = {0.0f, 3.1415927f};
    // Only a step larger than pi is changed, so the comparison can be exact.
    vectorUnwrapPhase(edge, 2);
    EXPECT_EQ(edge[1], 3.1415927f);
}
