#pragma once

// The kit's routines on interleaved complex arrays: (real, imaginary) float
// pairs, the count the number of pairs. A count of 0 or less does nothing
// (reductions then give 0; the mean power and the RMS give NaN). Nothing is
// allocated or kept between calls.

struct ComplexFloat
{
    float real = 0.0f;
    float imag = 0.0f;
};

// Flips the sign bit of every imaginary part (the floats at odd positions).
void complexVectorConjugate(float* array, int count) noexcept;
void complexVectorFill(float* array, ComplexFloat value, int count) noexcept;
// The arrays must not overlap.
void complexVectorCopy(float* destination, const float* source, int count) noexcept;
void complexVectorSwap(float* first, float* second, int count) noexcept;
void complexVectorAddScalar(float* array, ComplexFloat value, int count) noexcept;
void complexVectorSubtractScalar(float* array, ComplexFloat value, int count) noexcept;
void complexVectorAdd(float* first, const float* second, int count) noexcept;
void complexVectorSubtract(float* first, const float* second, int count) noexcept;
void complexVectorScale(float* array, ComplexFloat factor, int count) noexcept;
void complexVectorMultiply(float* first, const float* second, int count) noexcept;
void complexVectorMultiplyAdd(float* first, const float* second, ComplexFloat factor, int count) noexcept;
// 1 / z; tiny pairs through double precision, a zero pair gives two NaNs.
void complexVectorReciprocal(float* array, int count) noexcept;
// Scales to unit norm and returns the factor (1, and nothing changed, for a norm below the smallest normal).
float complexVectorNormalize(float* array, int count) noexcept;
// A pair of squared magnitude at most threshold^2 becomes (value, 0).
void complexVectorReplaceSmall(float* array, float threshold, float value, int count) noexcept;
// z x magnitudes[i] / |z|; a zero pair stays zero.
void complexVectorSetMagnitude(float* array, const float* magnitudes, int count) noexcept;
void complexVectorMagnitude(float* destination, const float* source, int count) noexcept;
void complexVectorPower(float* destination, const float* source, int count) noexcept;
void complexVectorPhase(float* destination, const float* source, int count) noexcept;
void complexVectorRealPart(float* destination, const float* source, int count) noexcept;
void complexVectorImagPart(float* destination, const float* source, int count) noexcept;
// Pairs from the two arrays (a null one gives zeros); written from the end, so
// the destination may be the real array itself.
void complexVectorInterleave(float* destination, const float* real, const float* imag, int count) noexcept;
void complexVectorFromPolar(float* destination, const float* magnitudes, const float* phases,
                            int count) noexcept;
ComplexFloat complexVectorSum(const float* array, int count) noexcept;
// Sum of first[i] x second[i], no conjugation.
ComplexFloat complexVectorDot(const float* first, const float* second, int count) noexcept;
float complexVectorEnergy(const float* array, int count) noexcept;
float complexVectorNorm(const float* array, int count) noexcept;
float complexVectorMeanPower(const float* array, int count) noexcept;
float complexVectorRms(const float* array, int count) noexcept;
