#pragma once

#include "dsp/kit/vectors/QXVComplexVectorOps.h"

// Conventionally signed and scaled front ends to the kit's split-radix
// transforms (QXVSplitRadixFFT.h), a single-bin DFT, the Haar wavelet,
// direct and transform-based convolution and correlation. Arrays are the
// caller's and are transformed in place. Transform lengths n are powers of two,
// at least 2; any other n leaves the array untouched. Only haarForward and
// haarInverse allocate (one copy of the n inputs per call).
//
// Packed real spectrum of n values: a[0] = X[0], a[1] = X[n/2], a[2k] = Re X[k],
// a[2k + 1] = Im X[k] for 0 < k < n/2, with X[k] = sum_j x[j] exp(-2 pi i jk / n).

void realFftForward(float* a, int n) noexcept;
void realFftForwardDouble(double* a, int n) noexcept;
// The n values whose packed spectrum was given.
void realFftInverse(float* a, int n) noexcept;
void realFftInverseDouble(double* a, int n) noexcept;

// x[j] = (1/n) sum_k X[k] exp(+2 pi i jk / n) over n interleaved pairs; returns 1/n
// (0 when n is not usable).
double complexFftInverseDouble(double* a, int n) noexcept;

// DCT-I of n + 1 values: C[k] = a[0] + 2 sum_{j=1..n-1} a[j] cos(pi jk / n) + (-1)^k a[n].
void dctIForward(float* a, int n) noexcept;
void dctIForwardDouble(double* a, int n) noexcept;
void dctIInverse(float* a, int n) noexcept;
void dctIInverseDouble(double* a, int n) noexcept;
// DCT-II: C[k] = sum_j a[j] cos(pi (j + 1/2) k / n).
void dctIIForward(float* a, int n) noexcept;
void dctIIForwardDouble(double* a, int n) noexcept;
void dctIIInverse(float* a, int n) noexcept;
void dctIIInverseDouble(double* a, int n) noexcept;
// DST-II: S[k] = sum_j a[j] sin(pi (j + 1/2) k / n) for k = 1 .. n, stored at k - 1.
void dstIIForward(float* a, int n) noexcept;
void dstIIForwardDouble(double* a, int n) noexcept;
void dstIIInverse(float* a, int n) noexcept;
void dstIIInverseDouble(double* a, int n) noexcept;

// X[k] = sum_j x[j] exp(-2 pi i jk / n) by Goertzel's recursion in double (any n >= 1).
ComplexFloat goertzelBin(const float* x, int n, int k) noexcept;

// Full Haar decomposition in place: [smooth, detail of length 1, details of
// length 2, ..., details of length n/2]; and its inverse.
void haarForward(float* a, int n);
void haarInverse(float* a, int n);

// The full linear convolution (a + b - 1 values) replaces the signal, which has
// room for them.
void convolveInPlace(float* signal, const float* kernel, int signalLength, int kernelLength) noexcept;
// y[i] = sum_j x[i + j] kernel[j] for i < outputs (the kernel hanging off the
// end of the signal near its end, 0 from the signal's end on) replaces the
// signal, which has room for max(signalLength, outputs) values.
void correlateInPlace(float* signal, const float* kernel, int signalLength, int kernelLength,
                      int outputs) noexcept;
// r[i] = sum_{j=0..N-L} x[i + j] x[j] for i < L (every lag the same number of
// products); all zeros when N < L.
void autocorrelateFixedWindow(float* output, const float* signal, int lags, int signalLength) noexcept;
// r[i] = sum_{j=0..N-1-i} x[i + j] x[j] for i < L (0 from lag N on).
void autocorrelate(float* output, const float* signal, int lags, int signalLength) noexcept;

// The smallest power of two >= v; 1 for v <= 1, 0 above 2^30.
int nextPowerOfTwo(int v) noexcept;

// Through the float real transform of N = nextPowerOfTwo(a + b) points: x and y
// have room for N values each. x gets the linear convolution (a + b - 1 values,
// then zeros); y is left holding its spectrum. Nothing happens when a or b is
// below 1 or N would exceed 2^30.
void fftConvolve(float* x, float* y, int a, int b) noexcept;
// x gets c[m] = sum_j x[j + m] y[j] at m = 0 .. a - 1 and, wrapped to the end,
// sum_j x[j] y[j + m] at N - m for m = 1 .. b - 1.
void fftCorrelate(float* x, float* y, int a, int b) noexcept;
// With room for N = nextPowerOfTwo(2n) values, x gets sum_j x[j + m] x[j] at
// m = 0 .. n - 1, mirrored at the end.
void fftAutocorrelate(float* x, int n) noexcept;
