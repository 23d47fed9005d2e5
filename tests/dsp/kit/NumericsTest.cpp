// Interpolation and numerical tools against closed forms: parabola vertices,
// cubic segments through their end conditions, the Chebyshev coefficients of
// sin x (twice the odd Bessel functions at 1), bisection both ways round and a
// Runge-Kutta step of y' = y.

#include "dsp/kit/math/QXVNumerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
double value(const CubicSegment& c, double x)
{
    // Horner form in x itself, not in the distance from the segment's start, so c0 is the value at
    // x = 0 and the checks below pass the end abscissas unshifted.
    return c.c0 + x * (c.c1 + x * (c.c2 + x * c.c3));
}

double slope(const CubicSegment& c, double x)
{
    return c.c1 + x * (2.0 * c.c2 + x * 3.0 * c.c3);
}

// The context holds the root and the parameter is a factor: 1 makes the function rise through the
// root, -1 makes it fall. Bisection therefore meets both sign patterns with one callback.
float shifted(float x, void* context, std::int32_t parameter)
{
    return (x - *static_cast<float*>(context)) * static_cast<float>(parameter);
}

float grow(float y, void*, std::int32_t)
{
    return y;
}
} // namespace

TEST(Numerics, ParabolicPeak)
{
    EXPECT_EQ(parabolicPeak(1.0f, 2.0f, 1.0f), std::make_pair(0.0f, 2.0f));
    const auto [offset, peak] = parabolicPeak(0.0f, 1.0f, 0.5f);
    // The offset is counted in sample steps from the middle sample: 0.5 (0 - 0.5) / (0 - 2 + 0.5)
    // = 1/6. The peak is then 1 + 0.25 x 0.5 / 6 = 1.0208.
    EXPECT_FLOAT_EQ(offset, 0.16666667f);
    EXPECT_FLOAT_EQ(peak, 1.0208334f);
    // Equal samples have no curvature, so the vertex formula would divide zero by zero; the middle
    // sample with offset 0 is the required answer.
    EXPECT_EQ(parabolicPeak(1.0f, 1.0f, 1.0f), std::make_pair(0.0f, 1.0f));
    // The vertex of a sampled parabola y = 3 - 2 (x - 0.3)^2.
    const auto p = [](double x) { return static_cast<float>(3.0 - 2.0 * (x - 0.3) * (x - 0.3)); };
    const auto [o, v] = parabolicPeak(p(-1.0), p(0.0), p(1.0));
    EXPECT_NEAR(o, 0.3f, 1.0e-6f);
    EXPECT_NEAR(v, 3.0f, 1.0e-6f);
}

TEST(Numerics, CubicSegments)
{
    float c[4];
    catmullRomCoefficients(c, 0.0f, 0.0f, 1.0f, 1.0f);
    // The segment runs between the two inner values. It starts at 0 with slope (1 - 0) / 2 = 0.5,
    // and the four coefficients sum to 1, the value at its far end.
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 1.5f);
    EXPECT_EQ(c[3], -1.0f);

    CubicSegment cubic;
    // Each end is given as abscissa, value, slope. Both lie at x = 2 here, so no cubic fits, and
    // the result is the constant mean (5 + 3) / 2 = 4.
    cubicHermiteFit(cubic, 2.0f, 5.0f, 1.0f, 2.0f, 3.0f, -1.0f);
    EXPECT_EQ(cubic.c0, 4.0f);
    EXPECT_EQ(cubic.c1, 0.0);
    EXPECT_EQ(cubic.c2, 0.0);
    EXPECT_EQ(cubic.c3, 0.0);

    // The end with the larger abscissa comes first, so the fit must not depend on the ends being
    // in ascending order.
    cubicHermiteFit(cubic, 3.0f, -1.0f, 0.5f, 1.0f, 2.0f, -2.0f);
    EXPECT_NEAR(value(cubic, 1.0), 2.0, 1.0e-5);
    EXPECT_NEAR(value(cubic, 3.0), -1.0, 1.0e-5);
    EXPECT_NEAR(slope(cubic, 1.0), -2.0, 1.0e-5);
    EXPECT_NEAR(slope(cubic, 3.0), 0.5, 1.0e-5);

    // Four points: the slopes at the inner points are the means of the neighbouring secants.
    const float x[] = {0.0f, 1.0f, 3.0f, 4.0f}, y[] = {1.0f, 2.0f, 0.0f, 3.0f};
    cubicFourPointFit(cubic, x, y);
    EXPECT_NEAR(value(cubic, 1.0), 2.0, 1.0e-5);
    EXPECT_NEAR(value(cubic, 3.0), 0.0, 1.0e-5);
    // The secants are 1, -1 and 3, which gives slopes of 0 at x = 1 and 1 at x = 3.
    EXPECT_NEAR(slope(cubic, 1.0), 0.5 * (1.0 + -1.0), 1.0e-5);
    EXPECT_NEAR(slope(cubic, 3.0), 0.5 * (-1.0 + 3.0), 1.0e-5);
    // Each outer point shares its abscissa with an inner one, so its secant has no width. The
    // slope there falls back to the middle secant, (0 - 2) / (3 - 1) = -1.
    const float ends[] = {1.0f, 1.0f, 3.0f, 3.0f};
    cubicFourPointFit(cubic, ends, y);
    EXPECT_NEAR(slope(cubic, 1.0), -1.0, 1.0e-5);
    EXPECT_NEAR(slope(cubic, 3.0), -1.0, 1.0e-5);
    // The inner points coincide, leaving the segment no width; the mean of their values, (2 + 0) /
    // 2 = 1, is expected.
    const float same[] = {0.0f, 2.0f, 2.0f, 4.0f};
    cubicFourPointFit(cubic, same, y);
    EXPECT_EQ(cubic.c0, 1.0f);
}

