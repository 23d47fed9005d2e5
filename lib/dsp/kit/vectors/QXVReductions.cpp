/*
 * Reduces float arrays to sums, norms and indices, and also sorts and unwraps them in place. Most
 * sums go through kitsum::blockedTotal, whose double total is rounded to float once at the end;
 * mean square, RMS, norm and normalization all build on the sum of squares. The index searches
 * share one scan that takes the comparison as a parameter. The sort carries an index array through
 * each exchange, so original positions stay attached to their values.
 */
#include "QXVReductions.h"

#include "dsp/kit/vectors/QXVKitSums.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;

template <int Block, typename Term> float blockedSum(int count, Term term) noexcept
{
    return static_cast<float>(kitsum::blockedTotal<Block>(count, term));
}

// The comparisons passed in are strict, so the first of equal candidates wins. A count of 1 or
// less gives 0 without reading the array. A NaN at a later position never wins, but one at index 0
// is never replaced.
template <typename Better> int firstExtremeIndex(int count, Better better) noexcept
{
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (better(i, best))
            best = i;
    return best;
}

void exchange(float* array, std::int32_t* indices, int i, int j) noexcept
{
    std::swap(array[i], array[j]);
    std::swap(indices[i], indices[j]);
}

// Hoare partition of [first, last] around the first value, descending: returns
// the end j of the left part [first, j]; first <= j < last.
int partitionDescending(float* array, std::int32_t* indices, int first, int last) noexcept
{
    // Copied by value, since the exchanges may move the first element. For {1, 3, 2} the pivot is
    // 1: the first exchange gives {2, 3, 1}, then j stops at 1 and i at 2, so the parts are {2, 3}
    // and {1}.
    const float pivot = array[first];
    int i = first - 1;
    int j = last + 1;
    for (;;)
    {
        // Stepping before testing moves both indices past the pair just exchanged. Values equal to
        // the pivot stop both scans, which keeps them inside the range and lets runs of duplicates
        // terminate.
        do
            --j;
        while (array[j] < pivot);
        do
            ++i;
        while (array[i] > pivot);
        if (i >= j)
            return j;
        exchange(array, indices, i, j);
    }
}
} // namespace

float vectorSum(const float* array, int count) noexcept
{
    return blockedSum<16>(count, [array](int i) { return array[i]; });
}

float vectorSumOfSquares(const float* array, int count) noexcept
{
    return blockedSum<8>(count, [array](int i) { return array[i] * array[i]; });
}

float vectorMeanSquare(const float* array, int count) noexcept
{
    if (count <= 0)
        return std::numeric_limits<float>::quiet_NaN();
    return vectorSumOfSquares(array, count) / static_cast<float>(count);
}

float vectorRms(const float* array, int count) noexcept
{
    return std::sqrt(vectorMeanSquare(array, count));
}

float vectorNorm(const float* array, int count) noexcept
{
    return std::sqrt(vectorSumOfSquares(array, count));
}

float vectorNormalize(float* array, int count) noexcept
{
    const float norm = vectorNorm(array, count);
    // Written as a negation so that a NaN norm also returns here. The limit keeps 1 / norm finite.
    if (!(norm >= smallestNormal))
        return 1.0f;
    const float factor = 1.0f / norm;
    for (int i = 0; i < count; ++i)
        array[i] *= factor;
    return factor;
}

float vectorDot(const float* first, const float* second, int count) noexcept
{
    return blockedSum<16>(count, [first, second](int i) { return first[i] * second[i]; });
}

float vectorSquaredDistance(const float* first, const float* second, int count) noexcept
{
    // A plain left-to-right float sum, unlike the blocked sums above, so its rounding differs from
    // theirs on long arrays.
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = first[i] - second[i];
        total += d * d;
    }
    return total;
}

int vectorArgMax(const float* array, int count) noexcept
{
    return firstExtremeIndex(count, [array](int i, int best) { return array[i] > array[best]; });
}

int vectorArgMin(const float* array, int count) noexcept
{
    return firstExtremeIndex(count, [array](int i, int best) { return array[i] < array[best]; });
}

int vectorFarthestIndex(const float* array, float value, int count) noexcept
{
    if (count < 2)
        return 0;
    return firstExtremeIndex(count, [array, value](int i, int best)
                             { return std::abs(array[i] - value) > std::abs(array[best] - value); });
}

int vectorNearestIndex(const float* array, float value, int count) noexcept
{
    if (count < 2)
        return 0;
    // On a tie the lower index wins: for {1, 5} and value 3 both distances are 2 and the result is
    // 0.
    return firstExtremeIndex(count, [array, value](int i, int best)
                             { return std::abs(array[i] - value) < std::abs(array[best] - value); });
}

int vectorFindMaxima(const float* array, std::int32_t* indices, int count) noexcept
{
    int found = 0;
    for (int j = 1; j < count - 1;)
    {
        // The right side is strict and the left is not, so a flat top gives its last index: {0, 2,
        // 2, 1} reports 2. The two end elements are never reported.
        if (array[j] >= array[j - 1] && array[j] > array[j + 1])
        {
            indices[found++] = j;
            // The next element is smaller than this one and cannot be a maximum, so it is skipped.
            // Hits are therefore at least two apart, and indices needs room for (count - 1) / 2
            // entries.
            j += 2;
        }
        else
            ++j;
    }
    return found;
}

