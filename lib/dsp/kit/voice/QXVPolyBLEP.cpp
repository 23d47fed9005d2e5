/*
 * Produces a periodic waveform sample by sample from a phase in cycles and an increment in cycles
 * per sample. Shapes with edges are computed in plain form, then smoothed by two polynomial
 * corrections that act only within one increment of a jump or a kink. Those corrections expect a
 * position in [0, 1) with the edge at 0, so each shape shifts its phase to suit.
 */
#include "QXVPolyBLEP.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

// Negative input stays negative (-0.25 gives -0.25), so callers add 1 before subtracting a width.
double frac(double x) noexcept
{
    return x - std::trunc(x);
}

double square01(double x) noexcept
{
    return x < 0.5 ? 1.0 : -1.0;
}

// 4t folded into a triangle: 0 at t = 0, 1 at 0.25, -1 at 0.75.
double tri(double t) noexcept
{
    const double x = 4.0 * t;
    if (x >= 3.0)
        return x - 4.0;
    if (x > 1.0)
        return 2.0 - x;
    return x;
}
} // namespace

double PolyBLEP::changeSampleRate(double newRate) noexcept
{
    // Needs the old rate, so it comes first. The frequency is kept: 0.01 at 44100 becomes
    // 0.00459375 at 96000.
    increment = increment * sampleRate / newRate;
    sampleRate = newRate;
    return increment;
}

void PolyBLEP::resetPhaseTo(double x) noexcept
{
    // -2.25 becomes 0.75. For -1 the sum is exactly 1, which the test below wraps to 0.
    double p = x >= 0.0 ? x - std::trunc(x) : x + 1.0 - std::trunc(x);
    if (p >= 1.0)
        p -= 1.0;
    phase = p;
}

double PolyBLEP::value() const noexcept
{
    // From here up the second harmonic lies at or above half the sample rate, so every shape,
    // cosine included, becomes a sine.
    if (increment >= 0.25)
        return amplitude * sineValue();
    switch (shape)
    {
    case sine:
        return amplitude * sineValue();
    case cosine:
        return amplitude * cosineValue();
    case triangle:
        return amplitude * triangleValue();
    case square:
        return amplitude * squareValue();
    case pulse:
        return amplitude * pulseValue();
    case saw:
        return amplitude * sawValue();
    case ramp:
        return amplitude * rampValue();
    case skewedTriangle:
        return amplitude * skewedTriangleValue();
    case steppedSquare:
        return amplitude * steppedSquareValue();
    case halfRectifiedSine:
        return amplitude * halfRectifiedSineValue();
    case fullRectifiedSine:
        return amplitude * fullRectifiedSineValue();
    case trianglePulse:
        return amplitude * trianglePulseValue();
    case trapezoid:
        return amplitude * trapezoidValue();
    case variableTrapezoid:
        return amplitude * variableTrapezoidValue();
    default:
        return 0.0;
    }
}

double PolyBLEP::advance() noexcept
{
    phase = frac(phase + increment);
    return phase;
}

double PolyBLEP::next() noexcept
{
    const double v = value();
    advance();
    return v;
}

// The correction for a jump of +2: it rises from 0 to 1 before the edge and runs from -1 back to 0
// after it. With increment 0.1, x = 0.05 gives -0.25. Increment 0 enters neither branch, so
// nothing divides by it.
double PolyBLEP::step(double x) const noexcept
{
    const double dt = increment;
    if (x < dt)
    {
        const double u = x / dt - 1.0;
        return -u * u;
    }
    if (x > 1.0 - dt)
    {
        const double u = (x - 1.0) / dt + 1.0;
        return u * u;
    }
    return 0.0;
}

// A bump of 1/3 at the kink that fades to 0 one increment away. Callers scale it by the increment
// and half the change in slope, so upward bends add and downward bends subtract.
double PolyBLEP::corner(double x) const noexcept
{
    const double dt = increment;
    if (x < dt)
    {
        const double u = x / dt - 1.0;
        return -u * u * u / 3.0;
    }
    if (x > 1.0 - dt)
    {
        const double u = (x - 1.0) / dt + 1.0;
        return u * u * u / 3.0;
    }
    return 0.0;
}

double PolyBLEP::sineValue() const noexcept
{
    return std::sin(twoPi * phase);
}

double PolyBLEP::cosineValue() const noexcept
{
    return std::cos(twoPi * phase);
}

double PolyBLEP::triangleValue() const noexcept
{
    const double t = phase;
    return tri(t) + 4.0 * increment * (corner(frac(t + 0.25)) - corner(frac(t + 0.75)));
}

