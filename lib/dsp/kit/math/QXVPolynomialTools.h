#pragma once

// Arithmetic on polynomials held as coefficient arrays c[0 .. degree] in
// ascending powers: roots (Laguerre's method with deflation), construction
// from roots, sums, products, scaling, composition, reversal, derivative,
// integral and the change between the power and the Chebyshev basis. Roots are
// interleaved (real, imaginary) pairs. Routines that change the degree write
// into the caller's array, which must be large enough (stated per routine). A
// negative degree writes nothing. Routines marked "allocates" take scratch
// memory for the call: not for the audio thread.

// Drops zero top coefficients, takes zero low ones as roots (0, 0), finds the
// others one by one from z = 0 and deflates; real roots come as (x, 0),
// complex ones as a conjugate pair. Restarts come from a generator of the
// call's own (seed 1), so results do not depend on any global state. Returns
// the number of roots written (the remaining degree), or -1 when the search
// does not converge. Allocates.
int polyRoots(const float* coefficients, float* roots, int degree);
// The same on the caller's coefficients, which it destroys; no allocation.
int polyRootsInPlace(float* coefficients, float* roots, int degree) noexcept;
// In double; writes double pairs.
int polyRootsDoubleInPlace(double* coefficients, double* roots, int degree) noexcept;
// Double coefficients, float roots: converts all 2 degree values (those of a
// failed search are undefined) and returns 2 degree (0 for degree <= 0). Allocates.
int polyRootsDouble(const double* coefficients, float* roots, int degree);

// The monic product of (x - r) over `count` roots (float pairs), count + 1
// complex coefficients in double, real and imaginary parts apart. Allocates nothing.
void polyFromRoots(double* real, double* imag, const float* roots, int count) noexcept;

// a += b and a -= b; a holds max(degrees) + 1.
void polyAdd(float* a, int degreeA, const float* b, int degreeB) noexcept;
void polyAddDouble(double* a, int degreeA, const double* b, int degreeB) noexcept;
void polySubtract(float* a, int degreeA, const float* b, int degreeB) noexcept;
void polySubtractDouble(double* a, int degreeA, const double* b, int degreeB) noexcept;
void polyScale(float* a, float factor, int degree) noexcept;
void polyScaleDouble(double* a, double factor, int degree) noexcept;
// a = a b; a holds degreeA + degreeB + 1; b must not be a.
void polyMultiply(float* a, int degreeA, const float* b, int degreeB) noexcept;
void polyMultiplyDouble(double* a, int degreeA, const double* b, int degreeB) noexcept;
// a(x) becomes a(factor x).
void polyScaleArgument(float* a, float factor, int degree) noexcept;
void polyScaleArgumentDouble(double* a, double factor, int degree) noexcept;
// p becomes p(q(x)); p holds degreeP degreeQ + 1. Allocates.
void polyCompose(float* p, int degreeP, const float* q, int degreeQ);
void polyComposeDouble(double* p, int degreeP, const double* q, int degreeQ);
void polyReverse(float* a, int degree) noexcept;
void polyReverseDouble(double* a, int degree) noexcept;
// c[k] = (k + 1) c[k + 1], c[degree] = 0; returns degree.
int polyDerivative(float* a, int degree) noexcept;
int polyDerivativeDouble(double* a, int degree) noexcept;
// The integral with constant 0 of a polynomial of degree newDegree - 1; a holds newDegree + 1.
void polyIntegral(float* a, int newDegree) noexcept;
void polyIntegralDouble(double* a, int newDegree) noexcept;

// Chebyshev coefficients (c[0] at full weight) become power coefficients. Allocates.
void chebyshevToPoly(double* a, int degree);
// The power coefficients of T_n (n + 1 values). Allocates.
void chebyshevPolynomialT(double* output, int n);
// Power coefficients become Chebyshev coefficients; returns the new c[0]. Allocates.
double polyToChebyshev(double* a, int degree);
