// Matrix operations against products and eliminations in long double, and the
// regressions against the normal equations solved in double, the textbook
// R^2, standard errors and the F distribution of two numerator degrees of
// freedom (closed form).

#include "dsp/kit/LongDoubleSolve.h"
#include "dsp/kit/math/QXVMatrix.h"
#include "dsp/kit/math/QXVRegression.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tessaly::test::randomFloats;
using tessaly::test::solveLong;

namespace
{
// Float to long double is exact, so the reference solves the very same system.
std::vector<long double> widen(const std::vector<float>& v)
{
    return {v.begin(), v.end()};
}
} // namespace

TEST(Matrix, DeterminantsAndDecomposition)
{
    // The zero in the top left corner forces a row exchange, which is where the determinant's sign
    // comes from: 0 * 0 - 1 * 1 = -1. The second matrix has 2 * 2 - 4 * 1 = 0.
    const float swap[] = {0.0f, 1.0f, 1.0f, 0.0f}, singular[] = {2.0f, 4.0f, 1.0f, 2.0f};
    EXPECT_EQ(matrixDeterminant(swap, 2), -1.0f);
    EXPECT_EQ(matrixDeterminant(singular, 2), 0.0f);
    float m[] = {1.0f, 2.0f, 3.0f, 4.0f};
    // Preset to -1 so that both entries must be written, even the last one, where no exchange
    // takes place.
    std::int32_t pivots[2] = {-1, -1};
    // Row (3, 4) becomes the pivot row. The factor 1/3 is stored below the diagonal and 2 - 4/3 =
    // 2/3 remains, so the determinant is -(3 * 2/3) = -2, negative for the one exchange.
    EXPECT_FLOAT_EQ(matrixLuDecompose(m, 2, pivots), -2.0f);
    EXPECT_EQ(pivots[0], 1);
    EXPECT_EQ(pivots[1], 1);
    EXPECT_FLOAT_EQ(m[0], 3.0f);
    EXPECT_FLOAT_EQ(m[1], 4.0f);
    EXPECT_FLOAT_EQ(m[2], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(m[3], 2.0f / 3.0f);
    const float zeroRow[] = {1.0f, 2.0f, 0.0f, 0.0f};
    EXPECT_EQ(matrixDeterminant(zeroRow, 2), 0.0f);
    // A matrix singular only up to rounding.
    const float nearly[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};
    // Elimination divides by 7 here and may leave a tiny residue as last pivot. An exact 0 is
    // expected, so such a residue has to be treated as zero.
    EXPECT_EQ(matrixDeterminant(nearly, 3), 0.0f);
    // Size 0 reports 0, not the 1 of an empty product.
    EXPECT_EQ(matrixDeterminant(swap, 0), 0.0f);
}

TEST(Matrix, SolvesDiagonalAndLeavesSingularSystems)
{
    const float a[] = {2.0f, 0.0f, 0.0f, 4.0f};
    float x[] = {2.0f, 4.0f};
    // The array enters as right side and leaves as solution, and the return value is the
    // determinant, 2 * 4 = 8.
    EXPECT_EQ(matrixSolve(x, a, 2, 1), 8.0f);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], 1.0f);
    const float singular[] = {2.0f, 4.0f, 1.0f, 2.0f};
    float y[] = {3.0f, 5.0f};
    // Callers recognise a singular system by the returned 0, and the right side must then be
    // unchanged.
    EXPECT_EQ(matrixSolve(y, singular, 2, 1), 0.0f);
    EXPECT_EQ(y[0], 3.0f);
    EXPECT_EQ(y[1], 5.0f);
}

