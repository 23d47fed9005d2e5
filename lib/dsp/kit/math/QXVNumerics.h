#pragma once

#include <cstdint>
#include <utility>

// Small numerical tools: parabolic peak refinement, cubic segments in the
// power basis, a Chebyshev fit of sampled data, root bracketing by bisection
// and one classical Runge-Kutta step. Single precision unless stated; nothing
// is kept between calls.

// A function of a value, the caller's context and an integer parameter.
using KitFunction = float (*)(float value, void* context, std::int32_t parameter);

// p(x) = c0 + c1 x + c2 x^2 + c3 x^3 in the caller's x units.
struct CubicSegment
{
    float c0;
    double c1, c2, c3;
};

// The vertex of the parabola through (-1, left), (0, centre), (1, right):
// (offset, peak value); (0, centre) when the three do not bend enough.
std::pair<float, float> parabolicPeak(float left, float centre, float right) noexcept;
// The cubic through (x0, y0) and (x1, y1) with the given slopes; the mean of
// the values when x1 = x0.
void cubicHermiteFit(CubicSegment& cubic, float x1, float y1, float slope1, float x0, float y0,
                     float slope0) noexcept;
// The cubic between x[1] and x[2] whose slopes are the means of the
// neighbouring secants (the segment's own secant at an end without neighbour).
void cubicFourPointFit(CubicSegment& cubic, const float* x, const float* y) noexcept;
// c0 .. c3 of the uniform Catmull-Rom segment from y1 to y2 over t in [0, 1].
void catmullRomCoefficients(float* coefficients, float y0, float y1, float y2, float y3) noexcept;
// Chebyshev coefficients (double, c[0] at full weight) of samples taken at
// equal steps over [-1, 1]; returns the largest error over the samples
// relative to the largest sample (NaN and zero coefficients without samples;
// one sample gives the constant alone).
float chebyshevFitSamples(double* coefficients, int degree, const float* samples, int count) noexcept;
// A root of f between u and v (f of opposite signs there) within the tolerance.
float solveBisection(KitFunction f, void* context, std::int32_t parameter, float u, float v,
                     float tolerance) noexcept;
// The increment of y over one step h of y' = f(y) (classical fourth order).
float rungeKuttaStep(KitFunction f, void* context, std::int32_t parameter, float y, float h) noexcept;
