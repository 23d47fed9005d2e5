#pragma once

#include <cstdint>

// The kit's reductions, searches and sorting on float arrays: sums, norms and
// dot products, extremes and peaks, a bisection, a descending sort that carries
// indices, and phase unwrapping. Arrays and counts follow the element-wise
// routines (QXVVectorOps.h): a count of 0 or less does nothing; index outputs
// are caller-owned int arrays. Nothing is allocated or kept between calls.
//
// Long sums are not plain left-to-right float sums, so that their results are
// fixed exactly: a head of (count mod B) terms summed in float, then each block
// of B terms summed in float from 0 (left to right) and added to a double
// total, converted to float at the end. B is 8 for the squares, 16 for the sum
// and the dot product.

float vectorSum(const float* array, int count) noexcept;
float vectorSumOfSquares(const float* array, int count) noexcept;
// Sum of squares / count in float; NaN for an empty array.
float vectorMeanSquare(const float* array, int count) noexcept;
// NaN for an empty array.
float vectorRms(const float* array, int count) noexcept;
// 0 for an empty array.
float vectorNorm(const float* array, int count) noexcept;
// Scales to unit norm and returns the factor used; a norm below the smallest
// normal float (or NaN) leaves the array unchanged and returns 1.
float vectorNormalize(float* array, int count) noexcept;
float vectorDot(const float* first, const float* second, int count) noexcept;
// One float total in index order.
float vectorSquaredDistance(const float* first, const float* second, int count) noexcept;

// The first of equal extremes wins; NaN elements never win unless the first
// element is one. Counts of 1 or less give 0.
int vectorArgMax(const float* array, int count) noexcept;
int vectorArgMin(const float* array, int count) noexcept;
// The first index of the largest / smallest |element - value|; 0 for counts below 2.
int vectorFarthestIndex(const float* array, float value, int count) noexcept;
int vectorNearestIndex(const float* array, float value, int count) noexcept;

// Local maxima: x[j] >= x[j-1] and x[j] > x[j+1] (the last sample of a plateau);
// local minima: x[j-1] > x[j] and x[j] <= x[j+1] (the first sample of a
// plateau). After a hit the neighbour is skipped. Returns the number of
// indices written; counts below 3 give 0.
int vectorFindMaxima(const float* array, std::int32_t* indices, int count) noexcept;
int vectorFindMinima(const float* array, std::int32_t* indices, int count) noexcept;

// selector[i] > 0 sends values[i] (and i) to the positive side, anything else
// (0, negative, NaN) to the negative side. Null outputs are not written: with
// a negative-values output both sides are written, otherwise only the positive
// side; values and indices when both of a side's outputs are given, values only
// when its index output is null, indices only (both index outputs) when no
// positive-values output is given. Returns the number of positive selections.
int vectorPartitionBySign(const float* values, const float* selector, float* positiveValues,
                          float* negativeValues, std::int32_t* positiveIndices, std::int32_t* negativeIndices,
                          int count) noexcept;

// Bisection over an ascending array: the last index whose element is not above
// the key, and 0 when the key is below array[1].
int vectorUpperBoundIndex(const float* sorted, float key, int count) noexcept;

// Sorts descending in place and writes each element's index before sorting.
// The order of equal values is not defined.
void vectorArgSortDescending(float* array, std::int32_t* indices, int count) noexcept;
// Sorts array[first .. last] (inclusive) descending, applying every exchange to
// the int array too (pivot the range's first value, Hoare partition).
void quickSortDescendingWithIndex(float* array, std::int32_t* indices, int last, int first) noexcept;

// Unwraps a phase sequence in place (single precision; a step of exactly
// +-3.1415927 is left as it is; counts below 2 do nothing).
void vectorUnwrapPhase(float* array, int count) noexcept;