TEST(Matrix, TinyRowsAreSolvedAndReportANonZeroDeterminant)
{
    const float a[] = {3.0e-20f, 1.0e-20f, 1.0e-20f, 2.0e-20f};
    float x[] = {1.0e-20f, 4.0e-20f};
    const float det = matrixSolve(x, a, 2, 1);
    // The true determinant is 6e-40 - 1e-40 = 5e-40, below the smallest normal float. That
    // smallest normal is returned in its place, so that 0 keeps meaning singular.
    EXPECT_EQ(det, 1.1754944e-38f);
    // The solution of [[3, 1], [1, 2]] x = [1, 4]: (-0.4, 2.2).
    EXPECT_NEAR(x[0], -0.4, 1.0e-6 * 2.2);
    // Both tolerances scale with the largest component, 2.2.
    EXPECT_NEAR(x[1], 2.2, 1.0e-6 * 2.2);
    const float negative[] = {1.0e-20f, 3.0e-20f, 2.0e-20f, 1.0e-20f};
    // 1e-40 - 6e-40 = -5e-40: the same floor applies, with the sign kept.
    EXPECT_EQ(matrixDeterminant(negative, 2), -1.1754944e-38f);
}

TEST(Matrix, RandomSystemsMatchLongDoubleElimination)
{
    for (const int n : {3, 8, 20})
        for (int trial = 0; trial < 20; ++trial)
        {
            const auto a = randomFloats(n * n, 100 * n + trial);
            // Two right sides side by side: row r of side c is at r * 2 + c.
            const auto b = randomFloats(n * 2, 200 * n + trial);
            auto x = b;
            ASSERT_NE(matrixSolve(x.data(), a.data(), n, 2), 0.0f);
            for (int c = 0; c < 2; ++c)
            {
                std::vector<long double> column(static_cast<size_t>(n));
                for (int r = 0; r < n; ++r)
                    column[static_cast<size_t>(r)] = b[static_cast<size_t>(r * 2 + c)];
                const auto want = solveLong(widen(a), column, n);
                long double largest = 0.0L, worst = 0.0L;
                for (int r = 0; r < n; ++r)
                {
                    // The error is measured against the largest component of the solution, as a
                    // small component can carry rounding error of the size of the large ones.
                    largest = std::fmax(largest, std::fabs(want[static_cast<size_t>(r)]));
                    worst = std::fmax(
                        worst, std::fabs(x[static_cast<size_t>(r * 2 + c)] - want[static_cast<size_t>(r)]));
                }
                EXPECT_LE(worst, 1.0e-4L * largest) << n << " " << trial;
            }
        }
}

TEST(Matrix, ElementWiseProductsAndTransposes)
{
    float t[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    // In place and not square: the entry at r * 3 + c moves to c * 2 + r, so the 4 goes from index
    // 3 to index 1. Swapping pairs across the diagonal would only do for the square case below.
    matrixTranspose(t, 2, 3);
    EXPECT_EQ(std::vector<float>(t, t + 6), (std::vector<float>{1.0f, 4.0f, 2.0f, 5.0f, 3.0f, 6.0f}));
    float s[] = {1.0f, 2.0f, 3.0f, 4.0f};
    matrixTranspose(s, 2, 2);
    EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{1.0f, 3.0f, 2.0f, 4.0f}));

    const auto a = randomFloats(3 * 4, 1), b = randomFloats(4 * 5, 2), v = randomFloats(4, 3),
               w = randomFloats(3, 4);
    std::vector<float> product(15), av(3), atw(4);
    matrixMultiply(product.data(), a.data(), b.data(), 3, 4, 5);
    matrixVectorMultiply(av.data(), a.data(), v.data(), 3, 4);
    // Takes the matrix untransposed, 3 by 4, so the input has 3 entries and the result 4.
    matrixTransposeVectorMultiply(atw.data(), a.data(), w.data(), 3, 4);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 5; ++c)
        {
            long double sum = 0.0L;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<long double>(a[static_cast<size_t>(r * 4 + k)]) *
                       b[static_cast<size_t>(k * 5 + c)];
            EXPECT_NEAR(product[static_cast<size_t>(r * 5 + c)], static_cast<double>(sum), 1.0e-6);
        }
        long double sum = 0.0L;
        for (int k = 0; k < 4; ++k)
            sum += static_cast<long double>(a[static_cast<size_t>(r * 4 + k)]) * v[static_cast<size_t>(k)];
        EXPECT_NEAR(av[static_cast<size_t>(r)], static_cast<double>(sum), 1.0e-6);
    }
    for (int c = 0; c < 4; ++c)
    {
        long double sum = 0.0L;
        for (int r = 0; r < 3; ++r)
            sum += static_cast<long double>(a[static_cast<size_t>(r * 4 + c)]) * w[static_cast<size_t>(r)];
        EXPECT_NEAR(atw[static_cast<size_t>(c)], static_cast<double>(sum), 1.0e-6);
    }
    // With an inner dimension of 0 each sum is empty, and the 7s must be overwritten with 0.
    std::vector<float> zeros(3, 7.0f);
    matrixVectorMultiply(zeros.data(), a.data(), v.data(), 3, 0);
    EXPECT_EQ(zeros, std::vector<float>(3, 0.0f));

    float id[9];
    matrixIdentity(id, 3);
    EXPECT_EQ(matrixTrace(id, 3), 3.0f);
    matrixScale(id, 2.0f, 3, 3);
    // The operand is also the destination. The trace goes from 3 to 6 by scaling, to 12 by adding
    // the matrix to itself, and to 0 by the subtraction.
    matrixAdd(id, id, 3, 3);
    EXPECT_EQ(matrixTrace(id, 3), 12.0f);
    matrixSubtract(id, id, 3, 3);
    EXPECT_EQ(matrixTrace(id, 3), 0.0f);
    EXPECT_EQ(matrixTrace(id, 0), 0.0f);
}

