// Filter response analysis against direct evaluation of B/A in double and the
// numerical derivative of its phase; filter design against the cookbook
// biquads in double, the bilinear substitution, the Butterworth and Chebyshev
// magnitudes and the roots of the reverse Bessel polynomials found in the test.

#include "dsp/filters/FilterReference.h"
#include "dsp/kit/filters/QXVFilterDesign.h"
#include "dsp/kit/filters/QXVFilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace ref = tessaly::test::reference;

namespace
{
using Complex = std::complex<double>;
constexpr double pi = ref::pi;

// Horner's scheme with c[0] as the constant term: the running value is multiplied by x before the
// next lower coefficient is added. {1, 2, 3} at x = 2 goes 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 =
// 17. An empty vector gives 0.
Complex polynomialAt(const std::vector<double>& c, Complex x)
{
    Complex v = 0.0;
    // The test happens before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index is not used after it wraps.
    for (size_t k = c.size(); k-- > 0;)
        v = v * x + c[k];
    return v;
}

// The digital response B(z^-1) / A(z^-1) at f.
Complex digitalAt(const std::vector<double>& a, const std::vector<double>& b, double f)
{
    // f is in cycles per sample, so z^-1 lies on the unit circle: 1 at f = 0 and -1 at f = 0.5.
    // Both polynomials are in rising powers of z^-1, which lets polynomialAt serve them unchanged.
    const Complex z1 = std::polar(1.0, -2.0 * pi * f);
    return polynomialAt(b, z1) / polynomialAt(a, z1);
}

// A cascade of prototype sections at s: w^2 / (s^2 + (w / Q) s + w^2), or w / (s + w) for Q = 0.
Complex cascadeAt(const std::vector<float>& w, const std::vector<float>& q, Complex s)
{
    // Starting from 1 makes the sections multiply up and gives an empty cascade unity gain. Each
    // section is itself 1 at s = 0, which fixes the level the Chebyshev checks compare with.
    Complex h = 1.0;
    // A q of exactly 0 marks a first-order section and has to be tested first, because the other
    // branch divides by q. Widening w before squaring it keeps float rounding out of the reference
    // value.
    for (size_t i = 0; i < w.size(); ++i)
        h *= q[i] == 0.0f
                 ? static_cast<double>(w[i]) / (s + static_cast<double>(w[i]))
                 : static_cast<double>(w[i]) * w[i] /
                       (s * s + static_cast<double>(w[i] / q[i]) * s + static_cast<double>(w[i]) * w[i]);
    return h;
}

// Expects the kit's coefficients already divided by a[0], so a[0] itself must be 1 and the other
// five compare directly. The tolerance is absolute, and 0 demands exact equality. The checks are
// non-fatal, so one call can report several wrong coefficients.
void expectBiquad(const double* a, const double* b, const ref::Biquad& want, double tolerance,
                  const char* what)
{
    EXPECT_DOUBLE_EQ(a[0], 1.0) << what;
    EXPECT_NEAR(b[0], want.b0, tolerance) << what;
    EXPECT_NEAR(b[1], want.b1, tolerance) << what;
    EXPECT_NEAR(b[2], want.b2, tolerance) << what;
    EXPECT_NEAR(a[1], want.a1, tolerance) << what;
    EXPECT_NEAR(a[2], want.a2, tolerance) << what;
}

// Roots of a polynomial (ascending coefficients) by Durand-Kerner in long double.
std::vector<std::complex<long double>> roots(const std::vector<long double>& c)
{
    // The degree, and so the number of roots: one less than the number of coefficients.
    const int n = static_cast<int>(c.size()) - 1;
    std::vector<std::complex<long double>> z(static_cast<size_t>(n));
    // The starting points must differ from each other, since every step divides by their
    // differences, and must lie off the real axis: with real coefficients, real starts would stay
    // real and could not reach a complex pair. The growing radius and the 0.4 rad offset give
    // both.
    for (int i = 0; i < n; ++i)
        z[static_cast<size_t>(i)] = std::polar(1.0L + 0.1L * i, 0.4L + 2.0L * 3.14159265358979L * i / n);
    const auto p = [&c](std::complex<long double> x)
    {
        std::complex<long double> v = 0.0L;
        for (size_t k = c.size(); k-- > 0;)
            v = v * x + c[k];
        // The correction below holds for a monic polynomial, so the value is divided by the
        // leading coefficient.
        return v / c.back();
    };
    // A fixed number of sweeps with no convergence test. Roots are updated in place, so later ones
    // in a sweep already use the new values of the earlier ones.
    for (int iteration = 0; iteration < 2000; ++iteration)
        for (int i = 0; i < n; ++i)
        {
            // The product of the distances to the other estimates. For degree 1 it stays 1, and
            // the first step z - (z + c0) lands on the root -c0 apart from rounding.
            std::complex<long double> d = 1.0L;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    d *= z[static_cast<size_t>(i)] - z[static_cast<size_t>(j)];
            z[static_cast<size_t>(i)] -= p(z[static_cast<size_t>(i)]) / d;
        }
    return z;
}

// One prototype section in double, with the convention of the kit's arrays: q = 0 means first
// order.
struct Section
{
    double frequency, q;
};

// The Bessel prototype sections from the reverse Bessel polynomial, normalised to -3 dB at 1.
std::vector<Section> besselSections(int n)
{
    // Coefficient k is (2n - k)! / (2^(n - k) k! (n - k)!). For n = 2 that gives 3, 3, 1, the
    // polynomial s^2 + 3 s + 3.
    std::vector<long double> c(static_cast<size_t>(n) + 1);
    // Kept in long double because n = 10 needs 20!, far beyond the range of a 32-bit int.
    const auto factorial = [](int k)
    {
        long double f = 1.0L;
        for (int i = 2; i <= k; ++i)
            f *= i;
        return f;
    };
    for (int k = 0; k <= n; ++k)
        c[static_cast<size_t>(k)] =
            factorial(2 * n - k) / (std::pow(2.0L, n - k) * factorial(k) * factorial(n - k));
    // The squared magnitude of c[0] / polynomial(jw), which is 1 at w = 0. Half power is therefore
    // the value 0.5, and no square root is needed.
    const auto magnitude2 = [&c](long double w)
    {
        std::complex<long double> v = 0.0L;
        for (size_t k = c.size(); k-- > 0;)
            v = v * std::complex<long double>(0.0L, w) + c[k];
        return c[0] * c[0] / std::norm(v);
    };
    // Bisection for the half-power frequency. It relies on the magnitude falling with w, and on lo
    // staying above half power while hi stays below it. For n = 2 it settles near 1.3617, where
    // w^4 + 3 w^2 = 9.
    long double lo = 0.0L, hi = 10.0L;
    for (int i = 0; i < 200; ++i)
    {
        const long double mid = 0.5L * (lo + hi);
        (magnitude2(mid) > 0.5L ? lo : hi) = mid;
    }
    const long double cutoff = 0.5L * (lo + hi);
    std::vector<Section> sections;
    // The roots come in no useful order, so the caller sorts the sections before comparing them.
    for (const auto& r : roots(c))
    {
        // Dividing a root by the cutoff moves the -3 dB point to 1. For n = 2 the roots have
        // modulus sqrt 3, giving a frequency of 1.7321 / 1.3617 = 1.272 and a Q of 1.7321 / 3 =
        // 0.577.
        const auto p = r / cutoff;
        // A real root is found with a tiny imaginary remainder, hence the threshold. Of a
        // conjugate pair only the upper root is kept, so the pair yields one section: s^2 - 2
        // Re(p) s + |p|^2 gives w = |p| and Q = |p| / (-2 Re p).
        if (std::abs(p.imag()) < 1.0e-9L)
            sections.push_back({static_cast<double>(std::abs(p)), 0.0});
        else if (p.imag() > 0.0L)
            sections.push_back(
                {static_cast<double>(std::abs(p)), static_cast<double>(std::abs(p) / (-2.0L * p.real()))});
    }
    return sections;
}
} // namespace

