// The kit's special functions against the C++17 library (erf, erfc, lgamma,
// cyl_bessel_j, the inverse hyperbolic functions), closed forms (the
// incomplete gamma of a = 1 and of integer a, the incomplete beta of integer
// parameters) and a bisection of the normal distribution in double.

#include "dsp/kit/math/QXVSpecialFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The distance in units in the last place between two finite values.
std::int64_t ulps(double a, double b)
{
    // Read as integers, the bit patterns of neighbouring values of one sign differ by 1, so a
    // difference counts the representable steps between them. memcpy reads the bits without
    // breaking the aliasing rules.
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    // The patterns of negative values grow with magnitude. Subtracting them from the minimum turns
    // that order round and maps -0 to 0, so the count also works across zero.
    if (ia < 0)
        ia = std::numeric_limits<std::int64_t>::min() - ia;
    if (ib < 0)
        ib = std::numeric_limits<std::int64_t>::min() - ib;
    return ia > ib ? ia - ib : ib - ia;
}

std::int64_t ulps(float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    if (ia < 0)
        ia = std::numeric_limits<std::int32_t>::min() - ia;
    if (ib < 0)
        ib = std::numeric_limits<std::int32_t>::min() - ib;
    // Both operands are widened before subtracting, since the distance between values of opposite
    // sign can exceed 32 bits.
    return ia > ib ? static_cast<std::int64_t>(ia) - ib : static_cast<std::int64_t>(ib) - ia;
}

// Values from `low` to `high` in `count` steps, linear or geometric.
std::vector<double> span(double low, double high, int count, bool geometric = false)
{
    // Both ends are included, so count steps give count + 1 values. span(1, 100, 2) gives 1, 50.5,
    // 100 and the geometric form 1, 10, 100. The geometric form needs ends that are not 0 and have
    // the same sign.
    std::vector<double> v;
    for (int i = 0; i <= count; ++i)
    {
        const double u = static_cast<double>(i) / count;
        v.push_back(geometric ? low * std::pow(high / low, u) : low + (high - low) * u);
    }
    return v;
}

double relativeError(double got, double want)
{
    // The floor on the divisor avoids 0 / 0 when the wanted value is 0, while a result that is not
    // close to 0 still gives a huge error.
    return std::abs(got - want) / std::max(std::abs(want), std::numeric_limits<double>::min());
}

double factorial(int n)
{
    // 0 and 1 both give the empty product 1. The largest argument used below is 11, whose
    // factorial is exact in double.
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}
} // namespace

TEST(SpecialFunctions, ErrorFunctionsMatchTheLibrary)
{
    for (const double x : span(-7.0, 7.0, 28000))
    {
        // The error is relative because erfc(7) is only about 4e-23; an absolute bound would
        // accept 0 there.
        ASSERT_LE(relativeError(errorFunctionDouble(x), std::erf(x)), 1.0e-13) << x;
        ASSERT_LE(relativeError(errorFunctionComplementDouble(x), std::erfc(x)), 1.0e-13) << x;
        ASSERT_EQ(errorFunctionDouble(-x), -errorFunctionDouble(x)) << x;
        ASSERT_NEAR(errorFunctionComplementDouble(-x), 2.0 - errorFunctionComplementDouble(x), 4.0e-16) << x;
    }
    // Geometric spacing reaches arguments near 1e-300, where erf(x) is about 2x / sqrt(pi) and
    // must keep its relative accuracy.
    for (const double x : span(1.0e-300, 1.0e-3, 300, true))
        ASSERT_LE(relativeError(errorFunctionDouble(x), std::erf(x)), 1.0e-13) << x;
    EXPECT_EQ(errorFunctionDouble(0.0), 0.0);
    // 1 - erf(7) is far below the spacing of doubles near 1, so the correctly rounded result is
    // exactly 1.
    EXPECT_EQ(errorFunctionDouble(7.0), 1.0);
    EXPECT_EQ(errorFunctionDouble(-30.0), -1.0);
    EXPECT_LE(relativeError(errorFunctionDouble(2.2), std::erf(2.2)), 1.0e-13);
    EXPECT_TRUE(std::isnan(errorFunctionDouble(std::nan(""))));
    for (const float x : {-3.0f, -0.5f, 0.0f, 0.1f, 1.7f, 4.0f})
    {
        // Both arguments are floats, so this picks the float overload of ulps and counts float
        // steps.
        EXPECT_LE(ulps(errorFunction(x), std::erf(x)), 1) << x;
        EXPECT_LE(ulps(errorFunctionComplement(x), std::erfc(x)), 1) << x;
    }
}

