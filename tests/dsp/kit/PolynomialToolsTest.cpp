// The kit's polynomial tools: roots of small cases and of random products of
// known roots, polynomial arithmetic against direct evaluation in double, and
// the Chebyshev basis against cos(n acos x).

#include "dsp/kit/math/QXVPolynomialTools.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

using tessaly::test::randomDoubles;

namespace
{
using Complex = std::complex<double>;

// Unpacks count roots stored as real, imaginary, real, imaginary; the array must hold at least 2 *
// count floats.
std::vector<Complex> pairs(const std::vector<float>& roots, int count)
{
    std::vector<Complex> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(roots[static_cast<size_t>(2 * i)], roots[static_cast<size_t>(2 * i + 1)]);
    return out;
}

// The largest distance from each wanted root to a distinct found one (greedy matching).
double worstMatch(std::vector<Complex> found, const std::vector<Complex>& wanted)
{
    double worst = 0.0;
    for (const auto& w : wanted)
    {
        // found is a by-value copy because each match is erased from it. It must hold at least as
        // many roots as wanted, or found[best] would read an empty vector. Erasing makes double
        // roots count: with found {1, 5} and wanted {1, 1}, the second 1 is matched to 5 and the
        // result is 4, not 0.
        size_t best = 0;
        for (size_t i = 1; i < found.size(); ++i)
            if (std::abs(found[i] - w) < std::abs(found[best] - w))
                best = i;
        worst = std::max(worst, std::abs(found[best] - w));
        found.erase(found.begin() + static_cast<long>(best));
    }
    return worst;
}

// Random roots closed under conjugation, at least 0.3 apart, within radius 1.5.
std::vector<Complex> randomRoots(int degree, juce::Random& random)
{
    std::vector<Complex> roots;
    // The list is captured by reference, so the check sees the roots added since the lambda was
    // made.
    const auto farFromAll = [&roots](Complex z)
    {
        for (const auto& r : roots)
            if (std::abs(r - z) < 0.3)
                return false;
        return true;
    };
    while (static_cast<int>(roots.size()) < degree)
    {
        // A conjugate pair is drawn only while two places are left, so the list ends at exactly
        // degree roots. With one place left the root is real.
        const bool pair = degree - static_cast<int>(roots.size()) >= 2 && random.nextBool();
        // A pair's imaginary part is at least 0.3, which puts its two members at least 0.6 apart
        // without comparing them with each other.
        const Complex z(3.0 * random.nextDouble() - 1.5, pair ? 0.3 + 1.2 * random.nextDouble() : 0.0);
        // A rejected candidate is dropped and everything is drawn again, including the choice
        // between a pair and a real root. The radius needs one test, since a conjugate has the
        // same magnitude.
        if (std::abs(z) > 1.5 || !farFromAll(z) || (pair && !farFromAll(std::conj(z))))
            continue;
        roots.push_back(z);
        if (pair)
            roots.push_back(std::conj(z));
    }
    return roots;
}

double evaluate(const std::vector<double>& c, double x)
{
    // Horner's scheme from the highest coefficient down. The test k-- > 0 lets the unsigned index
    // reach 0 and stop there; an empty vector evaluates to 0.
    double v = 0.0;
    for (size_t k = c.size(); k-- > 0;)
        v = v * x + c[k];
    return v;
}
} // namespace