//==============================================================================
TEST(Regression, ExactLineGivesItsCoefficientsAndTheFlooredScore)
{
    const float x[] = {0.0f, 1.0f, 2.0f, 3.0f};
    float y[] = {2.0f, 5.0f, 8.0f, 11.0f};
    float b[2], test[2];
    // The points lie on y = 2 + 3 x. The coefficients come intercept first, and y is overwritten
    // with the residuals.
    const auto [r2, score] = regressionLinear(b, x, y, 4, 1, test);
    EXPECT_EQ(b[0], 2.0f);
    EXPECT_EQ(b[1], 3.0f);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r2, 1.0f);
    // The score is -ln(rss / tss) - 2 k / n. For a perfect fit the ratio is floored at the
    // smallest normal float, whose negative logarithm is 87.33655, and 2 * 2 / 4 = 1 is taken off.
    EXPECT_FLOAT_EQ(score, 87.33655f - 2.0f * 2.0f / 4.0f);
    // test[0] is the tail probability and test[1] the F value, so a perfect fit drives them to
    // opposite extremes.
    EXPECT_LT(test[0], 1.0e-6f);
    EXPECT_GT(test[1], 1.0e30f);

    // Through the inverse (with standard errors) the fit is exact to rounding.
    float again[] = {2.0f, 5.0f, 8.0f, 11.0f}, errors[2];
    const auto [r2Again, scoreAgain] = regressionLinear(b, x, again, 4, 1, test, errors);
    EXPECT_NEAR(b[0], 2.0f, 1.0e-5f);
    EXPECT_NEAR(b[1], 3.0f, 1.0e-5f);
    EXPECT_NEAR(r2Again, 1.0f, 1.0e-6f);
    // A score above 20 with 1 taken off means rss / tss is below exp(-21), about 7.6e-10.
    EXPECT_GT(scoreAgain, 20.0f);
    EXPECT_LT(errors[0], 1.0e-5f);
    EXPECT_LT(errors[1], 1.0e-5f);
    EXPECT_LT(test[0], 1.0e-6f);
}