int vectorFindMinima(const float* array, std::int32_t* indices, int count) noexcept
{
    int found = 0;
    for (int j = 1; j < count - 1;)
    {
        // Here the left side is strict, so a flat bottom gives its first index: {3, 1, 1, 2}
        // reports 1.
        if (array[j - 1] > array[j] && array[j] <= array[j + 1])
        {
            indices[found++] = j;
            j += 2;
        }
        else
            ++j;
    }
    return found;
}

int vectorPartitionBySign(const float* values, const float* selector, float* positiveValues,
                          float* negativeValues, std::int32_t* positiveIndices, std::int32_t* negativeIndices,
                          int count) noexcept
{
    // Which outputs a side writes: its values when the positive-values output
    // is given, its indices when the positive indices are given, or when no
    // positive-values output is (the indices-only variant).
    const bool writeValues = positiveValues != nullptr;
    const bool writeIndices = positiveIndices != nullptr || positiveValues == nullptr;
    // negativeValues switches on the whole negative side, its indices included. In the
    // indices-only variant it must be non-null for negativeIndices to be filled, though nothing is
    // written through it.
    const bool bothSides = negativeValues != nullptr;
    int positives = 0;
    int negatives = 0;
    for (int i = 0; i < count; ++i)
    {
        // Zero and NaN selectors fall to the negative side. Both sides keep the input order, and
        // the negative count is count minus the returned value.
        if (selector[i] > 0.0f)
        {
            if (writeValues)
                positiveValues[positives] = values[i];
            if (writeIndices && positiveIndices != nullptr)
                positiveIndices[positives] = i;
            ++positives;
        }
        else
        {
            if (bothSides && writeValues)
                negativeValues[negatives] = values[i];
            if (bothSides && writeIndices && negativeIndices != nullptr)
                negativeIndices[negatives] = i;
            ++negatives;
        }
    }
    return positives;
}

// Finds the last element not above key in an ascending array, or 0 when key lies below them all.
// For {1, 3, 5, 7, 9} and key 6 the first probe, index 2, is taken; index 3 is then refused twice
// and the result is 2.
int vectorUpperBoundIndex(const float* sorted, float key, int count) noexcept
{
    int result = 0;
    // Subtracting n / 2 rounds the remainder up, so no candidate is lost for odd n and the probe
    // stays below count.
    for (int n = count; n > 1; n -= n / 2)
    {
        const int probe = result + n / 2;
        if (key >= sorted[probe])
            result = probe;
    }
    return result;
}

void vectorArgSortDescending(float* array, std::int32_t* indices, int count) noexcept
{
    if (count <= 0)
        return;
    // After the sort indices[i] is the original position of array[i]. Equal values may change
    // order: three equal values end with indices {2, 1, 0}.
    for (int i = 0; i < count; ++i)
        indices[i] = i;
    // The last position comes before the first in this parameter list.
    quickSortDescendingWithIndex(array, indices, count - 1, 0);
}

void quickSortDescendingWithIndex(float* array, std::int32_t* indices, int last, int first) noexcept
{
    // Each part is sorted on its own, so recursing into the smaller part and
    // looping on the larger one gives the same result as any other order, with
    // a stack depth that stays logarithmic on sorted input.
    while (last - first + 1 > 2)
    {
        // The split is always below last, so both parts are non-empty and each pass shrinks the
        // range.
        const int split = partitionDescending(array, indices, first, last);
        if (split - first < last - split)
        {
            quickSortDescendingWithIndex(array, indices, split, first);
            first = split + 1;
        }
        else
        {
            quickSortDescendingWithIndex(array, indices, last, split + 1);
            last = split;
        }
    }
    if (last - first + 1 == 2 && array[first] < array[last])
        exchange(array, indices, first, last);
}

void vectorUnwrapPhase(float* array, int count) noexcept
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    constexpr float twentyPi = 62.831856f;
    if (count < 2)
        return;
    // The sum of the whole turns added so far; it carries over to later elements, so one jump
    // shifts the rest of the array.
    float offset = 0.0f;
    float previous = array[0];
    for (int i = 1; i < count; ++i)
    {
        // Compares with the previous output, not the previous input. For {3, -3} d is -6; one turn
        // makes it about 0.283 and the output about 3.283.
        float d = (array[i] + offset) - previous;
        if (std::abs(d) < twentyPi)
        {
            if (d > pi)
            {
                while (d > pi)
                {
                    d -= twoPi;
                    offset -= twoPi;
                }
            }
            else
            {
                while (d < -pi)
                {
                    d += twoPi;
                    offset += twoPi;
                }
            }
        }
        else
        {
            // Removes many turns at once: for d = 70 the quotient is about 11.64, so k is 11 turns
            // and d becomes about 0.885. The factor just below 1 can round an exact quotient down
            // a turn, which the inner test then makes up.
            const float k = std::floor((std::abs(d) + pi) / twoPi * 0.9999999f) * twoPi;
            if (d > pi)
            {
                d -= k;
                offset -= k;
                if (d > pi)
                {
                    d -= twoPi;
                    offset -= twoPi;
                }
            }
            if (d < -pi)
            {
                d += k;
                offset += k;
                if (d < -pi)
                {
                    d += twoPi;
                    offset += twoPi;
                }
            }
        }
        // A NaN step is left uncorrected by either branch and makes this and each later output
        // NaN.
        previous = previous + d;
        array[i] = previous;
    }
}
