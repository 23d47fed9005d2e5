/*
 * Computes half-band all-pass coefficients in closed form and searches for designs with a given
 * delay. A transition width becomes the pair k and q; q with an attenuation fixes the odd order,
 * and two fast-converging series in q give each coefficient. The delay functions work on finished
 * coefficients, and the delay search repeats design and measurement while bisecting the transition
 * width. There is no shared state; results go to the caller's arrays.
 */
#include "QXVHalfbandDesign.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr int largestDelayDesign = 256;

// Squares x once per bit of n and multiplies in the set bits: n = 6 gives x^2 * x^4. n = 0 gives
// 1, which the first numerator term needs.
double integerPower(double x, long long n) noexcept
{
    double result = 1.0;
    while (n > 0)
    {
        if ((n & 1) != 0)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

// Solves 4 q^(m/2) = p / (1 - p) for m, with p the stopband power, and rounds up. 60 dB with a
// transition of 0.1 (q about 0.0204) gives 7.81, so 8.
int orderTerm(double attenuation, double q) noexcept
{
    const double p = std::pow(10.0, -attenuation / 10.0);
    const double a = p / (1.0 - p);
    const double m = std::ceil(std::log(a * a / 16.0) / std::log(q));
    // Written as a negation so that NaN also lands here. An attenuation of 0 makes p = 1 and m
    // infinite, and converting that to int would be undefined; 0 leads the callers to their
    // smallest design.
    if (!(m > -1.0e9 && m < 1.0e9))
        return 0;
    return static_cast<int>(m);
}
} // namespace

void halfbandTransitionParameters(double& k, double& q, double transition) noexcept
{
    const double t = std::tan((1.0 - 2.0 * transition) * pi / 4.0);
    k = t * t;
    // This is the square root of the complementary modulus sqrt(1 - k^2), the form the series for
    // q below expects.
    const double kPrime = std::pow(1.0 - k * k, 0.25);
    const double e = (1.0 - kPrime) / (2.0 * (1.0 + kPrime));
    const double e4 = e * e * e * e;
    q = e * (1.0 + 2.0 * e4 + 15.0 * e4 * e4 + 150.0 * e4 * e4 * e4);
}

int halfbandOrder(double attenuation, double q) noexcept
{
    const int m = orderTerm(attenuation, q);
    // Setting the low bit raises an even m to the next odd order, 8 to 9, so the attenuation is
    // not undershot.
    return m <= 1 ? 3 : (m | 1);
}

int halfbandCoefficientCount(double attenuation, double transition) noexcept
{
    double k, q;
    halfbandTransitionParameters(k, q, transition);
    const int m = orderTerm(attenuation, q);
    // Agrees with (halfbandOrder - 1) / 2: m = 8 gives 4 and m = 7 gives 3, so the result can size
    // the array for halfbandDesign.
    return m > 1 ? m / 2 : 1;
}

double halfbandAttenuationFromOrder(double q, int order) noexcept
{
    // Inverse of orderTerm, with c = q^(order / 2). Order 9 at q = 0.0204 yields about 70 dB, the
    // surplus over a wanted 60 dB coming from rounding the order up.
    const double c = std::exp(std::log(q) * order / 2.0);
    return -10.0 * std::log10(4.0 * c / (1.0 + 4.0 * c));
}

double halfbandAttenuationForCount(int count, double transition) noexcept
{
    double k, q;
    halfbandTransitionParameters(k, q, transition);
    return halfbandAttenuationFromOrder(q, 2 * count + 1);
}

double halfbandNumeratorSeries(double q, int order, int index) noexcept
{
    const double c = index + 1;
    double sum = 0.0;
    for (long long m = 0; m < 1000; ++m)
    {
        const double term = integerPower(q, m * (m + 1)) * std::sin((2.0 * m + 1.0) * c * pi / order);
        sum += (m % 2 == 0) ? term : -term;
        // The exponent m(m + 1) grows quadratically, so for q near 0.02 the loop ends after about
        // nine terms; the limit of 1000 matters only as q nears 1.
        if (std::abs(term) <= 1.0e-100)
            break;
    }
    return sum;
}

double halfbandDenominatorSeries(double q, int order, int index) noexcept
{
    const double c = index + 1;
    double sum = 0.0;
    // Starts at 1 because the constant term is left to halfbandCoefficient, which adds it as 0.5.
    for (long long m = 1; m < 1000; ++m)
    {
        const double term = integerPower(q, m * m) * std::cos(2.0 * m * c * pi / order);
        sum += (m % 2 == 0) ? term : -term;
        if (std::abs(term) <= 1.0e-100)
            break;
    }
    return sum;
}

double halfbandCoefficient(int index, double k, double q, int order) noexcept
{
    const double w = halfbandNumeratorSeries(q, order, index) * std::pow(q, 0.25) /
                     (halfbandDenominatorSeries(q, order, index) + 0.5);
    const double w2 = w * w;
    // The root needs w2 <= k. Then x lies between 0 and 1 and so does the coefficient; one
    // coefficient at a transition of 0.1 comes out near 0.545.
    const double x = std::sqrt((1.0 - w2 / k) * (1.0 - w2 * k)) / (1.0 + w2);
    return (1.0 - x) / (1.0 + x);
}

void halfbandDesignForCount(double* coefficients, int count, double transition) noexcept
{
    if (count < 1 || coefficients == nullptr)
        return;
    double k, q;
    halfbandTransitionParameters(k, q, transition);
    const int order = 2 * count + 1;
    for (int i = 0; i < count; ++i)
        coefficients[i] = halfbandCoefficient(i, k, q, order);
}

int halfbandDesign(double* coefficients, double attenuation, double transition) noexcept
{
    double k, q;
    halfbandTransitionParameters(k, q, transition);
    const int count = (halfbandOrder(attenuation, q) - 1) / 2;
    // With a null array this writes nothing, yet the count is still returned.
    halfbandDesignForCount(coefficients, count, transition);
    return count;
}

double halfbandUnitPhaseDelay(double a, double frequency, bool inverted) noexcept
{
    const double s = inverted ? -1.0 : 1.0;
    const double w = 2.0 * pi * frequency;
    if (!(w > 0.0))
        return (a - s) * (-2.0 * s) / (a + s);
    const double c = std::cos(w) * (a + s);
    const double sn = std::sin(w) * (a - s);
    const double r = std::atan2(2.0 * s * sn * c, s * (c * c - sn * sn));
    // atan2 gives a phase in [-pi, pi], but a section with 0 < a < 1 passes -pi above a quarter of
    // the sample rate. Taking off a full turn there keeps the plain delay positive; the inverted
    // case is turned the other way.
    return s * -r < 0.0 ? (2.0 * s * pi - r) / w : -r / w;
}

double halfbandUnitGroupDelay(double a, double frequency, bool inverted) noexcept
{
    const double s = inverted ? -1.0 : 1.0;
    // The angle is 4 pi f because the section works in z^-2. For a = 0.5, not inverted, the delay
    // is 0.667 samples at 0 and peaks at 6 at f = 0.25.
    return 2.0 * (1.0 - a * a) / (2.0 * s * a * std::cos(4.0 * pi * frequency) + a * a + 1.0);
}

double halfbandPhaseDelay(const double* coefficients, int count, double frequency, bool inverted) noexcept
{
    // d1 starts at 1 for the extra one-sample delay of the second chain.
    double d0 = 0.0, d1 = 1.0;
    for (int i = 0; i < count; ++i)
    {
        const double d = halfbandUnitPhaseDelay(coefficients[i], frequency, inverted);
        if (i % 2 == 0)
            d0 += d;
        else
            d1 += d;
    }
    if (frequency > 0.0 && !inverted)
    {
        const double w = 2.0 * pi * frequency;
        const double delta = (d1 - d0) * w;
        // Phase of the sum of two unit vectors delta apart: delays of 3 and 3.5 give 3.25 while
        // delta stays below pi. Beyond that the sum flips sign, which atan2 accounts for and a
        // plain mean would not.
        return d0 + std::atan2(std::sin(delta), 1.0 + std::cos(delta)) / w;
    }
    return d0;
}

double halfbandGroupDelay(const double* coefficients, int count, double frequency, bool inverted) noexcept
{
    double d = 0.0;
    for (int i = 0; i < count; i += 2)
        d += halfbandUnitGroupDelay(coefficients[i], frequency, inverted);
    return d;
}

int halfbandDesignForDelay(double* coefficients, double* attenuation, double* transition, int count,
                           double wantedDelay, double frequency, double tolerance, double lowestAttenuation,
                           double highestAttenuation, double transitionA, double transitionB,
                           HalfbandDelayMeasure measure, bool inverted) noexcept
{
    if (count < 1 || count > largestDelayDesign)
        return halfbandCountOutsideRange;
    if (coefficients == nullptr || measure == nullptr)
        return halfbandDelayOutsideBounds;
    // The bounds are measured in a stack array, so a wanted delay outside them leaves the caller's
    // coefficients untouched.
    double scratch[largestDelayDesign];
    halfbandDesignForCount(scratch, count, transitionB);
    const double delayB = measure(scratch, count, frequency, inverted);
    halfbandDesignForCount(scratch, count, transitionA);
    const double delayA = measure(scratch, count, frequency, inverted);
    const bool inside =
        (delayA < wantedDelay && wantedDelay < delayB) || (delayB < wantedDelay && wantedDelay < delayA);
    if (!inside)
        return halfbandDelayOutsideBounds;
    double a = transitionA, b = transitionB;
    // Delay at the end a, which need not be the smaller one; the delay may rise or fall from a to
    // b.
    double lowDelay = delayA;
    double middle = 0.5 * (a + b);
    int steps = 0;
    for (;; ++steps)
    {
        // A tolerance finer than double precision can reach would otherwise loop forever, as the
        // interval stops shrinking. The last design tried stays in coefficients.
        if (steps >= 1000)
            return halfbandDelayNoConvergence;
        middle = 0.5 * (a + b);
        halfbandDesignForCount(coefficients, count, middle);
        const double d = measure(coefficients, count, frequency, inverted);
        if (std::abs(d - wantedDelay) <= tolerance)
            break;
        // Same side of the wanted delay as a, so a moves up to the middle; otherwise b does. The
        // wanted delay thus stays between the two ends.
        if ((d - wantedDelay) * (lowDelay - wantedDelay) > 0.0)
        {
            a = middle;
            lowDelay = d;
        }
        else
            b = middle;
    }
    const double reached = halfbandAttenuationForCount(count, middle);
    // The attenuation follows from count and width, so it is known only after the search. On
    // failure coefficients are already overwritten, but the two optional outputs are not.
    if (reached < lowestAttenuation || reached > highestAttenuation)
        return halfbandAttenuationOutsideRange;
    if (attenuation != nullptr)
        *attenuation = reached;
    if (transition != nullptr)
        *transition = middle;
    return halfbandDelayFound;
}

int halfbandDesignForPhaseDelay(double* coefficients, double* attenuation, double* transition, int count,
                                double wantedDelay, double frequency, double tolerance,
                                double lowestAttenuation, double highestAttenuation, double transitionA,
                                double transitionB) noexcept
{
    // The inverted flag is fixed at false here; a search with inverted sections has to call
    // halfbandDesignForDelay directly.
    return halfbandDesignForDelay(coefficients, attenuation, transition, count, wantedDelay, frequency,
                                  tolerance, lowestAttenuation, highestAttenuation, transitionA, transitionB,
                                  halfbandPhaseDelay, false);
}

int halfbandDesignForGroupDelay(double* coefficients, double* attenuation, double* transition, int count,
                                double wantedDelay, double frequency, double tolerance,
                                double lowestAttenuation, double highestAttenuation, double transitionA,
                                double transitionB) noexcept
{
    return halfbandDesignForDelay(coefficients, attenuation, transition, count, wantedDelay, frequency,
                                  tolerance, lowestAttenuation, highestAttenuation, transitionA, transitionB,
                                  halfbandGroupDelay, false);
}