TEST(Regression, AsManyObservationsAsCoefficients)
{
    const float x[] = {1.0f, 3.0f};
    float y[] = {4.0f, 10.0f};
    // The errors start at 5 so that the zeros expected below must have been written.
    float b[2], test[2], errors[2] = {5.0f, 5.0f};
    // Two points fix the line: slope (10 - 4) / (3 - 1) = 3, intercept 1. No degrees of freedom
    // are left for a residual variance, so the limiting values are expected: probability 0, F at
    // the largest float, errors 0.
    regressionLinear(b, x, y, 2, 1, test, errors);
    EXPECT_NEAR(b[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR(b[1], 3.0f, 1.0e-6f);
    EXPECT_EQ(test[0], 0.0f);
    EXPECT_EQ(test[1], 3.4028235e38f);
    EXPECT_EQ(errors[0], 0.0f);
    EXPECT_EQ(errors[1], 0.0f);
}

TEST(Regression, NoisyFitMatchesTheNormalEquations)
{
    constexpr int n = 200, p = 2, k = 3;
    const auto x1 = randomFloats(n, 5), x2 = randomFloats(n, 6), noise = randomFloats(n, 7);
    // Predictors are stored one after the other, all n values of x1 and then all of x2, not row by
    // row.
    std::vector<float> predictors(x1);
    predictors.insert(predictors.end(), x2.begin(), x2.end());
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i)
        y[static_cast<size_t>(i)] = 1.5f + 0.7f * x1[static_cast<size_t>(i)] -
                                    2.0f * x2[static_cast<size_t>(i)] + 0.3f * noise[static_cast<size_t>(i)];
    // Kept because the regression replaces y with residuals, while the reference sums and the
    // second call need the observations.
    const auto original = y;

    // The normal equations in long double, with the inverse for the errors.
    std::vector<long double> g(k * k, 0.0L), r(k, 0.0L);
    for (int i = 0; i < n; ++i)
    {
        // The leading 1 is the intercept's column, which makes k = p + 1 coefficients.
        const long double row[k] = {1.0L, x1[static_cast<size_t>(i)], x2[static_cast<size_t>(i)]};
        for (int a = 0; a < k; ++a)
        {
            r[static_cast<size_t>(a)] += row[a] * original[static_cast<size_t>(i)];
            for (int c = 0; c < k; ++c)
                g[static_cast<size_t>(a * k + c)] += row[a] * row[c];
        }
    }
    const auto want = solveLong(g, r, k);
    long double rss = 0.0L, tss = 0.0L, meanY = 0.0L;
    for (float v : original)
        meanY += v;
    meanY /= n;
    for (int i = 0; i < n; ++i)
    {
        const long double e = original[static_cast<size_t>(i)] - want[0] -
                              want[1] * x1[static_cast<size_t>(i)] - want[2] * x2[static_cast<size_t>(i)];
        rss += e * e;
        tss += (original[static_cast<size_t>(i)] - meanY) * (original[static_cast<size_t>(i)] - meanY);
    }

    float b[k], test[2], errors[k];
    // Starts as all zeros for the first call to fill; later its first entry is checked to be the
    // sum of 1 * 1 over the observations, 200.
    std::vector<float> cache(k * k, 0.0f);
    const auto [r2, score] =
        regressionLinear(b, predictors.data(), y.data(), n, p, test, errors, cache.data());
    for (int a = 0; a < k; ++a)
        EXPECT_NEAR(b[a], static_cast<double>(want[static_cast<size_t>(a)]), 1.0e-5) << a;
    EXPECT_NEAR(r2, static_cast<double>(1.0L - rss / tss), 1.0e-5);
    // The deduction is 2 * 3 / 200 = 0.03.
    EXPECT_NEAR(score, static_cast<double>(-std::log(rss / tss)) - 2.0 * k / n, 1.0e-4);
    // The residual variance divides by the 197 degrees of freedom left after three coefficients.
    const long double sigma2 = rss / (n - k);
    for (int a = 0; a < k; ++a)
    {
        // Solving for a unit vector yields column a of the inverse, whose entry a is the diagonal
        // element the standard error needs.
        std::vector<long double> unit(k, 0.0L);
        unit[static_cast<size_t>(a)] = 1.0L;
        const long double diagonal = solveLong(g, unit, k)[static_cast<size_t>(a)];
        EXPECT_NEAR(errors[a], static_cast<double>(std::sqrt(sigma2 * diagonal)), 1.0e-5) << a;
    }
    // F with (2, n - 3) degrees of freedom: P(F > f) = (1 + 2 f / dfe)^(-dfe / 2).
    const long double f = ((tss - rss) / p) / (rss / (n - k));
    EXPECT_NEAR(test[1], static_cast<double>(f), 1.0e-3 * static_cast<double>(f));
    const long double tail = std::pow(1.0L + 2.0L * f / (n - k), -(n - k) / 2.0L);
    EXPECT_NEAR(test[0], static_cast<double>(tail), 1.0e-6 + 1.0e-3 * static_cast<double>(tail));
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y[static_cast<size_t>(i)],
                    static_cast<double>(original[static_cast<size_t>(i)] - want[0] -
                                        want[1] * x1[static_cast<size_t>(i)] -
                                        want[2] * x2[static_cast<size_t>(i)]),
                    1.0e-5);

    // The filled cache stands in for the sums of a second call.
    EXPECT_EQ(cache[0], static_cast<float>(n));
    // A fresh copy of the observations is needed, but the predictors must be the ones the cache
    // was filled from, since its sums describe them.
    auto again = original;
    float b2[k];
    regressionLinear(b2, predictors.data(), again.data(), n, p, nullptr, nullptr, cache.data());
    for (int a = 0; a < k; ++a)
        EXPECT_NEAR(b2[a], b[a], 1.0e-6);
}

