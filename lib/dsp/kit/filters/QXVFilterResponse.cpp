/*
 * Evaluates the numerator and denominator polynomials on the unit circle or the imaginary axis and
 * works on their complex ratios. The frequency list becomes an array of interleaved real and
 * imaginary floats; evaluated() turns a copy of it into polynomial values, and quotient() divides
 * two such arrays. Responses take magnitude and phase from one ratio, while group delays subtract
 * two ratios of a companion polynomial to its own polynomial, which gives the phase slope without
 * differencing phases between neighbouring points.
 */
#include "QXVFilterResponse.h"

#include "dsp/kit/math/QXVPolynomialEval.h"
#include "dsp/kit/math/QXVPolynomialTools.h"
#include "dsp/kit/vectors/QXVComplexVectorOps.h"
#include "dsp/kit/vectors/QXVReductions.h"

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
        // Scales the caller's array itself, so it must be refilled with Hz before it goes into
        // another analog call, or 2 pi is applied twice.
        frequencies[i] *= twoPi;
        s[static_cast<size_t>(2 * i + 1)] = frequencies[i];
    }
    return s;
}

template <typename T> Points evaluated(const Points& points, const T* c, int order)
{
    // The evaluators take the points in and leave the values in the same array, so each polynomial
    // starts from its own copy.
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
    // Reciprocal and product both overwrite their arrays, hence the parameters taken by value.
    complexVectorReciprocal(denominator.data(), count);
    complexVectorMultiply(numerator.data(), denominator.data(), count);
    return numerator;
}

void magnitudeAndPhase(float* magnitude, float* phase, const Points& h)
{
    const int count = static_cast<int>(h.size() / 2);
    complexVectorMagnitude(magnitude, h.data(), count);
    complexVectorPhase(phase, h.data(), count);
    // Unwrapping works from one entry to the next: the frequencies need to run in order, closely
    // enough that the true phase moves by less than pi per step.
    vectorUnwrapPhase(phase, count);
}

// c[k] = k c[k].
std::vector<double> ramped(const double* c, int order)
{
    const int degree = std::max(order, 0);
    std::vector<double> r(c, c + degree + 1);
    // The derivative of e^(-jkw) by w is -jk e^(-jkw), so the weight k stands for differentiation.
    // {1, 0.5, 0.25} becomes {0, 0.5, 0.5}, of the same order.
    for (int k = 0; k <= degree; ++k)
        r[static_cast<size_t>(k)] *= k;
    return r;
}

std::vector<float> derived(const float* c, int order)
{
    const int degree = std::max(order, 0);
    // Keeps degree + 1 entries because delaysFrom evaluates the derivative with the original
    // order; {1, T} has to read as {T, 0}.
    std::vector<float> d(c, c + degree + 1);
    polyDerivative(d.data(), degree);
    return d;
}
} // namespace

void filterResponseDigital(float* magnitude, float* phase, const float* frequencies, int count,
                           const double* denominator, int denominatorOrder, const double* numerator,
                           int numeratorOrder)
{
    // Has to precede the helpers: a negative count cast to size_t would ask for a huge vector.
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

namespace
{
// Re(D'/D) at the points for each polynomial D and its companion D' (the
// ramped or derived coefficients): sign x (numerator part - denominator part).
template <typename T>
void delaysFrom(float* delay, const Points& points, const T* a, int orderA, const std::vector<T>& companionA,
                const T* b, int orderB, const std::vector<T>& companionB, float sign)
{
    const auto aPart = quotient(evaluated(points, companionA.data(), orderA), evaluated(points, a, orderA));
    const auto bPart = quotient(evaluated(points, companionB.data(), orderB), evaluated(points, b, orderB));
    // Digital example: numerator {0, 0, 1} has the ramp {0, 0, 2} and the ratio 2, denominator {1}
    // has the ratio 0, so the delay is 2 samples.
    for (size_t i = 0; i < points.size() / 2; ++i)
        delay[i] = sign * (bPart[2 * i] - aPart[2 * i]);
}
} // namespace

void groupDelayDigital(float* delay, const float* frequencies, int count, const double* denominator,
                       int denominatorOrder, const double* numerator, int numeratorOrder)
{
    if (count <= 0)
        return;
    delaysFrom(delay, unitCirclePoints(frequencies, count), denominator, denominatorOrder,
               ramped(denominator, denominatorOrder), numerator, numeratorOrder,
               ramped(numerator, numeratorOrder), 1.0f);
}

void groupDelayAnalog(float* delay, float* frequencies, int count, const float* denominator,
                      int denominatorOrder, const float* numerator, int numeratorOrder)
{
    if (count <= 0)
        return;
    // Along s = jw the phase slope is Re(D'/D) and the delay its negative, hence the sign -1. For
    // 1 / (1 + sT) at 0 Hz the parts are 0 and T, giving -(0 - T) = T.
    delaysFrom(delay, imaginaryAxisPoints(frequencies, count), denominator, denominatorOrder,
               derived(denominator, denominatorOrder), numerator, numeratorOrder,
               derived(numerator, numeratorOrder), -1.0f);
}
