/*
 * Evaluates scalar functions by splitting the argument into ranges and using, in each range, a
 * polynomial, closed form, series or recurrence suited to it. Where a function is odd or even, the
 * work is done on |x| and the sign is put back afterwards. The float inverse hyperbolic and error
 * functions call their double forms and round once, while logGamma has its own float path. The
 * incomplete gamma and beta functions build their scale factor from logGammaDouble. besselJ climbs
 * from besselJ0 and besselJ1 or runs a downward recurrence, depending on how order and argument
 * compare.
 */
#include "QXVSpecialFunctions.h"

#include "dsp/kit/math/QXVSpecialFunctionTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double ln2 = 0.6931471805599453;
// Added to continued-fraction denominators so that an exact zero does not become a division by
// zero. It lies far below double rounding for ordinary values and leaves those unchanged.
constexpr double tiny = 1.1754943508222875e-46;
constexpr float largestFloat = 3.4028235e38f;

// Coefficients run from the highest power down to the constant: {2, 3, 4} at u = 10 gives (2 * 10
// + 3) * 10 + 4 = 234. The degree follows from the array type of the row.
template <size_t N> double horner(const double (&row)[N], double u) noexcept
{
    double v = row[0];
    for (size_t i = 1; i < N; ++i)
        v = v * u + row[i];
    return v;
}

// Horner over the first `count` entries of a row.
double horner(const double* row, int count, double u) noexcept
{
    double v = row[0];
    for (int i = 1; i < count; ++i)
        v = v * u + row[i];
    return v;
}

constexpr double complementCoefficients[23] = {
    0.0012710976495261409, 0.00011931402283834095, -0.003963850973605135, -0.0008707796353172959,
    0.007736725283135267,  0.003833351262648873,   -0.012722381378212275, -0.013382364453346007,
    0.016131532973325226,  0.039097684558848406,   0.002493672000535033,  -0.0838864557023002,
    -0.11946395996432542,  0.016620792496936737,   0.35752427444953105,   0.8052764087529106,
    1.1890298290927332,    1.3704021768233816,     1.313146538310231,     1.0792551515585667,
    0.7743681991195386,    0.49016508058531844,    0.2753747415973768};

// The even-order start of the backward recurrence for J_n, n <= 29.
constexpr int besselStart[30] = {12, 12, 12, 14, 16, 18, 20, 20, 22, 24, 26, 28, 28, 30, 30,
                                 32, 34, 36, 36, 38, 38, 40, 40, 42, 42, 44, 46, 48, 48, 50};

// J0 (first) or J1 (second) of w >= 0.
struct BesselPair
{
    double j0, j1;
};

// Only the member selected by wantZero may be read. Some ranges fill both, but the power series
// leaves the other at 0 and the far range computes it from the wrong row.
BesselPair besselBoth(double w, bool wantZero) noexcept
{
    // Power series in w squared. J1 is odd, so one factor w stays outside its polynomial.
    if (w < 1.0)
    {
        const double s = w * w;
        if (wantZero)
            return {1.0 + s * (-0.24999999999999997 +
                               s * (0.01562499999999924 +
                                    s * (-0.0004340277777716935 +
                                         s * (6.7816840038636e-6 +
                                              s * (-6.78167892231e-8 +
                                                   s * (4.70889868e-10 + s * -2.3655394e-12)))))),
                    0.0};
        return {0.0, w * (0.5 + s * (-0.0625 +
                                     s * (0.0026041666666666245 +
                                          s * (-5.425347222188379e-5 +
                                               s * (6.7816840144764e-7 +
                                                    s * (-5.65140051697e-9 +
                                                         s * (3.363594618e-11 + s * -1.4810349e-13)))))))};
    }
    if (w < 8.5)
    {
        // Rows are equal steps of w * w / 16, and u is the distance from the middle of the step.
        // For w = 6, t = 2.25 picks row 2 with u = -0.25. Below 8.5, t stays under 4.52, so five
        // rows are enough.
        const double t = w * w / 16.0;
        const int k = std::min(static_cast<int>(t), 4);
        const double u = t - k - 0.5;
        return {horner(kitspecial::besselJ0Root[k], u), w * horner(kitspecial::besselJ1Root[k], u)};
    }
    if (w < 12.5)
    {
        // One row per unit of w from 8 to 12, centred the same way: w = 8.5 gives row 0 and u = 0.
        const int k = std::min(static_cast<int>(w), 12);
        const double u = w - k - 0.5;
        return {horner(kitspecial::besselJ0Middle[k - 8], u), horner(kitspecial::besselJ1Middle[k - 8], u)};
    }
    // Amplitude and phase form for large w. With w >= 12.5, z is at most 3.69, so k is 0 to 3. For
    // w = 16, y = 1.5 and z = 2.25 pick row 2 at 0.25.
    const double y = 24.0 / w;
    const double z = y * y;
    const int k = std::min(static_cast<int>(z), 3);
    const double* row = wantZero ? kitspecial::besselJ0Far[k] : kitspecial::besselJ1Far[k];
    const double amplitude = std::sqrt(y) * horner(row, 7, z - k);
    // A row holds seven amplitude coefficients followed by six for the phase. Both orders share
    // the shift of pi / 4, because cos(w - 3 pi / 4) equals sin(w - pi / 4); hence the sine for
    // J1.
    const double phase = w - 0.7853981633974483 + y * horner(row + 7, 6, z - k);
    return {amplitude * std::cos(phase), amplitude * std::sin(phase)};
}

