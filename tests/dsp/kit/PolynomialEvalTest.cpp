// The kit's polynomial evaluation against the polynomials written out in
// double (std::complex for complex points) and Chebyshev series against
// cos(k acos x).

#include "dsp/kit/math/QXVPolynomialEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

// Each function overwrites its array of points with the results and takes the degree as its last
// argument, so a call with degree 2 reads three coefficients, lowest power first.
TEST(KitPolynomials, SmallCasesHaveTheirValues)
{
    const float c[3] = {1, 2, 3};
    float x[2] = {2.0f, -1.0f};
    // With c = {1, 2, 3}, x = 2 gives 1 + 4 + 12 = 17 and x = -1 gives 1 - 2 + 3 = 2. Small
    // integers are exact in float, hence EXPECT_EQ.
    polyEvaluate(x, 2, c, 2);
    EXPECT_EQ(x[0], 17.0f);
    EXPECT_EQ(x[1], 2.0f);
    // One complex point takes two floats, real part then imaginary part. At i the sum is 1 + 2i -
    // 3 = -2 + 2i.
    float z[2] = {0.0f, 1.0f};
    polyEvaluateComplex(z, 1, c, 2);
    EXPECT_EQ(z[0], -2.0f);
    EXPECT_EQ(z[1], 2.0f);
    // The series is T_2 alone, 2x^2 - 1, which gives -0.5 at 0.5 and 1 at 1.
    const float t2[3] = {0, 0, 1};
    float u[2] = {0.5f, 1.0f};
    chebyshevEvaluate(u, 2, t2, 2);
    EXPECT_FLOAT_EQ(u[0], -0.5f);
    EXPECT_FLOAT_EQ(u[1], 1.0f);
    // Degree 0 writes c[0]; a negative degree and an empty array change nothing.
    float d[2] = {3.0f, 4.0f};
    polyEvaluate(d, 2, c, 0);
    EXPECT_EQ(d[0], 1.0f);
    // The degree 0 call left both entries at 1, so d[1] still being 1 shows that neither of these
    // two calls wrote to it.
    polyEvaluate(d, 2, c, -1);
    chebyshevEvaluate(d, 0, c, 2);
    EXPECT_EQ(d[1], 1.0f);
    // A real constant also has to clear the imaginary part, here from -3 to 0.
    float w[2] = {5.0f, -3.0f};
    polyEvaluateComplex(w, 1, c, 0);
    EXPECT_EQ(w[1], 0.0f);
}

TEST(KitPolynomials, PowerAndChebyshevSeriesMatchTheirDirectForms)
{
    const std::vector<double> coefficients{0.5, -1.25, 0.75, 2.0, -0.3, 0.1, 0.05, -0.02};
    const std::vector<float> floatCoefficients(coefficients.begin(), coefficients.end());
    // Each degree uses the first degree + 1 coefficients, so one table serves degrees 0 to 7.
    for (int degree = 0; degree < static_cast<int>(coefficients.size()); ++degree)
    {
        std::vector<float> real, complexPoints, complexDouble;
        std::vector<double> xs;
        for (int i = -8; i <= 8; ++i)
            xs.push_back(i / 8.0);
        real.assign(xs.begin(), xs.end());
        // Every variant needs its own copy of the points, made before the first evaluation
        // overwrites them.
        auto realDouble = real;
        auto cheb = real;
        auto chebDouble = real;
        for (double x : xs)
        {
            complexPoints.push_back(static_cast<float>(x));
            complexPoints.push_back(static_cast<float>(0.7 - x * 0.5));
        }
        complexDouble = complexPoints;
        const auto inputPoints = complexPoints;
        // This counts points, not floats: the complex arrays hold 2 * count values.
        const int count = static_cast<int>(xs.size());
        polyEvaluate(real.data(), count, floatCoefficients.data(), degree);
        polyEvaluateDouble(realDouble.data(), count, coefficients.data(), degree);
        polyEvaluateComplex(complexPoints.data(), count, floatCoefficients.data(), degree);
        polyEvaluateComplexDouble(complexDouble.data(), count, coefficients.data(), degree);
        chebyshevEvaluate(cheb.data(), count, floatCoefficients.data(), degree);
        chebyshevEvaluateDouble(chebDouble.data(), count, coefficients.data(), degree);
        for (int i = 0; i < count; ++i)
        {
            const double x =
                real.size() > 0 ? static_cast<double>(inputPoints[2 * static_cast<size_t>(i)]) : 0.0;
            const std::complex<double> z(x, inputPoints[2 * static_cast<size_t>(i) + 1]);
            double p = 0.0, t = 0.0;
            std::complex<double> pz = 0.0;
            // Running k downwards is what Horner's scheme needs for p and pz; the Chebyshev sum
            // does not depend on it. acos(x) needs x within [-1, 1], which the grid of eighths
            // keeps.
            for (int k = degree; k >= 0; --k)
            {
                p = p * x + coefficients[static_cast<size_t>(k)];
                pz = pz * z + coefficients[static_cast<size_t>(k)];
                t += coefficients[static_cast<size_t>(k)] * std::cos(k * std::acos(x));
            }
            const size_t ui = static_cast<size_t>(i);
            // The variants with float coefficients get 1e-5. The double ones still store their
            // results in float arrays, so 1e-6 is about as tight as the bound can be.
            ASSERT_NEAR(real[ui], p, 1e-5) << degree << " " << x;
            ASSERT_NEAR(realDouble[ui], p, 1e-6) << degree << " " << x;
            ASSERT_NEAR(complexPoints[2 * ui], pz.real(), 1e-5) << degree << " " << x;
            ASSERT_NEAR(complexPoints[2 * ui + 1], pz.imag(), 1e-5) << degree << " " << x;
            ASSERT_NEAR(complexDouble[2 * ui], pz.real(), 1e-6) << degree << " " << x;
            ASSERT_NEAR(complexDouble[2 * ui + 1], pz.imag(), 1e-6) << degree << " " << x;
            ASSERT_NEAR(cheb[ui], t, 1e-5) << degree << " " << x;
            ASSERT_NEAR(chebDouble[ui], t, 1e-6) << degree << " " << x;
        }
    }
}
