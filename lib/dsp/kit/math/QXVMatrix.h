#pragma once

#include <cstdint>

// Small dense linear algebra on float matrices: caller-owned row-major arrays
// (element (r, c) of a matrix with C columns at r C + c), signed 32-bit
// dimensions; a dimension of 0 or less writes nothing. Products accumulate in
// double. matrixDeterminant, matrixSolve and the transpose of a non-square
// matrix allocate for the call (and the decomposition above 16 x 16): not for
// the audio thread.

void matrixIdentity(float* matrix, int n) noexcept;
void matrixScale(float* matrix, float factor, int rows, int columns) noexcept;
// A += B, A -= B.
void matrixAdd(float* a, const float* b, int rows, int columns) noexcept;
void matrixSubtract(float* a, const float* b, int rows, int columns) noexcept;
// 0 for n <= 0.
float matrixTrace(const float* matrix, int n) noexcept;
// In place: the rows x columns matrix becomes its columns x rows transpose.
void matrixTranspose(float* matrix, int rows, int columns);
// output[r] = sum over c of M[r][c] v[c]; zeros when columns <= 0.
void matrixVectorMultiply(float* output, const float* matrix, const float* vector, int rows,
                          int columns) noexcept;
// output[c] = sum over r of M[r][c] v[r]; zeros when rows <= 0.
void matrixTransposeVectorMultiply(float* output, const float* matrix, const float* vector, int rows,
                                   int columns) noexcept;
// output (m x p) = A (m x k) B (k x p); output must not overlap A or B.
void matrixMultiply(float* output, const float* a, const float* b, int m, int k, int p) noexcept;

// Crout LU with scaled partial pivoting, in place: the unit lower factor below
// the diagonal and the upper factor on and above it, for the row-permuted
// matrix; pivots (optional) receive the row exchanged into each position.
// Returns the determinant, or 0 when a pivot is 0 or at most n x 2^-23 times
// the largest magnitude of its original row (singular). A regular matrix whose
// determinant is below the smallest normal float in magnitude reports the
// smallest normal float with its sign, so that 0 always means singular.
// Allocates only for n above 16.
float matrixLuDecompose(float* matrix, int n, std::int32_t* pivots);
// The determinant as above; the matrix is left unchanged.
float matrixDeterminant(const float* matrix, int n);
// X (n x m right-hand sides) becomes A^-1 X; returns the determinant of A as
// above. A singular A returns 0 and leaves X unchanged.
float matrixSolve(float* x, const float* a, int n, int m);