TEST(PolynomialTools, RootsOfSmallCases)
{
    struct Case
    {
        std::vector<float> coefficients;
        std::vector<float> roots;
    };
    // Coefficients run from the constant term up, and roots are real and imaginary pairs in the
    // order polyRoots returns them. {2, -3, 1} is (x - 1)(x - 2) with 2 expected first. {1, 1, 0}
    // has a zero leading coefficient, so only the root -1 is reported. In {0, 6, -5, 1} the root
    // at 0 comes before 3 and 2.
    const Case cases[] = {
        {{2.0f, -3.0f, 1.0f}, {2.0f, 0.0f, 1.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f, 1.0f}},
        {{1.0f, 1.0f, 0.0f}, {-1.0f, 0.0f}},
        {{0.0f, 6.0f, -5.0f, 1.0f}, {0.0f, 0.0f, 3.0f, 0.0f, 2.0f, 0.0f}},
        {{-4.0f, 2.0f}, {2.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        // The 99 filler makes a root that was counted but never written fail the comparison.
        std::vector<float> roots(2 * c.coefficients.size(), 99.0f);
        const int degree = static_cast<int>(c.coefficients.size()) - 1;
        // polyRoots returns a number of roots, not of floats, so the expected array's size is
        // halved.
        ASSERT_EQ(polyRoots(c.coefficients.data(), roots.data(), degree),
                  static_cast<int>(c.roots.size() / 2));
        for (size_t i = 0; i < c.roots.size(); ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 1.0e-6f) << i;
    }
    // A constant or a negative degree has no roots, and the output has to keep its filler of 7.
    std::vector<float> none(4, 7.0f);
    const float constant[1] = {3.0f};
    EXPECT_EQ(polyRoots(constant, none.data(), 0), 0);
    EXPECT_EQ(polyRoots(constant, none.data(), -2), 0);
    EXPECT_EQ(none, std::vector<float>(4, 7.0f));
}

TEST(PolynomialTools, RecoversRandomRootsFromTheirProduct)
{
    juce::Random random(29);
    for (int trial = 0; trial < 200; ++trial)
    {
        // Degrees cycle through 3 to 8: trial 5 has degree 8 and trial 6 is back at 3.
        const int degree = 3 + trial % 6;
        const auto wanted = randomRoots(degree, random);
        std::vector<float> packed;
        for (const auto& r : wanted)
        {
            packed.push_back(static_cast<float>(r.real()));
            packed.push_back(static_cast<float>(r.imag()));
        }
        std::vector<double> re(static_cast<size_t>(degree) + 1), im(static_cast<size_t>(degree) + 1);
        polyFromRoots(re.data(), im.data(), packed.data(), degree);
        // The product of the factors (x - r) is monic, so its leading coefficient is 1.
        EXPECT_DOUBLE_EQ(re[static_cast<size_t>(degree)], 1.0);
        // Conjugate roots stay exact mirror images after rounding to float, so the imaginary parts
        // cancel up to double rounding.
        for (double v : im)
            ASSERT_NEAR(v, 0.0, 1.0e-12);
        // The polynomial was built from the packed floats, so its true roots are these rounded
        // values and not the doubles in wanted.
        std::vector<Complex> rounded;
        for (int i = 0; i < degree; ++i)
            rounded.emplace_back(packed[static_cast<size_t>(2 * i)], packed[static_cast<size_t>(2 * i + 1)]);

        // Rounding the coefficients to float moves the roots themselves, which is why this search
        // is held to 1e-4 and the one on the double coefficients to 1e-6.
        std::vector<float> coefficients(re.begin(), re.end());
        std::vector<float> found(2 * static_cast<size_t>(degree));
        ASSERT_EQ(polyRoots(coefficients.data(), found.data(), degree), degree) << trial;
        EXPECT_LT(worstMatch(pairs(found, degree), rounded), 1.0e-4) << "trial " << trial;

        std::vector<float> foundDouble(2 * static_cast<size_t>(degree));
        // Unlike polyRoots, the double version returns the number of floats written: 6 for degree
        // 3, where polyRoots returns 3.
        EXPECT_EQ(polyRootsDouble(re.data(), foundDouble.data(), degree), 2 * degree);
        EXPECT_LT(worstMatch(pairs(foundDouble, degree), rounded), 1.0e-6) << "trial " << trial;
    }
}

TEST(PolynomialTools, RootSearchIsRepeatable)
{
    const std::vector<float> c{1.0f, -2.0f, 0.5f, 3.0f, -1.0f, 1.0f};
    std::vector<float> first(10), second(10);
    ASSERT_EQ(polyRoots(c.data(), first.data(), 5), 5);
    ASSERT_EQ(polyRoots(c.data(), second.data(), 5), 5);
    // Exact equality covers the order of the roots as well as their values.
    EXPECT_EQ(first, second);
}

TEST(PolynomialTools, FromRootsOfOneAndTwo)
{
    // (x - 1)(x - 2) = 2 - 3x + x^2, all small integers, so the comparisons can be exact.
    const float roots[4] = {1.0f, 0.0f, 2.0f, 0.0f};
    double re[3], im[3];
    polyFromRoots(re, im, roots, 2);
    EXPECT_EQ(re[0], 2.0);
    EXPECT_EQ(re[1], -3.0);
    EXPECT_EQ(re[2], 1.0);
    for (double v : im)
        EXPECT_EQ(v, 0.0);
}

TEST(PolynomialTools, ArithmeticMatchesEvaluation)
{
    // a has degree 3, b degree 5 and q degree 2, one less than their number of coefficients. These
    // are the degrees passed below.
    const auto a = randomDoubles(4, 1), b = randomDoubles(6, 2), q = randomDoubles(3, 3);
    for (const double x : {-1.3, -0.2, 0.0, 0.7, 2.1})
    {
        std::vector<double> sum(a);
        // The result replaces the first operand, so that array must first grow to the larger
        // degree: six coefficients for degree 5.
        sum.resize(6, 0.0);
        polyAddDouble(sum.data(), 3, b.data(), 5);
        EXPECT_NEAR(evaluate(sum, x), evaluate(a, x) + evaluate(b, x), 1.0e-12);

        std::vector<double> difference(b);
        polySubtractDouble(difference.data(), 5, a.data(), 3);
        EXPECT_NEAR(evaluate(difference, x), evaluate(b, x) - evaluate(a, x), 1.0e-12);
        // The reverse case, where the polynomial subtracted has the higher degree and the first
        // operand needs the padding.
        std::vector<double> lower(a);
        lower.resize(6, 0.0);
        polySubtractDouble(lower.data(), 3, b.data(), 5);
        EXPECT_NEAR(evaluate(lower, x), evaluate(a, x) - evaluate(b, x), 1.0e-12);

        std::vector<double> product(a);
        // Degrees add under multiplication: 3 + 5 = 8, so nine coefficients.
        product.resize(9, 0.0);
        polyMultiplyDouble(product.data(), 3, b.data(), 5);
        EXPECT_NEAR(evaluate(product, x), evaluate(a, x) * evaluate(b, x), 1.0e-12);

        // Replacing x by 1.7x multiplies coefficient k by 1.7^k. The scaling by -2 below acts on
        // this result, so its expectation combines both.
        std::vector<double> scaled(a);
        polyScaleArgumentDouble(scaled.data(), 1.7, 3);
        EXPECT_NEAR(evaluate(scaled, x), evaluate(a, 1.7 * x), 1.0e-12);
        polyScaleDouble(scaled.data(), -2.0, 3);
        EXPECT_NEAR(evaluate(scaled, x), -2.0 * evaluate(a, 1.7 * x), 1.0e-12);

        std::vector<double> composed(a);
        // Degrees multiply under composition: 3 * 2 = 6, so seven coefficients.
        composed.resize(7, 0.0);
        polyComposeDouble(composed.data(), 3, q.data(), 2);
        EXPECT_NEAR(evaluate(composed, x), evaluate(a, evaluate(q, x)), 1.0e-12);

        std::vector<double> derivative(b);
        // Differentiating degree 5 leaves five coefficients, which is the returned number, and
        // sets the vacated top one to 0.
        EXPECT_EQ(polyDerivativeDouble(derivative.data(), 5), 5);
        EXPECT_EQ(derivative[5], 0.0);
        // The error of a central difference shrinks with h squared while its rounding error grows
        // as 1 / h, so this check needs a wider bound than the others.
        const double h = 1.0e-6;
        EXPECT_NEAR(evaluate(derivative, x), (evaluate(b, x + h) - evaluate(b, x - h)) / (2 * h), 1.0e-7);

        std::vector<double> integral(b);
        // The integral has one more coefficient than b. The degree passed to polyIntegralDouble is
        // that of the result, 6, not that of b.
        integral.push_back(0.0);
        polyIntegralDouble(integral.data(), 6);
        EXPECT_EQ(integral[0], 0.0);
        std::vector<double> back(integral);
        polyDerivativeDouble(back.data(), 6);
        for (size_t k = 0; k < b.size(); ++k)
            EXPECT_NEAR(back[k], b[k], 1.0e-15);
    }
    // Float variants on one case each.
    std::vector<float> f{1.0f, 2.0f, 3.0f};
    const std::vector<float> g{-1.0f, 1.0f};
    f.resize(4, 0.0f);
    // (1 + 2x + 3x^2)(x - 1) = -1 - x - x^2 + 3x^3. The steps below go on from this same array.
    polyMultiply(f.data(), 2, g.data(), 1);
    EXPECT_EQ(f, (std::vector<float>{-1.0f, -1.0f, -1.0f, 3.0f}));
    polyAdd(f.data(), 3, g.data(), 1);
    EXPECT_EQ(f, (std::vector<float>{-2.0f, 0.0f, -1.0f, 3.0f}));
    // Subtracting g undoes the addition and gives {-1, -1, -1, 3} again, which the factor 2 then
    // doubles.
    polySubtract(f.data(), 3, g.data(), 1);
    polyScale(f.data(), 2.0f, 3);
    EXPECT_EQ(f, (std::vector<float>{-2.0f, -2.0f, -2.0f, 6.0f}));
    // The coefficients are multiplied by 1, 2, 4 and 8, so 6 becomes 48.
    polyScaleArgument(f.data(), 2.0f, 3);
    EXPECT_EQ(f, (std::vector<float>{-2.0f, -4.0f, -8.0f, 48.0f}));
    polyReverse(f.data(), 3);
    EXPECT_EQ(f, (std::vector<float>{48.0f, -8.0f, -4.0f, -2.0f}));
    polyReverse(f.data(), 0);
    EXPECT_EQ(f[0], 48.0f);
    // The result has degree 2 * 1 = 2 and fills three places; the two spare ones have to stay 0.
    std::vector<float> p{1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    polyCompose(p.data(), 2, g.data(), 1); // 1 + (x - 1)^2
    EXPECT_EQ(p, (std::vector<float>{2.0f, -2.0f, 1.0f, 0.0f, 0.0f}));
    // The integral of 3 + 4x is 3x + 2x^2, with 0 as the constant term; the derivative then
    // restores the array.
    std::vector<float> three{3.0f, 4.0f, 0.0f};
    polyIntegral(three.data(), 2);
    EXPECT_EQ(three, (std::vector<float>{0.0f, 3.0f, 2.0f}));
    EXPECT_EQ(polyDerivative(three.data(), 2), 2);
    EXPECT_EQ(three, (std::vector<float>{3.0f, 4.0f, 0.0f}));
}

TEST(PolynomialTools, ChebyshevBasis)
{
    // x^3 = (3 T_1 + T_3) / 4, which gives 0.75 and 0.25.
    std::vector<double> cube{0.0, 0.0, 0.0, 1.0};
    EXPECT_DOUBLE_EQ(polyToChebyshev(cube.data(), 3), 0.0);
    EXPECT_EQ(cube, (std::vector<double>{0.0, 0.75, 0.0, 0.25}));
    chebyshevToPoly(cube.data(), 3);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(cube[k], k == 3 ? 1.0 : 0.0, 1.0e-15);

    for (int n = 0; n <= 12; ++n)
    {
        // T_n needs n + 1 coefficients. They grow quickly while the value stays within [-1, 1]:
        // T_12 has one of 6912, so its terms cancel and the bound must leave room for that.
        std::vector<double> t(static_cast<size_t>(n) + 1);
        chebyshevPolynomialT(t.data(), n);
        for (const double x : {-1.0, -0.6, 0.1, 0.5, 0.93})
            EXPECT_NEAR(evaluate(t, x), std::cos(n * std::acos(x)), 1.0e-12) << n;
    }
    const auto random = randomDoubles(10, 8);
    std::vector<double> a(random);
    polyToChebyshev(a.data(), 9);
    chebyshevToPoly(a.data(), 9);
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], random[k], 1.0e-12);
    // Chebyshev coefficients sum their T_k: evaluate both ways.
    std::vector<double> series(random);
    // The same ten numbers are now read as Chebyshev coefficients; after the conversion,
    // evaluate() can sum them as ordinary powers.
    chebyshevToPoly(series.data(), 9);
    for (const double x : {-0.8, 0.3})
    {
        double direct = 0.0;
        for (int k = 0; k < 10; ++k)
            direct += random[static_cast<size_t>(k)] * std::cos(k * std::acos(x));
        EXPECT_NEAR(evaluate(series, x), direct, 1.0e-12);
    }
}