//==============================================================================
TEST(KitFilterResponse, DigitalMagnitudePhaseAndGroupDelay)
{
    // 1 + z^-1 gives 2 at f = 0 and cancels to 0 at f = 0.5. The calls take orders, not
    // coefficient counts, so one coefficient is order 0. The phase at the null is left unchecked
    // because a response of about zero has no meaningful angle.
    const double a1[] = {1.0}, b1[] = {1.0, 1.0};
    const float f[] = {0.0f, 0.5f};
    float m[2], p[2];
    filterResponseDigital(m, p, f, 2, a1, 0, b1, 1);
    EXPECT_NEAR(m[0], 2.0f, 1.0e-6f);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_NEAR(m[1], 0.0f, 1.0e-6f);

    // A pure delay: group delay 1, phase -2 pi f unwrapped past -pi.
    const double delay[] = {0.0, 1.0};
    // The grid runs to f = 0.78, where the phase is about -4.9 rad, so a result wrapped to -pi..pi
    // would fail. Neighbouring points differ by only 0.126 rad, which leaves the unwrapping
    // unambiguous.
    std::vector<float> fs, mags(40), phases(40), groups(40);
    for (int i = 0; i < 40; ++i)
        fs.push_back(0.02f * i);
    filterResponseDigital(mags.data(), phases.data(), fs.data(), 40, a1, 0, delay, 1);
    groupDelayDigital(groups.data(), fs.data(), 40, a1, 0, delay, 1);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_NEAR(mags[static_cast<size_t>(i)], 1.0f, 1.0e-6f);
        EXPECT_NEAR(phases[static_cast<size_t>(i)], -2.0 * pi * fs[static_cast<size_t>(i)], 1.0e-5) << i;
        EXPECT_NEAR(groups[static_cast<size_t>(i)], 1.0f, 1.0e-5f) << i;
    }

    // A resonant biquad against direct evaluation and the phase slope.
    const auto bq = ref::cookbook(4, 48000.0, 3000.0, 4.0, 2.0);
    // The reference biquad holds no a0, so the leading 1 is put in here to make a full denominator
    // of order 2.
    const std::vector<double> a{1.0, bq.a1, bq.a2}, b{bq.b0, bq.b1, bq.b2};
    std::vector<float> grid;
    for (int i = 0; i <= 100; ++i)
        grid.push_back(0.004f * i);
    std::vector<float> gm(grid.size()), gp(grid.size()), gd(grid.size());
    filterResponseDigital(gm.data(), gp.data(), grid.data(), static_cast<int>(grid.size()), a.data(), 2,
                          b.data(), 2);
    groupDelayDigital(gd.data(), grid.data(), static_cast<int>(grid.size()), a.data(), 2, b.data(), 2);
    for (size_t i = 0; i < grid.size(); ++i)
    {
        const Complex h = digitalAt(a, b, grid[i]);
        // The tolerance scales with the magnitude, so the peak and the flat parts are held to the
        // same relative error.
        EXPECT_NEAR(gm[i], std::abs(h), 1.0e-5 * std::abs(h));
        // The kit's phase is unwrapped along the grid while std::arg stays within -pi..pi, so they
        // may differ by whole turns. The remainder removes those before comparing.
        EXPECT_NEAR(std::remainder(gp[i] - std::arg(h), 2.0 * pi), 0.0, 1.0e-5);
        const double step = 1.0e-6;
        // A central difference of the phase. The remainder removes a 2 pi jump if the two angles
        // straddle the cut. Dividing by 2 * step gives radians per unit of f, and by 2 pi the
        // slope in samples; group delay is its negative. The pure delay above, with phase -2 pi f,
        // gives 1 this way.
        const double slope = std::remainder(std::arg(digitalAt(a, b, grid[i] + step)) -
                                                std::arg(digitalAt(a, b, grid[i] - step)),
                                            2.0 * pi) /
                             (2.0 * step) / (2.0 * pi);
        EXPECT_NEAR(gd[i], -slope, 1.0e-3) << grid[i];
    }
    // One frequency: the plain phase; an order of 0 uses c[0] alone.
    const float one[] = {0.3f};
    float om, op;
    // Cut to order 0, the numerator keeps only delay[0] = 0, so the magnitude is exactly 0.
    // Reading delay[1] as well would give 1.
    filterResponseDigital(&om, &op, one, 1, a1, -1, delay, 0);
    EXPECT_EQ(om, 0.0f);
    filterResponseDigital(&om, &op, one, 1, a1, 0, b.data(), 0);
    EXPECT_NEAR(om, bq.b0, 1.0e-6);
    // A count of 0 must leave both outputs alone, so one variable can stand for the two.
    float untouched = 5.0f;
    filterResponseDigital(&untouched, &untouched, one, 0, a1, 0, b1, 1);
    EXPECT_EQ(untouched, 5.0f);
}

