#pragma once

// Scalar special functions of the kit: inverse hyperbolic functions, the error
// function and its complement, the logarithm of the gamma function, the normal
// quantile, the regularised incomplete gamma and beta functions, and Bessel
// functions of the first kind of integer order. Pure functions; the float
// routines compute in double unless stated. Domain errors and series that do
// not converge give -1 where stated. Piecewise polynomials read constant
// tables (QXVSpecialFunctionTables.h).

float inverseSinh(float x) noexcept;
double inverseSinhDouble(double x) noexcept;
// NaN below 1.
float inverseCosh(float x) noexcept;
double inverseCoshDouble(double x) noexcept;
float inverseTanh(float x) noexcept;
double inverseTanhDouble(double x) noexcept;

float errorFunction(float x) noexcept;
double errorFunctionDouble(double x) noexcept;
float errorFunctionComplement(float x) noexcept;
double errorFunctionComplementDouble(double x) noexcept;

// ln Gamma(|x|).
double logGammaDouble(double x) noexcept;
// ln Gamma(|x|) in single precision throughout.
float logGamma(float x) noexcept;

// The inverse of the standard normal distribution; -3.4028235e38 for p <= 0,
// +3.4028235e38 for p >= 1 (Acklam's rational approximation).
float normalQuantile(float p) noexcept;

// Regularised P(a, x); 0 for x <= 0; -1 for a <= 0 or without convergence.
float gammaIncompleteLower(float a, float x) noexcept;
// Regularised I_x(a, b); 0 for x <= 0, 1 for x >= 1; -1 for a <= 0, b <= 0 or without convergence.
float betaIncomplete(float x, float a, float b) noexcept;

// J_n(x) for any integer n (J_-n = (-1)^n J_n).
float besselJ(float x, int n) noexcept;
double besselJ0(double x) noexcept;
double besselJ1(double x) noexcept;
