#pragma once

// The kit's polynomial evaluation over arrays: power series at real or complex
// points and Chebyshev series, with float or double coefficients c[0 ..
// degree], lowest order first. Points are overwritten with the values; complex
// points are interleaved (real, imaginary) pairs counted in pairs. A count of 0
// or less, or a negative degree, does nothing. Nothing is allocated.

// Horner's rule in float.
void polyEvaluate(float* points, int count, const float* coefficients, int degree) noexcept;
// Horner's rule in double, stored as float.
void polyEvaluateDouble(float* points, int count, const double* coefficients, int degree) noexcept;
// p(z) reduced modulo z^2 - 2 Re(z) z + |z|^2: four real multiplications per
// coefficient; degree 1 takes the direct linear path.
void polyEvaluateComplex(float* points, int count, const float* coefficients, int degree) noexcept;
void polyEvaluateComplexDouble(float* points, int count, const double* coefficients, int degree) noexcept;
// Sum of c[k] T_k(x) by Clenshaw's recurrence (c[0] at full weight).
void chebyshevEvaluate(float* points, int count, const float* coefficients, int degree) noexcept;
void chebyshevEvaluateDouble(float* points, int count, const double* coefficients, int degree) noexcept;
