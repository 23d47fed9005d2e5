#pragma once

// The kit's own FFT package for power-of-two lengths: a split-radix complex
// DFT and, built on it, the real DFT, the DCT and DST (types II and III) and
// the cosine and sine transforms of symmetric data (DCT-I, DST-I), in single
// and in double precision. Transforms run in place, unscaled, and keep no
// tables or state: twiddle factors come from sine and cosine of the step angle
// (once per stage and once every 64 or 128 positions) and a rotation
// recurrence in between, so any number of threads may transform different
// arrays at once, and nothing is allocated.
//
// n is the number of reals in the array; it must be a power of two, at least 2.
// Any other n, or a null array, leaves the array untouched. Each float routine
// computes in float throughout.
//
// Signs: sign >= 0 selects exp(+2 pi i jk / N), sign < 0 exp(-2 pi i jk / N).

// Complex DFT of n / 2 interleaved (real, imaginary) points, natural order:
// X[k] = sum_j x[j] exp(+-2 pi i jk / (n/2)).
void fftComplexFloat(int n, int sign, float* a) noexcept;
void fftComplexDouble(int n, int sign, double* a) noexcept;

// Real DFT. sign >= 0: R[k] = sum a[j] cos(2 pi jk / n), I[k] = sum a[j] sin(2 pi jk / n)
// (note the + sign), stored a[2k] = R[k], a[2k + 1] = I[k] for 0 < k < n/2,
// a[0] = R[0], a[1] = R[n/2]. sign < 0 takes that layout back to n/2 times the signal.
void fftRealFloat(int n, int sign, float* a) noexcept;
void fftRealDouble(int n, int sign, double* a) noexcept;

// sign < 0: DCT-II, C[k] = sum a[j] cos(pi (j + 1/2) k / n); sign >= 0: DCT-III,
// C[k] = sum a[j] cos(pi j (k + 1/2) / n). a[k] = C[k].
void dctFloat(int n, int sign, float* a) noexcept;
void dctDouble(int n, int sign, double* a) noexcept;

// sign < 0: DST-II, S[k] = sum a[j] sin(pi (j + 1/2) k / n) for 0 < k <= n,
// a[k] = S[k] and a[0] = S[n]; sign >= 0: DST-III, S[k] = sum_{j=1..n} A[j]
// sin(pi j (k + 1/2) / n) with A[j] = a[j] and A[n] = a[0].
void dstFloat(int n, int sign, float* a) noexcept;
void dstDouble(int n, int sign, double* a) noexcept;

// DCT-I of n + 1 values: C[k] = sum_{j=0..n} a[j] cos(pi jk / n), both ends at full weight.
void dctType1Float(int n, float* a) noexcept;
void dctType1Double(int n, double* a) noexcept;

// DST-I: S[k] = sum_{j=1..n-1} a[j] sin(pi jk / n) in a[1 .. n-1]; a[0] is 0 on return.
void dstType1Float(int n, float* a) noexcept;
void dstType1Double(int n, double* a) noexcept;
