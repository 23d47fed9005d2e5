#pragma once

#include <cstdint>

// The kit's element-wise routines on float arrays and its shared noise
// sources. An array is a pointer and a signed 32-bit count; a count of 0 or
// less does nothing. Routines work in place on the caller's memory, walk in
// increasing index order (so an overlapping second array gives the result of
// that walk) and allocate nothing. Any thread may call them; the noise
// sources serialise their callers with a lock each (never per sample).

void vectorFill(float* array, float value, int count) noexcept;
void vectorScale(float* array, float factor, int count) noexcept;
void vectorAddScalar(float* array, float value, int count) noexcept;
void vectorSubtractScalar(float* array, float value, int count) noexcept;
// Sign bit cleared (-0 becomes +0, a NaN keeps its payload).
void vectorAbs(float* array, int count) noexcept;
// +1 or -1 by the sign bit alone.
void vectorSign(float* array, int count) noexcept;
void vectorReciprocal(float* array, int count) noexcept;
void vectorSqrt(float* array, int count) noexcept;
void vectorSin(float* array, int count) noexcept;
void vectorCos(float* array, int count) noexcept;
void vectorExp(float* array, int count) noexcept;
void vectorReverse(float* array, int count) noexcept;
// |x| <= threshold becomes +replacement (x >= 0, -0 included) or -replacement.
void vectorReplaceSmall(float* array, float threshold, float replacement, int count) noexcept;
// min(x, upper), then max with lower: a lower bound above the upper one wins; NaN becomes upper first.
void vectorClamp(float* array, int count, float upper, float lower) noexcept;
void vectorMultiply(float* first, const float* second, int count) noexcept;
void vectorAdd(float* first, const float* second, int count) noexcept;
void vectorSubtract(float* first, const float* second, int count) noexcept;
void vectorMultiplyAdd(float* first, const float* second, float factor, int count) noexcept;
// first[i] if first[i] > second[i], else second[i] (ties and NaN in first take second).
void vectorMax(float* first, const float* second, int count) noexcept;
void vectorMin(float* first, const float* second, int count) noexcept;
// The arrays must not overlap.
void vectorCopy(float* destination, const float* source, int count) noexcept;
void vectorSwap(float* first, float* second, int count) noexcept;
void vectorToDouble(double* destination, const float* source, int count) noexcept;
void vectorFromDouble(float* destination, const double* source, int count) noexcept;
// Halves away from zero; above 2147483520 gives INT32_MAX, below -2^31 and NaN give INT32_MIN.
void vectorToInt(std::int32_t* destination, const float* source, int count) noexcept;
void vectorFromInt(float* destination, const std::int32_t* source, int count) noexcept;
void vectorGatherStrided(float* destination, const float* source, int count, int stride, int start) noexcept;
void vectorScatterStrided(float* destination, const float* source, int count, int stride, int start) noexcept;
// The linear map sending c to a and d to b; returns its offset (x becomes s x + offset).
float vectorRescaleRange(float* array, int count, float a, float b, float c, float d) noexcept;
// first[i] + (second[i] - first[i]) i / (count - 1), into first.
void vectorCrossfadeLinear(float* first, const float* second, int count) noexcept;
void vectorLerp(float* first, const float* second, const float* weight, int count) noexcept;
// cos(theta) first[i] + sin(theta) second[i], theta = i (pi / 2) / (count - 1), into first.
void vectorCrossfadeEqualPower(float* first, const float* second, int count) noexcept;
void vectorCumulativeSum(float* array, int count) noexcept;
// The derivative over a coordinate running from 0 to 1 across the array.
void vectorDerivative(float* array, int count) noexcept;
// The running integral over the same coordinate (trapezoid, or a higher-order
// rule that takes `before` and `after` as the values beyond the ends).
void vectorIntegral(float* array, int count, bool higherOrder, float before, float after) noexcept;
// A fast natural logarithm by exponent and a polynomial of the mantissa; 0 gives -88.02969.
void vectorFastLog(float* array, int count) noexcept;

// The shared uniform source: a multiplicative congruential generator
// (x 663608941 modulo 2^32), values in [-1, 1).
void noiseUniform(float* array, int count) noexcept;
// The same generator on a caller-owned word, without a lock (for blocks that
// own their generator and run on the audio thread).
void noiseUniformFromState(float* array, int count, std::uint32_t& state) noexcept;
// The Irwin-Hall sum of `terms` (1..255) uniform draws of a second generator, unit variance.
void noiseGaussian(float* array, int count, int terms) noexcept;
// Exponential values of mean 1 (never above 88.02969), from the uniform source.
void noiseExponential(float* array, int count) noexcept;
// Standard Cauchy values (always finite), from the uniform source.
void noiseCauchy(float* array, int count) noexcept;

// Test hooks: the generator words (both start at 1 when the program loads),
// and how often the calling thread has taken either noise lock.
void noiseSetStatesForTesting(std::uint32_t uniformState, std::uint32_t gaussianState) noexcept;
std::uint32_t noiseUniformStateForTesting() noexcept;
std::uint64_t noiseLocksTakenOnThisThread() noexcept;