TEST(KitFilterResponse, AnalogMagnitudeAndGroupDelay)
{
    // 1 / (s^2 + sqrt 2 s + 1): -3 dB at 1 rad/s, group delay (sqrt 2 (1 + w^2)) / (1 + w^4).
    const float a[] = {1.0f, 1.4142135f, 1.0f}, b[] = {1.0f};
    // The call converts the frequencies from Hz to rad/s in place, so f holds 2 pi f afterwards.
    // The third entry becomes 1 rad/s, where the response is 1 / (j sqrt 2): magnitude 0.7071,
    // phase -pi / 2.
    std::vector<float> f{0.0f, 0.05f, 1.0f / 6.2831855f, 0.5f}, m(4), p(4);
    filterResponseAnalog(m.data(), p.data(), f.data(), 4, a, 2, b, 0);
    EXPECT_NEAR(f[2], 1.0f, 1.0e-6f);
    EXPECT_NEAR(m[2], std::sqrt(0.5), 1.0e-6);
    EXPECT_NEAR(p[2], -pi / 2.0, 1.0e-5);
    // A fresh list in Hz, because f has already been overwritten. groupDelayAnalog converts its
    // list too, so g[i] is read as rad/s below.
    std::vector<float> g{0.0f, 0.05f, 1.0f / 6.2831855f, 0.5f}, d(4);
    groupDelayAnalog(d.data(), g.data(), 4, a, 2, b, 0);
    for (size_t i = 0; i < 4; ++i)
    {
        const double w = g[i];
        EXPECT_NEAR(d[i], std::sqrt(2.0) * (1.0 + w * w) / (1.0 + w * w * w * w), 1.0e-5) << i;
        const double wm = f[i];
        EXPECT_NEAR(m[i], 1.0 / std::sqrt(1.0 + wm * wm * wm * wm), 1.0e-6) << i;
    }
    // The in-place conversion also holds for a single frequency: 1 Hz comes back as 2 pi.
    std::vector<float> single{1.0f};
    float sm, sp;
    filterResponseAnalog(&sm, &sp, single.data(), 1, a, 2, b, 0);
    EXPECT_FLOAT_EQ(single[0], 6.2831855f);
}