TEST(Regression, SingularAndConstantCases)
{
    const auto x = randomFloats(20, 9);
    // The same predictor twice makes two columns of the normal equations equal, so no unique
    // solution exists. The coefficients must then be cleared from their preset 9s and y left as it
    // was.
    std::vector<float> twice(x);
    twice.insert(twice.end(), x.begin(), x.end());
    auto y = randomFloats(20, 10);
    const auto original = y;
    float b[3] = {9.0f, 9.0f, 9.0f};
    regressionLinear(b, twice.data(), y.data(), 20, 2);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(y, original);

    // A constant y makes the total sum of squares 0 and the ratio undefined. The expected result
    // is R^2 = 1 and the full floor value, without the deduction of 2 * 2 / 20 = 0.2.
    std::vector<float> constant(20, 4.0f);
    float c[2];
    const auto [r2, score] = regressionLinear(c, x.data(), constant.data(), 20, 1);
    EXPECT_EQ(r2, 1.0f);
    EXPECT_EQ(score, 87.33655f);
}

TEST(Regression, PolynomialFits)
{
    const float x[] = {1.0f, 2.0f};
    float y[] = {1.0f, 3.0f};
    float c[2];
    // Coefficients come in ascending powers: the line through (1, 1) and (2, 3) is -1 + 2 x. Here
    // too y is left with the residuals.
    regressionPolynomial(c, 1, 2, x, y);
    EXPECT_NEAR(c[0], -1.0f, 1.0e-6f);
    EXPECT_NEAR(c[1], 2.0f, 1.0e-6f);
    EXPECT_NEAR(y[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR(y[1], 0.0f, 1.0e-6f);

    // Points of weight 0 have no influence.
    const float xs[] = {1.0f, 2.0f, 5.0f, -3.0f};
    // The last two points are far off the line, which passes through 9 at x = 5 and not 100, so
    // any leftover weight would show in the coefficients.
    float ys[] = {1.0f, 3.0f, 100.0f, -50.0f};
    const float weights[] = {1.0f, 1.0f, 0.0f, 0.0f};
    regressionPolynomial(c, 1, 4, xs, ys, weights);
    EXPECT_NEAR(c[0], -1.0f, 1.0e-5f);
    EXPECT_NEAR(c[1], 2.0f, 1.0e-5f);

    // An exact cubic over a wide range.
    std::vector<float> cx, cy;
    for (int i = -10; i <= 10; ++i)
    {
        // The range is -50 to 50, so the sums of a cubic fit contain powers up to v^6, about
        // 1.6e10, beside plain counts. That spread is hard on single precision.
        const double v = 5.0 * i;
        cx.push_back(static_cast<float>(v));
        cy.push_back(static_cast<float>(0.5 - 0.2 * v + 0.01 * v * v + 0.001 * v * v * v));
    }
    float cubic[4];
    regressionPolynomial(cubic, 3, static_cast<int>(cx.size()), cx.data(), cy.data());
    // The tolerances tighten with the power, because an error in the cubic coefficient is
    // multiplied by up to 125000 at the ends of the range.
    EXPECT_NEAR(cubic[0], 0.5, 1.0e-4);
    EXPECT_NEAR(cubic[1], -0.2, 1.0e-5);
    EXPECT_NEAR(cubic[2], 0.01, 1.0e-6);
    EXPECT_NEAR(cubic[3], 0.001, 1.0e-7);
    for (float v : cy)
        EXPECT_NEAR(v, 0.0f, 1.0e-3f);
}
