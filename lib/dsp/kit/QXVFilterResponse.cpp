/*
 * Evaluates a filter's numerator and denominator at a row of frequencies and turns their quotients
 * into magnitude and phase, or into group delay. The digital routines place the points on the unit
 * circle and take frequencies as fractions of the sample rate; the analog ones use the imaginary
 * axis and hertz. Points and values are interleaved real and imaginary floats, and order n means n
 * + 1 coefficients, ascending in z^-1 or s. A count of 0 or less leaves the outputs untouched.
 */
#include "QXVFilterResponse.h"

#include "dsp/kit/QXVComplexVectorOps.h"
#include "dsp/kit/QXVPolynomialEval.h"
#include "dsp/kit/QXVPolynomialTools.h"
#include "dsp/kit/QXVReductions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float twoPi = 6.2831855f;

using Points = std::vector<float>;

// e^(-j 2 pi f) per frequency.
Points unitCirclePoints(const float* frequencies, int count)
{
    Points z(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const float w = twoPi * frequencies[i];
        z[static_cast<size_t>(2 * i)] = std::cos(w);
        // The point is z^-1, so coefficient k belongs to a delay of k samples. A frequency of 0.25
        // gives w = pi / 2 and the point (0, -1).
        z[static_cast<size_t>(2 * i + 1)] = -std::sin(w);
    }
    return z;
}

// j 2 pi f per frequency; the frequencies become 2 pi f.
Points imaginaryAxisPoints(float* frequencies, int count)
{
    Points s(2 * static_cast<size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i)
    {
        // This rescales the caller's own array, so passing it unchanged to a second analog routine
        // would apply the factor 2 pi twice.
        frequencies[i] *= twoPi;
        s[static_cast<size_t>(2 * i + 1)] = frequencies[i];
    }
    return s;
}

template <typename T> Points evaluated(const Points& points, const T* c, int order)
{
    // The evaluation writes its values over the points, so it gets a copy and the same points can
    // serve every polynomial.
    Points values(points);
    const int count = static_cast<int>(points.size() / 2);
    if constexpr (sizeof(T) == sizeof(double))
        polyEvaluateComplexDouble(values.data(), count, c, std::max(order, 0));
    else
        polyEvaluateComplex(values.data(), count, c, std::max(order, 0));
    return values;
}

// N / D per point.
Points quotient(Points numerator, Points denominator)
{
    const int count = static_cast<int>(numerator.size() / 2);
    complexVectorReciprocal(denominator.data(), count);
    complexVectorMultiply(numerator.data(), denominator.data(), count);
    return numerator;
}

void magnitudeAndPhase(float* magnitude, float* phase, const Points& h)
{
    const int count = static_cast<int>(h.size() / 2);
    complexVectorMagnitude(magnitude, h.data(), count);
    complexVectorPhase(phase, h.data(), count);
    vectorUnwrapPhase(phase, count);
}

// c[k] = k c[k].
std::vector<double> ramped(const double* c, int order)
{
    // A negative order counts as 0, so c must hold at least one coefficient.
    const int degree = std::max(order, 0);
    std::vector<double> r(c, c + degree + 1);
    for (int k = 0; k <= degree; ++k)
        r[static_cast<size_t>(k)] *= k;
    return r;
}

std::vector<float> derived(const float* c, int order)
{
    const int degree = std::max(order, 0);
    // The copy keeps degree + 1 entries because groupDelayAnalog evaluates the derivative with the
    // original order.
    std::vector<float> d(c, c + degree + 1);
    polyDerivative(d.data(), degree);
    return d;
}
} // namespace

void filterResponseDigital(float* magnitude, float* phase, const float* frequencies, int count,
                           const double* denominator, int denominatorOrder, const double* numerator,
                           int numeratorOrder)
{
    if (count <= 0)
        return;
    const auto z = unitCirclePoints(frequencies, count);
    magnitudeAndPhase(
        magnitude, phase,
        quotient(evaluated(z, numerator, numeratorOrder), evaluated(z, denominator, denominatorOrder)));
}

void filterResponseAnalog(float* magnitude, float* phase, float* frequencies, int count,
                          const float* denominator, int denominatorOrder, const float* numerator,
                          int numeratorOrder)
{
    if (count <= 0)
        return;
    const auto s = imaginaryAxisPoints(frequencies, count);
    magnitudeAndPhase(
        magnitude, phase,
        quotient(evaluated(s, numerator, numeratorOrder), evaluated(s, denominator, denominatorOrder)));
}

void groupDelayDigital(float* delay, const float* frequencies, int count, const double* denominator,
                       int denominatorOrder, const double* numerator, int numeratorOrder)
{
    if (count <= 0)
        return;
    const auto z = unitCirclePoints(frequencies, count);
    const auto a = evaluated(z, denominator, denominatorOrder), b = evaluated(z, numerator, numeratorOrder);
    const auto ra = ramped(denominator, denominatorOrder), rb = ramped(numerator, numeratorOrder);
    const auto aPart = quotient(evaluated(z, ra.data(), denominatorOrder), a);
    const auto bPart = quotient(evaluated(z, rb.data(), numeratorOrder), b);
    // Re(sum k b[k] z^-k / B) is the numerator's delay in samples, and the denominator's counts
    // negatively. Numerator {0, 1} over denominator {1} gives 1 - 0 = 1 sample at every frequency.
    for (int i = 0; i < count; ++i)
        delay[i] = bPart[static_cast<size_t>(2 * i)] - aPart[static_cast<size_t>(2 * i)];
}

void groupDelayAnalog(float* delay, float* frequencies, int count, const float* denominator,
                      int denominatorOrder, const float* numerator, int numeratorOrder)
{
    if (count <= 0)
        return;
    const auto s = imaginaryAxisPoints(frequencies, count);
    const auto a = evaluated(s, denominator, denominatorOrder), b = evaluated(s, numerator, numeratorOrder);
    const auto da = derived(denominator, denominatorOrder), db = derived(numerator, numeratorOrder);
    const auto aPart = quotient(evaluated(s, da.data(), denominatorOrder), a);
    const auto bPart = quotient(evaluated(s, db.data(), numeratorOrder), b);
    // Delay is minus the slope of the phase, and the phase of N(jw) has the slope Re(N'(s) /
    // N(s)), hence denominator minus numerator here. The result is in seconds: N = {w}, D = {w, 1}
    // gives 1 / w at frequency 0.
    for (int i = 0; i < count; ++i)
        delay[i] = aPart[static_cast<size_t>(2 * i)] - bPart[static_cast<size_t>(2 * i)];
}