//==============================================================================
TEST(FilterDesign, BiquadsAreTheCookbooks)
{
    double a[3], b[3];
    // Worked by hand: w0 is pi / 2, so its cosine is 0 and alpha is 1 / (2 * 0.7071) = 0.7071.
    // Dividing by 1 + alpha gives b0 = 0.5 / 1.7071 = 0.29289, b1 = 0.58579, a1 = 0 and a2 =
    // 0.2929 / 1.7071 = 0.17157.
    designBiquadDigital(a, b, 0.25, 0.70710677, 0, 0.0);
    expectBiquad(a, b, {0.29289, 0.58579, 0.29289, 0.0, 0.17157}, 1.0e-5, "lowpass at a quarter");

    // Low, high and shelves from Q at any frequency.
    struct QCase
    {
        // The kit and the reference number their filter types differently, so each case pairs the
        // two numbers.
        int kit, reference;
    };
    for (const auto& c : {QCase{0, 0}, QCase{2, 2}, QCase{4, 5}, QCase{5, 6}})
        for (const double f : {0.01, 0.1, 0.25, 0.4})
            for (const double q : {0.5, 0.70710677, 3.0})
            {
                // The kit takes the gain in dB and the reference a linear factor, 10^(6 / 20) =
                // 1.995. A sample rate of 1 makes the reference frequency cycles per sample as
                // well.
                designBiquadDigital(a, b, f, q, c.kit, 6.0);
                expectBiquad(a, b, ref::cookbook(c.reference, 1.0, f, q, std::pow(10.0, 6.0 / 20.0)), 1.0e-5,
                             "Q types");
            }
    // Bandpass, notch, peaking and all-pass from the bandwidth in octaves.
    const double f = 0.005, w0 = 2.0 * pi * f;
    for (const auto& c : {QCase{1, 7}, QCase{3, 3}, QCase{6, 4}, QCase{7, 8}})
        for (const double q : {0.7, 2.0, -1.0, -0.3})
        {
            // A positive q is a Q and is converted to octaves; a negative one is the bandwidth
            // itself with its sign turned. Q = 2 gives 2.885 * asinh(0.25) = 0.714 octaves, and
            // -0.3 means 0.3 octaves.
            const double octaves = q > 0 ? 2.0 / std::log(2.0) * std::asinh(1.0 / (2.0 * q)) : -q;
            // The factor w0 / sin(w0) corrects the bandwidth for the bilinear warping. At this low
            // f it is about 1.00016, so alpha stays close to sin(w0) / (2 Q).
            const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / std::sin(w0));
            designBiquadDigital(a, b, f, q, c.kit, -4.0);
            expectBiquad(a, b, ref::cookbookFromAlpha(c.reference, w0, alpha, std::pow(10.0, -4.0 / 20.0)),
                         1.0e-5, "bandwidth types");
        }
    // Type 8 lies past the types tested above and must give the identity exactly, hence the zero
    // tolerance.
    designBiquadDigital(a, b, 0.1, 1.0, 8, 3.0);
    expectBiquad(a, b, {1.0, 0.0, 0.0, 0.0, 0.0}, 0.0, "pass-through");
}