TEST(SpecialFunctions, LogGammaMatchesTheLibrary)
{
    for (const double x : span(1.0e-6, 170.0, 20000, true))
    {
        const double want = std::lgamma(x);
        // The logarithm of gamma is 0 at 1 and 2, where a relative error means nothing. The bound
        // is therefore absolute up to magnitude 1 and relative above it.
        ASSERT_LE(std::abs(logGammaDouble(x) - want), 1.0e-13 * std::max(1.0, std::abs(want))) << x;
        // The sign of the argument is ignored, unlike in std::lgamma: -0.5 gives the value for
        // 0.5, about 0.572, not 1.266.
        ASSERT_EQ(logGammaDouble(-x), logGammaDouble(x)) << x;
    }
    // A fine grid around the zeros at 1 and 2, where cancellation would show first.
    for (const double x : span(0.9, 2.1, 12000))
        ASSERT_LE(std::abs(logGammaDouble(x) - std::lgamma(x)), 1.0e-13) << x;
    EXPECT_NEAR(logGammaDouble(3.5), 1.2009736023470743, 1.0e-15);
    for (const double x : span(1.0e-6, 170.0, 5000, true))
    {
        const double want = std::lgamma(x);
        // The library gets the same rounded float, so rounding the argument does not count as an
        // error.
        ASSERT_LE(std::abs(logGamma(static_cast<float>(x)) - std::lgamma(static_cast<float>(x))),
                  1.0e-6 * std::max(1.0, std::abs(want)))
            << x;
    }
}

TEST(SpecialFunctions, BesselFunctionsMatchTheLibrary)
{
    for (const double x : span(0.0, 100.0, 50000))
    {
        // Bessel functions cross 0 again and again, so the tolerance is absolute.
        ASSERT_NEAR(besselJ0(x), std::cyl_bessel_j(0.0, x), 1.0e-11) << x;
        ASSERT_NEAR(besselJ1(x), std::cyl_bessel_j(1.0, x), 1.0e-11) << x;
        ASSERT_EQ(besselJ0(-x), besselJ0(x));
        ASSERT_EQ(besselJ1(-x), -besselJ1(x));
    }
    // With orders up to 40 and arguments up to 100, both n > x and n < x are covered.
    for (int n = 0; n <= 40; ++n)
        for (const double x : span(0.0, 100.0, 2000))
        {
            const auto xf = static_cast<float>(x);
            ASSERT_NEAR(besselJ(xf, n), std::cyl_bessel_j(static_cast<double>(n), static_cast<double>(xf)),
                        1.0e-6)
                << "n " << n << " x " << x;
        }
    for (const float x : {0.5f, 3.0f, 17.0f})
    {
        // J_-n = (-1)^n J_n, so odd orders change sign and even ones do not.
        EXPECT_EQ(besselJ(x, -1), static_cast<float>(-besselJ1(x)));
        EXPECT_NEAR(besselJ(x, -4), besselJ(x, 4), 1.0e-7);
        EXPECT_NEAR(besselJ(x, -5), -besselJ(x, 5), 1.0e-7);
        // J_n(-x) = (-1)^n J_n(x), also where |x| > n.
        EXPECT_NEAR(besselJ(-x, 3), -besselJ(x, 3), 1.0e-7);
        EXPECT_NEAR(besselJ(-x, 2), besselJ(x, 2), 1.0e-7);
    }
    EXPECT_EQ(besselJ(0.0f, 3), 0.0f);
    EXPECT_EQ(besselJ(0.0f, 0), 1.0f);
}

TEST(SpecialFunctions, IncompleteGammaMatchesClosedForms)
{
    for (const double x : {0.01, 0.1, 0.5, 1.0, 1.9, 2.0, 5.0, 10.0, 30.0})
        EXPECT_NEAR(gammaIncompleteLower(1.0f, static_cast<float>(x)), 1.0 - std::exp(-static_cast<float>(x)),
                    1.0e-6)
            << x;
    for (int a = 2; a <= 10; ++a)
        for (const double x : {0.5, 3.0, 8.0, 15.0, 40.0})
        {
            // For integer a the function is 1 - e^-x times the sum of x^k / k! for k < a. With a =
            // 2 and x = 3 that is 1 - 4e^-3, about 0.801.
            double poisson = 0.0;
            for (int k = 0; k < a; ++k)
                poisson += std::pow(x, k) / factorial(k);
            EXPECT_NEAR(gammaIncompleteLower(static_cast<float>(a), static_cast<float>(x)),
                        1.0 - std::exp(-x) * poisson, 1.0e-6)
                << a << ", " << x;
        }
    // An x of 0 or less gives 0. An a of 0 or less gives -1, which cannot be mistaken for a
    // result, since those lie in [0, 1].
    EXPECT_EQ(gammaIncompleteLower(2.5f, 0.0f), 0.0f);
    EXPECT_EQ(gammaIncompleteLower(2.5f, -1.0f), 0.0f);
    EXPECT_EQ(gammaIncompleteLower(0.0f, 1.0f), -1.0f);
    EXPECT_EQ(gammaIncompleteLower(-2.0f, 1.0f), -1.0f);
}