// J_n(w) for w >= 0, n >= 2, in double.
double besselOrder(double w, int n) noexcept
{
    // Climbing in order by J_(k+1) = 2k / w * J_k - J_(k-1) is stable only while k stays below w.
    // Otherwise rounding errors grow faster than the wanted value, so the code below walks
    // downwards.
    if (w > n)
    {
        double previous = besselJ0(w), present = besselJ1(w);
        for (int k = 1; k < n; ++k)
        {
            const double next = 2.0 * k / w * present - previous;
            previous = present;
            present = next;
        }
        return present;
    }
    // For n >= 2 the value here is far below the float range. The test also keeps w = 0 away from
    // the division 2 / w.
    if (w < 1.1754943508222875e-38)
        return 0.0;
    // The start must be even and lie above n, since the loop handles two orders per pass. For n =
    // 30 it is 2 * (15 + 5) + 12 = 52.
    const int m =
        n <= 29 ? besselStart[n] : 2 * (n / 2 + static_cast<int>(std::sqrt(static_cast<double>(n)))) + 12;
    // The recurrence starts from an arbitrary 1 and 0, so every term carries the same unknown
    // factor until the final division removes it.
    double above = 0.0, present = 1.0, sum = 0.0, saved = 0.0;
    bool haveSaved = false;
    const double twoOverW = 2.0 / w;
    // present = J_k, above = J_(k+1), k even, walking down two orders at a time.
    for (int k = m; k >= 0; k -= 2)
    {
        sum += present;
        if (k == n)
        {
            saved = present;
            haveSaved = true;
        }
        if (k == 0)
            break;
        const double odd = k * twoOverW * present - above;      // J_(k-1)
        const double even = (k - 1) * twoOverW * odd - present; // J_(k-2)
        // Odd orders appear only as this intermediate term, so an odd n has to be caught here and
        // not by the test at the top of the loop.
        if (k - 1 == n)
        {
            saved = odd;
            haveSaved = true;
        }
        above = odd;
        present = even;
        if (std::abs(present) > 1.0e50 || std::abs(above) > 1.0e50)
        {
            // All running values, including a saved one, shrink by the same factor. Leaving one
            // out would break the ratio taken at the end.
            constexpr double shrink = 9.999999999999999e-51;
            above *= shrink;
            present *= shrink;
            sum *= shrink;
            if (haveSaved)
                saved *= shrink;
        }
    }
    // Normalises with J_0 + 2 * (J_2 + J_4 + ...) = 1. The sum holds J_0 once and present is J_0
    // after the loop, so doubling the sum and subtracting present gives the common factor.
    return saved / (2.0 * sum - present);
}
} // namespace

//==============================================================================
double inverseSinhDouble(double x) noexcept
{
    // All branches compute ln(w + sqrt(w * w + 1)). Tiny w is its own result, huge w avoids
    // squaring, and log1p keeps the digits that adding a small w to 1 would lose.
    const double w = std::abs(x);
    double r;
    if (w < 3.725290298461914e-9)
        r = w;
    else if (w > 268435456.0)
        r = std::log(w) + ln2;
    else if (w > 2.0)
        r = std::log(2.0 * w + 1.0 / (std::sqrt(w * w + 1.0) + w));
    else
        r = std::log1p(w + w * w / (1.0 + std::sqrt(1.0 + w * w)));
    return std::copysign(r, x);
}