TEST(FilterDesign, FirstOrderDigitalSections)
{
    float a[2], b[2];
    // At a quarter of the sample rate the first-order all-pass coefficient vanishes and the
    // section becomes a pure one-sample delay, b = {0, 1} and a = {1, 0}.
    designFirstOrderDigital(a, b, 0.25f, 7, 0.0f);
    EXPECT_NEAR(b[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR(a[1], 0.0f, 1.0e-6f);
    EXPECT_EQ(b[1], 1.0f);
    for (const float f : {0.01f, 0.1f, 0.3f})
    {
        const struct
        {
            // As in the biquad test, the kit's type number beside the reference's.
            int kit, reference;
        } pairs[] = {{0, 9}, {2, 10}, {7, 11}};
        for (const auto& p : pairs)
        {
            designFirstOrderDigital(a, b, f, p.kit, 0.0f);
            const auto want = ref::cookbook(p.reference, 1.0, f, 1.0);
            EXPECT_NEAR(b[0], want.b0, 1.0e-6);
            EXPECT_NEAR(b[1], want.b1, 1.0e-6);
            EXPECT_NEAR(a[1], want.a1, 1.0e-6);
        }
        // Shelves: the gain at one end, unity at the other.
        designFirstOrderDigital(a, b, f, 4, 12.0f);
        // At f = 0, z^-1 is 1 and the response is (b0 + b1) / (1 + a1); at f = 0.5 it is -1 and
        // the signs alternate. Type 4 must reach 12 dB, a factor of 3.981, at the low end, and
        // type 5 at the high end.
        EXPECT_NEAR((b[0] + b[1]) / (1.0f + a[1]), std::pow(10.0, 12.0 / 20.0), 1.0e-4);
        EXPECT_NEAR((b[0] - b[1]) / (1.0f - a[1]), 1.0, 1.0e-5);
        designFirstOrderDigital(a, b, f, 5, 12.0f);
        EXPECT_NEAR((b[0] + b[1]) / (1.0f + a[1]), 1.0, 1.0e-5);
        EXPECT_NEAR((b[0] - b[1]) / (1.0f - a[1]), std::pow(10.0, 12.0 / 20.0), 1.0e-4);
    }
    // Type 3 gives no first-order filter here but an exact identity.
    designFirstOrderDigital(a, b, 0.1f, 3, 0.0f);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[1], 0.0f);
}

TEST(FilterDesign, AnalogSectionsHaveTheirGains)
{
    // Takes the denominator first and uses one order for both polynomials. The frequency is copied
    // into a local because filterResponseAnalog overwrites it with rad/s.
    const auto gainAt = [](const float* d, const float* n, int order, double hz)
    {
        float f = static_cast<float>(hz), m, p;
        filterResponseAnalog(&m, &p, &f, 1, d, order, n, order);
        return static_cast<double>(m);
    };
    constexpr float f0 = 100.0f, q = 2.0f, db = 6.0f;
    const double g = std::pow(10.0, db / 20.0);
    float d[3], n[3];
    // In w^2 / (s^2 + (w / Q) s + w^2) the s^2 and w^2 terms cancel at s = jw, which leaves a
    // magnitude of Q. That is why types 0 and 2 must give 2 at f0 but unity deep in their pass
    // bands.
    designSecondOrderAnalog(d, n, f0, q, 0, db);
    EXPECT_NEAR(gainAt(d, n, 2, 0.0), 1.0, 1.0e-6);
    EXPECT_NEAR(gainAt(d, n, 2, f0), q, 1.0e-4);
    designSecondOrderAnalog(d, n, f0, q, 1, db);
    EXPECT_NEAR(gainAt(d, n, 2, f0), 1.0, 1.0e-5);
    designSecondOrderAnalog(d, n, f0, q, 2, db);
    EXPECT_NEAR(gainAt(d, n, 2, f0), q, 1.0e-4);
    EXPECT_NEAR(gainAt(d, n, 2, 1.0e5), 1.0, 1.0e-4);
    designSecondOrderAnalog(d, n, f0, q, 3, db);
    EXPECT_NEAR(gainAt(d, n, 2, f0), 0.0, 1.0e-4);
    // Shelves reach their end gains only in the limit, so they are measured four decades from f0
    // on either side, with a looser tolerance at the top.
    designSecondOrderAnalog(d, n, f0, q, 4, db);
    EXPECT_NEAR(gainAt(d, n, 2, 0.01), g, 1.0e-4);
    EXPECT_NEAR(gainAt(d, n, 2, 1.0e6), 1.0, 1.0e-3);
    designSecondOrderAnalog(d, n, f0, q, 5, db);
    EXPECT_NEAR(gainAt(d, n, 2, 0.01), 1.0, 1.0e-4);
    EXPECT_NEAR(gainAt(d, n, 2, 1.0e6), g, 1.0e-3);
    // The negative q is accepted here too. The gain at the centre of a peak does not depend on its
    // width, so g is expected whatever bandwidth it stands for.
    designSecondOrderAnalog(d, n, f0, -1.0f, 6, db);
    EXPECT_NEAR(gainAt(d, n, 2, f0), g, 1.0e-4);
    designSecondOrderAnalog(d, n, f0, q, 7, db);
    for (const double hz : {1.0, 100.0, 3000.0})
        EXPECT_NEAR(gainAt(d, n, 2, hz), 1.0, 1.0e-5);
    // As in the digital design, a type outside the list passes the signal unchanged.
    designSecondOrderAnalog(d, n, f0, q, 9, db);
    EXPECT_NEAR(gainAt(d, n, 2, 37.0), 1.0, 1.0e-6);

    designFirstOrderAnalog(d, n, f0, 0, db);
    EXPECT_NEAR(gainAt(d, n, 1, f0), std::sqrt(0.5), 1.0e-5);
    designFirstOrderAnalog(d, n, f0, 2, db);
    EXPECT_NEAR(gainAt(d, n, 1, f0), std::sqrt(0.5), 1.0e-5);
    designFirstOrderAnalog(d, n, f0, 4, db);
    EXPECT_NEAR(gainAt(d, n, 1, 0.0), g, 1.0e-4);
    designFirstOrderAnalog(d, n, f0, 5, db);
    EXPECT_NEAR(gainAt(d, n, 1, 1.0e7), g, 1.0e-3);
    designFirstOrderAnalog(d, n, f0, 7, db);
    EXPECT_NEAR(gainAt(d, n, 1, 321.0), 1.0, 1.0e-6);
}

TEST(FilterDesign, BilinearTransformIsTheSubstitution)
{
    const float analogA[] = {2.0e6f, 3.0e3f, 1.5f, 1.0f}, analogB[] = {1.0e6f, 0.0f, 2.0f, 0.5f};
    constexpr double rate = 48000.0;
    double a[4], b[4];
    // Order 3 means four coefficients in each array, in rising powers of s on the way in and of
    // z^-1 on the way out, normalised to a[0] = 1.
    bilinearTransform(a, b, analogA, analogB, 3, rate);
    EXPECT_EQ(a[0], 1.0);
    for (const double f : {0.01, 0.1, 0.3})
    {
        const Complex z1 = std::polar(1.0, -2.0 * pi * f);
        // On the unit circle this is s = j 2 rate tan(pi f), for example about 31192j at f = 0.1.
        // Evaluating the analog polynomials there must match the digital response at f without
        // designing anything twice.
        const Complex s = 2.0 * rate * (1.0 - z1) / (1.0 + z1);
        const std::vector<double> aa(analogA, analogA + 4), ab(analogB, analogB + 4);
        const Complex want = polynomialAt(ab, s) / polynomialAt(aa, s);
        // A pointer is not a double, so these braces pick the vector's range constructor and copy
        // four coefficients.
        const Complex got = digitalAt({a, a + 4}, {b, b + 4}, f);
        EXPECT_NEAR(std::abs(got - want), 0.0, 1.0e-9 * std::abs(want)) << f;
    }
    const float constantA[] = {4.0f}, constantB[] = {2.0f};
    // At order 0 no s is left to substitute: the result is the ratio 2 / 4 = 0.5, and the rate has
    // no influence.
    bilinearTransform(a, b, constantA, constantB, 0, rate);
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(b[0], 0.5);
}

TEST(FilterDesign, ButterworthAndChebyshevPrototypes)
{
    std::vector<float> w(2), q(2);
    // Order 3 fills two sections: the pair first, with Q = 1 from poles 60 degrees off the
    // negative real axis, then the real pole, marked by q = 0.
    prototypeButterworth(w.data(), q.data(), 3);
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    EXPECT_FLOAT_EQ(q[0], 1.0f);
    EXPECT_FLOAT_EQ(w[1], 1.0f);
    EXPECT_EQ(q[1], 0.0f);
    prototypeButterworth(w.data(), q.data(), 2);
    EXPECT_FLOAT_EQ(q[0], 0.70710677f);
    for (int order = 1; order <= 8; ++order)
    {
        // (order + 1) / 2 counts a lone real pole as a section of its own: order 4 needs 2, order
        // 5 needs 3.
        std::vector<float> sw(static_cast<size_t>((order + 1) / 2)), sq(sw.size());
        prototypeButterworth(sw.data(), sq.data(), order);
        for (const double x : {0.1, 0.5, 1.0, 2.0, 5.0})
            EXPECT_NEAR(std::abs(cascadeAt(sw, sq, Complex(0.0, x))),
                        1.0 / std::sqrt(1.0 + std::pow(x, 2 * order)), 1.0e-6)
                << order << " at " << x;
        for (const float ripple : {0.5f, 1.0f, 3.0f})
        {
            prototypeChebyshev(sw.data(), sq.data(), ripple, order);
            // Tracks the lowest and highest gain from 0 to the band edge at 1; their distance is
            // the ripple.
            double low = 1e9, high = -1e9;
            for (int i = 0; i <= 4000; ++i)
            {
                const double db = 20.0 * std::log10(std::abs(cascadeAt(sw, sq, Complex(0.0, i / 4000.0))));
                low = std::min(low, db);
                high = std::max(high, db);
            }
            if (order >= 2)
            {
                EXPECT_NEAR(high - low, ripple, 0.01) << order << " order, " << ripple << " dB";
            }
            // Sections have unity gain at 0, which for odd orders is a ripple maximum, so the edge
            // lies at -ripple. For even orders it is a minimum, so the band ripples upward and the
            // edge returns to 0 dB: order 2 with 3 dB spans 0 to +3 dB.
            const double edge = 20.0 * std::log10(std::abs(cascadeAt(sw, sq, Complex(0.0, 1.0))));
            EXPECT_NEAR(edge, order % 2 == 1 ? -ripple : 0.0, 0.01) << order << " order, " << ripple << " dB";
        }
    }
}

TEST(FilterDesign, BesselPrototypesFromTheReverseBesselPolynomial)
{
    for (int order = 2; order <= 10; ++order)
    {
        const size_t count = static_cast<size_t>((order + 1) / 2);
        std::vector<float> w(count), q(count);
        prototypeBessel(w.data(), q.data(), order);
        auto want = besselSections(order);
        // Fatal, because the loops below index both lists up to count.
        ASSERT_EQ(want.size(), count) << order;
        std::vector<Section> got;
        for (size_t i = 0; i < count; ++i)
            got.push_back({w[i], q[i]});
        // Sorting by Q pairs the sections whatever order each side produces; a first-order
        // section, with q = 0, comes first.
        const auto byQ = [](const Section& x, const Section& y) { return x.q < y.q; };
        std::sort(want.begin(), want.end(), byQ);
        std::sort(got.begin(), got.end(), byQ);
        const double tolerance = order == 10 ? 1.0e-2 : 2.0e-3;
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_NEAR(got[i].frequency, want[i].frequency, tolerance * want[i].frequency)
                << order << " " << i;
            // The floor of 0.5 keeps the tolerance from shrinking to zero for the q = 0 section,
            // where it becomes 0.001 at the usual 2.0e-3.
            EXPECT_NEAR(got[i].q, want[i].q, tolerance * std::max(want[i].q, 0.5)) << order << " " << i;
        }
    }
    // Order 13 has (13 + 1) / 2 = 7 sections. The last two must come back with the largest float
    // as their frequency rather than keep the -1 placed here.
    std::vector<float> w(7, -1.0f), q(7, -1.0f);
    prototypeBessel(w.data(), q.data(), 13);
    EXPECT_EQ(w[5], 3.4028235e38f);
    EXPECT_EQ(w[6], 3.4028235e38f);
    EXPECT_EQ(q[6], 0.0f);
    // Order 0 has no sections, so nothing may be written, and one buffer can serve as both
    // outputs.
    std::vector<float> untouched(2, -1.0f);
    prototypeBessel(untouched.data(), untouched.data(), 0);
    EXPECT_EQ(untouched, std::vector<float>(2, -1.0f));
}