double PolyBLEP::squareValue() const noexcept
{
    const double t = phase;
    return square01(t) + step(t) - step(frac(t + 0.5));
}

double PolyBLEP::pulseValue() const noexcept
{
    const double t = phase;
    const double p = pulseWidth;
    // The levels differ by 2 and average 0: width 0.25 gives 1.5 for a quarter cycle and -0.5 for
    // the rest.
    return (t < p ? 2.0 - 2.0 * p : -2.0 * p) + step(t) - step(frac(1.0 + t - p));
}

double PolyBLEP::sawValue() const noexcept
{
    // The half-cycle shift gives 0 at phase 0 and puts the drop at phase 0.5.
    const double u = frac(phase + 0.5);
    return 2.0 * u - 1.0 - step(u);
}

double PolyBLEP::rampValue() const noexcept
{
    const double u = frac(phase);
    return 1.0 - 2.0 * u + step(u);
}

double PolyBLEP::skewedTriangleValue() const noexcept
{
    const double t = phase;
    // Keeps the slopes 2 / a and 2 / (1 - a) finite. The peak sits at phase a / 2, the trough at 1
    // - a / 2.
    const double a = std::clamp(pulseWidth, 1.0e-4, 0.9999);
    const double c = 2.0 * t;
    double base;
    if (c >= 2.0 - a)
        base = (c - 2.0) / a;
    else if (c >= a)
        base = 1.0 - (c - a) / (1.0 - a);
    else
        base = c / a;
    return base + increment / (a - a * a) * (corner(frac(t + 0.5 * a)) - corner(frac(1.0 + t - 0.5 * a)));
}

double PolyBLEP::steppedSquareValue() const noexcept
{
    const double t = phase;
    const double p = pulseWidth;
    // Averages two squares shifted equally either way. Width 0.5 shifts them by 0.125: 1 from
    // 0.125 to 0.375, -1 from 0.625 to 0.875, otherwise 0.
    const double d = (p - 0.5) / 4.0;
    const double e = frac(0.875 + t + d);
    const double e2 = frac(t + 0.375 + d);
    const double h = (1.0 - p) / 2.0;
    const double l = frac(h + e);
    const double l2 = frac(h + e2);
    return 0.5 * (square01(l) + square01(e) + step(e) - step(e2) + step(l) - step(l2));
}

double PolyBLEP::halfRectifiedSineValue() const noexcept
{
    const double t = phase;
    // Subtracting 2 / pi, the mean of the doubled lobe, centres the wave on 0.
    const double base = t < 0.5 ? 2.0 * std::sin(twoPi * t) - 0.6366197723675814 : -0.6366197723675814;
    return base + twoPi * increment * (corner(t) + corner(frac(t + 0.5)));
}

double PolyBLEP::fullRectifiedSineValue() const noexcept
{
    const double u = frac(phase + 0.25);
    return 2.0 * std::sin(pi * u) - 1.2732395447351628 + twoPi * increment * corner(u);
}

double PolyBLEP::trianglePulseValue() const noexcept
{
    const double a = pulseWidth;
    const double b = frac(0.5 * a + phase + 0.75);
    double v;
    if (a <= b)
        v = -a;
    else
        v = (2.0 * a <= 4.0 * b ? 4.0 - 4.0 * b / a : 4.0 * b / a) - a;
    // Width 0 would divide by zero. The apex bends down twice as sharply as each foot bends up,
    // hence the -2.
    if (a > 0.0)
        v += (2.0 * increment / a) *
             (corner(b) - 2.0 * corner(frac(1.0 + b - 0.5 * a)) + corner(frac(1.0 + b - a)));
    return v;
}

double PolyBLEP::trapezoidValue() const noexcept
{
    const double t = phase;
    return std::clamp(2.0 * tri(t), -1.0, 1.0) + 4.0 * increment *
                                                     (corner(frac(t + 0.125)) - corner(frac(t + 0.625)) +
                                                      corner(frac(t + 0.375)) - corner(frac(t + 0.875)));
}

double PolyBLEP::variableTrapezoidValue() const noexcept
{
    const double t = phase;
    // The cap keeps k finite. The width is the share of the cycle held flat: 0 gives the triangle,
    // 0.5 the fixed trapezoid.
    const double a = std::min(pulseWidth, 0.9999);
    const double k = 1.0 / (1.0 - a);
    const double e = frac(t + 0.25 - 0.25 * a);
    const double f = frac(t + 0.25 + 0.25 * a);
    return std::clamp(k * tri(t), -1.0, 1.0) +
           2.0 * k * increment * (corner(e) - corner(frac(e + 0.5)) + corner(f) - corner(frac(f + 0.5)));
}
