#pragma once

// The kit's generators: ramps, oscillator segments, a linearly interpolated
// read of a power-of-two table, and analysis windows. Output arrays are
// written from index 0; counts below 1 write nothing. Shapes are computed in
// double and stored as floats; sine and cosine sequences come from a unit
// phasor advanced by a fixed rotation. Phases are in cycles; a segment spans
// `cycles` from its first to its last element (element i of n at the fraction
// i / (n - 1)). Oscillators return the phase reached, so that the next block
// can continue. Nothing is allocated or kept between calls.

// n = 1 gives the midpoint.
void rampLinear(float* output, int count, float start, float end) noexcept;
// An exponential approach from start to end with the time constant `curvature`
// (a fraction of the span); curvature <= 0 jumps to end after the first element.
void rampExponential(float* output, int count, float start, float end, float curvature) noexcept;
// start x r^i; zeros when start x end is not positive.
void rampGeometric(float* output, int count, float start, float end) noexcept;

// sin(2 pi (phase + cycles t)); `centred` moves the phase back by half the
// span. Returns the fractional phase after the span, in [0, 1).
float oscSine(float* output, int count, float cycles, float phase, bool centred) noexcept;
// The same phases as (cos, sin) pairs.
float oscComplexExp(float* output, int count, float cycles, float phase, bool centred) noexcept;
// Frequencies in cycles per span, running linearly from start to end.
float oscChirpLinear(float* output, int count, float startFrequency, float endFrequency,
                     float phase) noexcept;
// Frequencies running geometrically from start to end.
float oscChirpExponential(float* output, int count, float startFrequency, float endFrequency,
                          float phase) noexcept;
// A triangle that rises over the fraction `skew` of each cycle (0.5 symmetric,
// near 1 a rising saw, near 0 a falling saw).
float oscTriangleSkewed(float* output, int count, float cycles, float skew, float phase,
                        bool centred) noexcept;

// Reads a table of 2^k + 1 entries (the last repeats the first for a periodic
// table) at a 32-bit fixed-point position: start and increment in table
// elements, wrapping at 2^k. Returns the position after the last element.
// k outside 0..31 writes nothing and returns start.
float wavetableReadLinear(float* output, int count, const float* table, int sizeExponent, float start,
                          float increment) noexcept;

// Symmetric windows; n = 1 gives 1 (the general cosine sums: the sum of their
// coefficients).
// sin(t) / t over `zeroCrossings` zero crossings on each side.
void windowSinc(float* output, int count, double zeroCrossings) noexcept;
void windowBartlett(float* output, int count) noexcept;
// a0 - a1 cos(theta).
void windowGeneralizedHamming(float* output, int count, double a0, double a1) noexcept;
// a0 - a1 cos(theta) + a2 cos(2 theta) - a3 cos(3 theta).
void windowCosine4(float* output, int count, double a0, double a1, double a2, double a3) noexcept;
void windowHann(float* output, int count) noexcept;
// 0.53836 - 0.46164 cos(theta).
void windowHamming(float* output, int count) noexcept;
// 0.42, 0.5, 0.08.
void windowBlackman(float* output, int count) noexcept;
// 0.42323, 0.49755, 0.07922.
void windowBlackmanHarris3(float* output, int count) noexcept;
// 0.35875, 0.48829, 0.14128, 0.01168.
void windowBlackmanHarris4(float* output, int count) noexcept;
// Five terms: 0.2155625, 0.4159, 0.278, 0.0836, 0.0069375 (signs alternating).
void windowFlatTop(float* output, int count) noexcept;
// A Gaussian of standard deviation count x sigma / 2 elements.
void windowGaussian(float* output, int count, double sigma) noexcept;
void windowKaiser(float* output, int count, double beta) noexcept;

// The modified Bessel function of the first kind, order 0, to double precision.
double besselI0(double x) noexcept;