TEST(FilterDesign, ScalingAndBandpassTransform)
{
    std::vector<float> w{1.0f, 2.0f};
    // A rate of 0 turns prewarping off, so the cutoff is returned as given and the frequencies are
    // simply multiplied by it.
    EXPECT_EQ(prototypeScaleLowpass(w.data(), 1000.0f, 2, 0.0f), 1000.0f);
    EXPECT_EQ(w, (std::vector<float>{1000.0f, 2000.0f}));
    // With a rate the cutoff is prewarped first, to about 1001.43 here. Highpass scaling divides
    // the cutoff by each frequency, and w[0] is still 1000 from the call above, so it becomes
    // about 1.00143.
    const float warpedCutoff = prototypeScaleHighpass(w.data(), 1000.0f, 2, 48000.0f);
    EXPECT_NEAR(warpedCutoff, 48000.0 / pi * std::tan(pi * 1000.0 / 48000.0), 1.0e-2);
    EXPECT_NEAR(w[0], warpedCutoff / 1000.0f, 1.0e-6f);

    // Butterworth 2 around 1000 with bandwidth 100: equal Qs, frequencies multiplying to 1000^2,
    // unity at the centre and -3 dB at the band edges.
    std::vector<float> f(2), q(2), g(2);
    prototypeButterworth(f.data(), q.data(), 2);
    // Works in place and turns each prototype section into two, so the arrays need twice the
    // section count passed in, which is 1 here.
    prototypeToBandpass(f.data(), q.data(), g.data(), 1000.0f, 100.0f, 1, 0.0f);
    EXPECT_FLOAT_EQ(q[0], q[1]);
    EXPECT_NEAR(static_cast<double>(f[0]) * f[1], 1.0e6, 1.0);
    const auto bandpass = [&](double x)
    {
        Complex h = 1.0;
        const Complex s(0.0, x);
        for (size_t i = 0; i < 2; ++i)
        {
            // f / q is the section's bandwidth; at its own centre a section has gain g.
            // Frequencies stay in Hz throughout, since a common factor of 2 pi would cancel.
            const double bandwidth = static_cast<double>(f[i]) / q[i];
            h *= static_cast<double>(g[i]) * bandwidth * s /
                 (s * s + bandwidth * s + static_cast<double>(f[i]) * f[i]);
        }
        return std::abs(h);
    };
    EXPECT_NEAR(bandpass(1000.0), 1.0, 1.0e-4);
    // The edges lie 100 apart and multiply to 1000^2, so the lower is sqrt(1000^2 + 50^2) - 50 =
    // 951.25 and the upper 1051.25. They are not 950 and 1050.
    const double lowEdge = std::sqrt(1.0e6 + 2500.0) - 50.0, highEdge = lowEdge + 100.0;
    EXPECT_NEAR(bandpass(lowEdge), std::sqrt(0.5), 1.0e-4);
    EXPECT_NEAR(bandpass(highEdge), std::sqrt(0.5), 1.0e-4);

    // A first-order section becomes one at the centre.
    std::vector<float> f3(4), q3(4), g3(4);
    prototypeButterworth(f3.data(), q3.data(), 3);
    // Order 3 passes two sections and leaves room for four. The pair fills entries 0 and 1. The
    // real pole needs only entry 2, with Q = 500 / 50 = 10, and entry 3 is marked by q = 0.
    prototypeToBandpass(f3.data(), q3.data(), g3.data(), 500.0f, 50.0f, 2, 0.0f);
    EXPECT_EQ(f3[2], 500.0f);
    EXPECT_EQ(f3[3], 500.0f);
    EXPECT_FLOAT_EQ(q3[2], 10.0f);
    EXPECT_EQ(q3[3], 0.0f);
    EXPECT_EQ(g3[2], 1.0f);
}