TEST(Numerics, ChebyshevFitOfSamples)
{
    std::vector<float> line(101);
    for (int i = 0; i <= 100; ++i)
        line[static_cast<size_t>(i)] = 0.5f + 2.0f * (i / 50.0f - 1.0f);
    // A fit of degree n writes n + 1 coefficients, so degree 3 needs four cells.
    double c[4];
    EXPECT_LT(chebyshevFitSamples(c, 3, line.data(), 101), 1.0e-6f);
    // The constant term is stored whole, not doubled as in the convention that halves c0 on
    // evaluation.
    EXPECT_NEAR(c[0], 0.5, 1.0e-6);
    EXPECT_NEAR(c[1], 2.0, 1.0e-6);
    EXPECT_NEAR(c[2], 0.0, 1.0e-6);

    constexpr int n = 20001;
    std::vector<float> sine(n);
    for (int i = 0; i < n; ++i)
        sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * i / (n - 1) - 1.0));
    double s[10];
    EXPECT_LT(chebyshevFitSamples(s, 9, sine.data(), n), 1.0e-5f);
    EXPECT_NEAR(s[1], 2.0 * std::cyl_bessel_j(1.0, 1.0), 1.0e-6);
    EXPECT_NEAR(s[3], -2.0 * std::cyl_bessel_j(3.0, 1.0), 1.0e-6);
    EXPECT_NEAR(s[5], 2.0 * std::cyl_bessel_j(5.0, 1.0), 1.0e-6);
    EXPECT_NEAR(s[2], 0.0, 1.0e-6);

    // Starting from ones shows that a fit without samples writes zeros rather than leaving the
    // array alone, even though it returns NaN.
    double none[3] = {1.0, 1.0, 1.0};
    EXPECT_TRUE(std::isnan(chebyshevFitSamples(none, 2, sine.data(), 0)));
    EXPECT_EQ(none[0], 0.0);
    EXPECT_EQ(none[2], 0.0);
    const float single[] = {4.0f};
    EXPECT_EQ(chebyshevFitSamples(none, 2, single, 1), 0.0f);
    EXPECT_EQ(none[0], 4.0);
}

TEST(Numerics, BisectionFindsTheRootFromEitherEnd)
{
    float root = 0.3f;
    for (const std::int32_t direction : {1, -1})
    {
        EXPECT_NEAR(solveBisection(shifted, &root, direction, 0.0f, 1.0f, 1.0e-4f), 0.3f, 1.0e-4f)
            << direction;
        EXPECT_NEAR(solveBisection(shifted, &root, direction, 1.0f, 0.0f, 1.0e-4f), 0.3f, 1.0e-4f)
            << direction;
    }
    // With a tolerance of zero the search must still end, and narrow a bracket of width 12 to
    // float accuracy.
    EXPECT_NEAR(solveBisection(shifted, &root, 1, -5.0f, 7.0f, 0.0f), 0.3f, 1.0e-6f);
}

TEST(Numerics, RungeKuttaStep)
{
    // The step returns the increase of y, not the new y: 0.1 + 0.1^2/2 + 0.1^3/6 + 0.1^4/24 =
    // 0.1051708, so the caller adds it on, as the loop below does.
    EXPECT_NEAR(rungeKuttaStep(grow, nullptr, 0, 1.0f, 0.1f), std::exp(0.1) - 1.0, 1.0e-6);
    float y = 1.0f;
    for (int i = 0; i < 10; ++i)
        y += rungeKuttaStep(grow, nullptr, 0, y, 0.1f);
    EXPECT_NEAR(y, std::exp(1.0), 1.0e-5);
}