double inverseCoshDouble(double x) noexcept
{
    // The negated comparison also sends NaN here.
    if (!(x >= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    if (x > 268435456.0)
        return std::log(x) + ln2;
    if (x > 2.0)
        return std::log(2.0 * x - 1.0 / (x + std::sqrt(x * x - 1.0)));
    // Near 1 the result depends on x - 1, so the formula works on t directly; 2t + t * t is x * x
    // - 1 without the cancellation. x = 1 gives exactly 0.
    const double t = x - 1.0;
    return std::log1p(t + std::sqrt(2.0 * t + t * t));
}

double inverseTanhDouble(double x) noexcept
{
    const double w = std::abs(x);
    if (w > 1.0 || std::isnan(w))
        return std::numeric_limits<double>::quiet_NaN();
    // Both forms equal half of ln((1 + w) / (1 - w)); the first keeps the leading term 2w apart
    // for accuracy at small w. At w = 1 the quotient is infinite, so the result is plus or minus
    // infinity.
    const double r =
        w < 0.5 ? 0.5 * std::log1p(2.0 * w + 2.0 * w * w / (1.0 - w)) : 0.5 * std::log1p(2.0 * w / (1.0 - w));
    return std::copysign(r, x);
}

float inverseSinh(float x) noexcept
{
    return static_cast<float>(inverseSinhDouble(x));
}

float inverseCosh(float x) noexcept
{
    return static_cast<float>(inverseCoshDouble(x));
}

float inverseTanh(float x) noexcept
{
    return static_cast<float>(inverseTanhDouble(x));
}

//==============================================================================
double errorFunctionDouble(double x) noexcept
{
    if (std::isnan(x))
        return x;
    const double w = std::abs(x);
    double r = 1.0;
    if (w < 2.2)
    {
        // The polynomial runs in w squared with one row per unit: w = 1.5 gives t = 2.25, row 2,
        // at 0.25.
        const double t = w * w;
        const int k = std::min(static_cast<int>(t), 4);
        r = w * horner(kitspecial::errorFunctionSmall[k], t - k);
    }
    else if (w < 6.9)
    {
        const int k = std::min(static_cast<int>(w), 6);
        // The row gives the 16th root of 1 - erf(w). Three squarings here and the product below
        // raise it to the 16th power. From 6.9 on the difference from 1 is below double precision,
        // so r stays 1.
        double y = horner(kitspecial::errorFunctionRoot[k - 2], w - k);
        y *= y;
        y *= y;
        y *= y;
        r = 1.0 - y * y;
    }
    return std::copysign(r, x);
}

double errorFunctionComplementDouble(double x) noexcept
{
    constexpr double c = 3.97886080735226;
    // Maps |x| from 0 to infinity onto t from 1 down to 0, so one polynomial covers the whole
    // range. Computing the small tail directly, and not as 1 - erf, keeps its relative accuracy
    // for large x.
    const double t = c / (std::abs(x) + c);
    const double y = horner(complementCoefficients, t - 0.5);
    const double r = y * t * std::exp(-x * x);
    return x < 0.0 ? 2.0 - r : r;
}

float errorFunction(float x) noexcept
{
    return static_cast<float>(errorFunctionDouble(x));
}

float errorFunctionComplement(float x) noexcept
{
    return static_cast<float>(errorFunctionComplementDouble(x));
}

//==============================================================================
double logGammaDouble(double x) noexcept
{
    const double w = std::abs(x);
    if (std::isnan(w))
        return w;
    // Uses 1 / Gamma(w) = w / Gamma(1 + w), which stays smooth down to 0. At w = 0 the logarithm
    // of 0 makes the result plus infinity.
    if (w < 0.5)
        return -std::log(w * horner(kitspecial::logGammaReciprocal[w < 0.25 ? 0 : 1], w));
    if (w < 3.5)
    {
        // Stretches 0.5 to 3.5 onto about -4 to 2.4, giving small w more of the rows. Truncation
        // goes towards zero, so row 4 serves v from -1 to 1. For w = 1, v = -2 picks row 2 at
        // -0.5.
        const double v = w - 4.5 / (w + 0.5);
        const int k = std::max(-4, std::min(static_cast<int>(std::trunc(v)), 2));
        return horner(kitspecial::logGammaMiddle[k + 4], v - k - 0.5);
    }
    if (w < 8.0)
    {
        const int k = static_cast<int>(w);
        return horner(kitspecial::logGammaUpper[k - 3], w - k - 0.5);
    }
    // Stirling's series in 1 / (w * w); the constant is half of ln(2 pi).
    const double z = 1.0 / (w * w);
    return (w - 0.5) * std::log(w) - w + 0.9189385332046728 +
           (1.0 / w) * (0.08333333333333309 +
                        z * (-0.0027777777773546303 +
                             z * (0.0007936505750541542 +
                                  z * (-0.0005951894757572819 +
                                       z * (0.0008364453370338596 + z * -0.0016331235920050082)))));
}

float logGamma(float x) noexcept
{
    const float w = std::fabs(x);
    if (std::isnan(w))
        return w;
    if (w >= 6.0f)
    {
        const float x2 = x * x;
        // The last term is 1 / (12 w) - 1 / (360 w^3) over a common denominator.
        return (w - 0.5f) * std::log(w) - w + 0.9189385f + (x2 * 0.083333336f - 0.0027777778f) / (x2 * w);
    }
    const int c = static_cast<int>(w);
    const float r = w - static_cast<float>(c);
    // The table stores nine coefficients for each of six unit intervals, with a stride of 6. For w
    // = 2.25, entries 2, 8, 14 up to 50 are evaluated at r = 0.25.
    float p = kitspecial::logGammaFloat[c];
    for (int j = 1; j < 9; ++j)
        p = p * r + kitspecial::logGammaFloat[6 * j + c];
    // In the first interval the polynomial gives ln Gamma(1 + r), and subtracting ln r steps back
    // to ln Gamma(r).
    return c == 0 ? p - std::log(r) : p;
}

//==============================================================================
float normalQuantile(float p) noexcept
{
    // NaN fails the comparison and ends here too.
    if (!(p > 0.0f))
        return -largestFloat;
    if (p >= 1.0f)
        return largestFloat;
    const double q0 = p;
    if (q0 >= 0.02425 && q0 <= 0.97575)
    {
        const double q = q0 - 0.5, r = q * q;
        const double num = (((((-39.69683028665376 * r + 220.9460984245205) * r - 275.9285104469687) * r +
                              138.357751867269) *
                                 r -
                             30.66479806614716) *
                                r +
                            2.506628277459239) *
                           q;
        const double den = ((((-54.47609879822406 * r + 161.5858368580409) * r - 155.6989798598866) * r +
                             66.80131188771972) *
                                r -
                            13.28068155288572) *
                               r +
                           1.0;
        return static_cast<float>(num / den);
    }
    // Both tails share one formula on the smaller tail probability; symmetry negates the upper
    // one. 1 - q0 is formed in double, so a float p close to 1 keeps its tail.
    const bool lower = q0 < 0.5;
    const double q = std::sqrt(-2.0 * std::log(lower ? q0 : 1.0 - q0));
    const double num = ((((-0.007784894002430293 * q - 0.3223964580411365) * q - 2.400758277161838) * q -
                         2.549732539343734) *
                            q +
                        4.374664141464968) *
                           q +
                       2.938163982698783;
    const double den =
        (((0.007784695709041462 * q + 0.3224671290700398) * q + 2.445134137142996) * q + 3.754408661907416) *
            q +
        1.0;
    return static_cast<float>(lower ? num / den : -num / den);
}

//==============================================================================
float gammaIncompleteLower(float aIn, float xIn) noexcept
{
    const double a = aIn, x = xIn;
    if (!(a > 0.0))
        return -1.0f;
    if (!(x > 0.0))
        return 0.0f;
    const double g = logGammaDouble(a);
    const double front = a * std::log(x) - x - g;
    // Below a + 1 each factor x / ap is under 1, so the series shrinks from its first step. For a
    // = x = 1 it sums 1 + 1/2 + 1/6 + ... = e - 1, and the front factor 1 / e gives 0.632.
    if (x < a + 1.0)
    {
        double term = 1.0 / a, sum = term, ap = a;
        for (int n = 0; n < 20000; ++n)
        {
            ap += 1.0;
            term *= x / ap;
            sum += term;
            if (term < sum * 2.5e-10)
                return static_cast<float>(sum * std::exp(front));
        }
        return -1.0f;
    }
    // Evaluates the upper function as a continued fraction, updating h by one ratio per step, and
    // returns its complement. c starts at the reciprocal of tiny. For a = 1 the first numerator is
    // 0, so the fraction ends at 1 / x and the result is 1 - exp(-x).
    double b = x + 1.0 - a, c = 8.507059173023462e45, d = 1.0 / b, h = d;
    for (int i = 1; i <= 2000; ++i)
    {
        const double an = (a - i) * i;
        b += 2.0;
        d = 1.0 / (an * d + b + tiny);
        c = b + an / c + tiny;
        const double delta = d * c;
        h *= delta;
        if (std::abs(delta - 1.0) < 1.0e-8)
            return static_cast<float>(1.0 - h * std::exp(front));
    }
    return -1.0f;
}

float betaIncomplete(float xIn, float aIn, float bIn) noexcept
{
    const double x = xIn, a = aIn, b = bIn;
    if (!(a > 0.0) || !(b > 0.0))
        return -1.0f;
    if (!(x > 0.0))
        return 0.0f;
    if (x >= 1.0)
        return 1.0f;
    // Uses I_x(a, b) = 1 - I_(1-x)(b, a) to keep the fraction where it converges quickly. With a =
    // 2, b = 3, x = 0.5 the test is 3.5 >= 3, so the result is 1 - I_0.5(3, 2) = 1 - 0.3125 =
    // 0.6875.
    const bool symmetric = (a + b + 2.0) * x >= a + 1.0;
    const double p = symmetric ? b : a, q = symmetric ? a : b, y = symmetric ? 1.0 - x : x;
    const double base = symmetric ? 1.0 : 0.0, sign = symmetric ? -1.0 : 1.0;
    const double front = std::exp(p * std::log(y) + q * std::log(1.0 - y) + logGammaDouble(a + b) -
                                  logGammaDouble(p) - logGammaDouble(q));
    double d = 1.0 / (1.0 - (a + b) * y / (p + 1.0) + tiny), c = 1.0, h = d;
    for (int m = 1; m <= 500; ++m)
    {
        // Each pass folds in two coefficients of the fraction, and convergence is judged on the
        // second one.
        const double m2 = 2.0 * m;
        const double even = m * (q - m) * y / ((p - 1.0 + m2) * (p + m2));
        d = 1.0 / (even * d + 1.0 + tiny);
        c = even / c + 1.0 + tiny;
        h *= d * c;
        const double odd = (a + b + m) * (p + m) * y / ((p + 1.0 + m2) * (p + m2));
        d = 1.0 / (1.0 - odd * d + tiny);
        c = 1.0 - odd / c + tiny;
        const double delta = d * c;
        h *= delta;
        if (std::abs(delta - 1.0) < 1.0e-8)
            return static_cast<float>(base + sign * front * h / p);
    }
    return -1.0f;
}

//==============================================================================
double besselJ0(double x) noexcept
{
    return besselBoth(std::abs(x), true).j0;
}

double besselJ1(double x) noexcept
{
    const double j = besselBoth(std::abs(x), false).j1;
    return x < 0.0 ? -j : j;
}

float besselJ(float xIn, int n) noexcept
{
    const double x = xIn;
    if (n == 0)
        return static_cast<float>(besselJ0(x));
    // J_-n = (-1)^n J_n and J_n(-x) = (-1)^n J_n(x).
    const long long order = n < 0 ? -static_cast<long long>(n) : n;
    const bool odd = (order & 1) != 0;
    double sign = (n < 0 && odd) ? -1.0 : 1.0;
    // besselJ1 already handles the sign of x, so this return has to come before the flip below.
    // For higher odd orders the two signs combine: x = -2, n = -3 gives +J_3(2).
    if (order == 1)
        return static_cast<float>(sign * besselJ1(x));
    if (x < 0.0 && odd)
        sign = -sign;
    // Keeps the order, and the start order derived from it, within int.
    if (order > 100000000)
        return 0.0f;
    return static_cast<float>(sign * besselOrder(std::abs(x), static_cast<int>(order)));
}