TEST(SpecialFunctions, IncompleteBetaMatchesTheBinomialSum)
{
    EXPECT_NEAR(betaIncomplete(0.5f, 2.0f, 2.0f), 0.5f, 1.0e-6f);
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
            for (const double x : {0.05, 0.3, 0.5, 0.7, 0.95})
            {
                // For integer parameters the function is the chance of at least a successes in n =
                // a + b - 1 trials. With a = b = 2 and x = 0.5 that is (3 + 1) / 8 = 0.5.
                const int n = a + b - 1;
                double sum = 0.0;
                for (int j = a; j <= n; ++j)
                    sum += factorial(n) / (factorial(j) * factorial(n - j)) * std::pow(x, j) *
                           std::pow(1.0 - x, n - j);
                EXPECT_NEAR(
                    betaIncomplete(static_cast<float>(x), static_cast<float>(a), static_cast<float>(b)), sum,
                    1.0e-6)
                    << a << ", " << b << ", " << x;
            }
    EXPECT_EQ(betaIncomplete(0.0f, 2.0f, 3.0f), 0.0f);
    EXPECT_EQ(betaIncomplete(1.0f, 2.0f, 3.0f), 1.0f);
    // As with the incomplete gamma, -1 marks a parameter that is not positive.
    EXPECT_EQ(betaIncomplete(0.5f, 0.0f, 3.0f), -1.0f);
    EXPECT_EQ(betaIncomplete(0.5f, 2.0f, -1.0f), -1.0f);
}

TEST(SpecialFunctions, NormalQuantileInvertsTheDistribution)
{
    EXPECT_EQ(normalQuantile(0.5f), 0.0f);
    // At and beyond the ends of (0, 1) the result is the largest finite float with the matching
    // sign, not an infinity.
    EXPECT_EQ(normalQuantile(0.0f), -3.4028235e38f);
    EXPECT_EQ(normalQuantile(-1.0f), -3.4028235e38f);
    EXPECT_EQ(normalQuantile(1.0f), 3.4028235e38f);
    // The tails are sampled geometrically and then mirrored as 1 - p, because the quantile changes
    // fastest there.
    std::vector<double> ps = span(1.0e-6, 0.02, 200, true);
    for (const double p : span(0.02, 0.98, 400))
        ps.push_back(p);
    for (const double p : span(1.0e-6, 0.02, 200, true))
        ps.push_back(1.0 - p);
    for (const double p : ps)
    {
        // The reference is computed for the rounded probability. Near 1 the rounding alone would
        // shift the quantile by more than the tolerance.
        const auto pf = static_cast<float>(p);
        double lo = -10.0, hi = 10.0;
        // Each pass keeps the quantile between lo and hi by moving the end on its side of pf. 200
        // halvings are more than double precision can resolve, so the interval ends as narrow as
        // it can get.
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (0.5 * std::erfc(-mid / std::sqrt(2.0)) < pf ? lo : hi) = mid;
        }
        const double want = 0.5 * (lo + hi);
        // The gap to the next float away from zero sets the tolerance at two float steps. Near p =
        // 0.5 the quantile and its spacing approach 0, so 1e-12 takes over as the floor.
        const double spacing =
            std::nextafter(static_cast<float>(std::abs(want)), 1.0e30f) - std::abs(static_cast<float>(want));
        ASSERT_NEAR(normalQuantile(pf), want, std::max(2.0 * spacing, 1.0e-12)) << p;
    }
}

TEST(SpecialFunctions, InverseHyperbolicFunctionsMatchTheLibrary)
{
    for (const double m : span(1.0e-12, 1.0e12, 4000, true))
        for (const double x : {m, -m})
        {
            ASSERT_LE(ulps(inverseSinhDouble(x), std::asinh(x)), 2) << x;
            ASSERT_LE(ulps(inverseSinh(static_cast<float>(x)), std::asinh(static_cast<float>(x))), 2) << x;
            // acosh is real only from 1 upwards and atanh is finite only inside (-1, 1). Outside
            // these ranges a distance in units in the last place would have no meaning.
            if (x >= 1.0)
            {
                ASSERT_LE(ulps(inverseCoshDouble(x), std::acosh(x)), 2) << x;
                ASSERT_LE(ulps(inverseCosh(static_cast<float>(x)), std::acosh(static_cast<float>(x))), 2)
                    << x;
            }
            if (std::abs(x) < 1.0)
            {
                ASSERT_LE(ulps(inverseTanhDouble(x), std::atanh(x)), 2) << x;
                ASSERT_LE(ulps(inverseTanh(static_cast<float>(x)), std::atanh(static_cast<float>(x))), 2)
                    << x;
            }
        }
    // acosh rises from 0 like a square root just above 1, so this stretch gets its own dense grid.
    for (const double x : span(1.0, 3.0, 2000))
        ASSERT_LE(ulps(inverseCoshDouble(x), std::acosh(x)), 2) << x;
    for (const double x : span(-0.999999, 0.999999, 2000))
        ASSERT_LE(ulps(inverseTanhDouble(x), std::atanh(x)), 2) << x;
    // Below 1 there is no real acosh and the result is NaN, while atanh has a pole at 1 and
    // returns infinity.
    EXPECT_TRUE(std::isnan(inverseCoshDouble(0.5)));
    EXPECT_TRUE(std::isnan(inverseCosh(0.5f)));
    EXPECT_EQ(inverseTanhDouble(1.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(inverseSinhDouble(0.0), 0.0);
}
