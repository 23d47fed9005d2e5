// The half-band designer: designs evaluated as 0.5 |A0(z^2) +- z^-1 A1(z^2)|
// in long double over their stopbands, section delays against the phase and
// the numerical derivative of the unwrapped phase of (a + z^-2) / (1 + a z^-2),
// and the bisection for a wanted delay with its statuses.

#include "dsp/kit/filters/QXVHalfbandDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<long double>;
constexpr long double piLong = 3.141592653589793238462643383279502884L;

// Takes f in cycles per sample, so z^-2 is exp(-4 pi i f). For real a the magnitude is 1 and only
// the phase moves: at f = 0 the value is 1 for each a used here, at f = 0.25 it is (a - 1) / (1 -
// a) = -1.
Complex section(long double a, long double f)
{
    const Complex z2 = std::polar(1.0L, -4.0L * piLong * f);
    return (a + z2) / (1.0L + a * z2);
}

// 0.5 (A0(z^2) + sign z^-1 A1(z^2)), even coefficients in A0.
Complex halfband(const std::vector<double>& c, long double f, int sign)
{
    // Both branches start at 1, so a design with a single coefficient leaves A1 = 1 and its second
    // path is the bare unit delay.
    Complex a0 = 1.0L, a1 = 1.0L;
    for (size_t i = 0; i < c.size(); ++i)
        (i % 2 == 0 ? a0 : a1) *= section(c[i], f);
    // At f = 0 both products and the delay are 1, so sign +1 gives 1 (lowpass) and sign -1 gives 0
    // (highpass). At f = 0.5 the delay is -1 and the two change places.
    return 0.5L * (a0 + static_cast<long double>(sign) * std::polar(1.0L, -2.0L * piLong * f) * a1);
}

// The continuous phase of a product of sections and `extraDelay` unit delays,
// unwrapped from f = 0 up to f.
long double unwrappedPhase(const std::vector<double>& c, long double f, bool withPathOne = false)
{
    // Unwrapping holds only while the phase moves by less than pi per step. The steepest section
    // used below, |a| = 0.95, delays by at most 2 * 1.95 / 0.05 = 78 samples, about 0.055 rad per
    // step for f = 0.45.
    constexpr int steps = 4000;
    long double phase = 0.0L, previous = 0.0L;
    for (int s = 1; s <= steps; ++s)
    {
        // The grid starts one step above 0, because the phase at f = 0 is known to be 0 for a
        // product of sections and for the lowpass sum.
        const long double g = f * s / steps;
        Complex h = 1.0L;
        for (size_t i = 0; i < c.size(); ++i)
            h *= section(c[i], g);
        // The lowpass sum replaces the product of sections instead of multiplying it.
        if (withPathOne)
            h = halfband(c, g, 1);
        const long double p = std::arg(h);
        long double d = p - previous;
        // Brings a jump across the cut of arg back to the true small step: from -3.1 to 3.1 the
        // difference 6.2 becomes about -0.083.
        while (d > piLong)
            d -= 2.0L * piLong;
        while (d < -piLong)
            d += 2.0L * piLong;
        phase += d;
        previous = p;
    }
    return phase;
}
} // namespace

TEST(HalfbandDesign, SmallDesignsHaveOneCoefficient)
{
    EXPECT_EQ(halfbandCoefficientCount(3.0, 0.4), 1);
    double k, q;
    halfbandTransitionParameters(k, q, 0.4);
    // One coefficient makes a filter of order 3: two from the section in z^-2 and one from the
    // unit delay of the other path.
    EXPECT_EQ(halfbandOrder(3.0, q), 3);
    double c[4] = {};
    EXPECT_EQ(halfbandDesign(c, 3.0, 0.4), 1);
    EXPECT_GT(c[0], 0.0);
    EXPECT_LT(c[0], 1.0);
}

TEST(HalfbandDesign, CountReachesTheAttenuationOverTheStopband)
{
    for (const double attenuation : {40.0, 60.0, 80.0, 100.0, 120.0})
        for (const double transition : {0.01, 0.02, 0.05, 0.1, 0.2})
        {
            const int count = halfbandCoefficientCount(attenuation, transition);
            ASSERT_GE(count, 1);
            EXPECT_GE(halfbandAttenuationForCount(count, transition), attenuation);
            std::vector<double> c(static_cast<size_t>(count));
            halfbandDesignForCount(c.data(), count, transition);
            // Decibels to amplitude, 40 dB giving 0.01, with a relative allowance of 1e-6 for
            // coefficients rounded to double.
            const long double limit = std::pow(10.0L, -attenuation / 20.0L) * (1.0L + 1.0e-6L);
            long double worstLow = 0.0L, worstHigh = 0.0L;
            for (int i = 0; i < 4096; ++i)
            {
                const long double u = static_cast<long double>(i) / 4095.0L;
                // The stopband runs from half a transition above 0.25 up to 0.5, for example 0.30
                // to 0.5 at transition 0.1. Dividing by 4095 puts a point on both edges, and the
                // lower edge must be among them because the limit is tightest to meet there.
                const long double stop = 0.25L + transition / 2.0L + u * (0.25L - transition / 2.0L);
                worstLow = std::max(worstLow, std::abs(halfband(c, stop, 1)));
                // The highpass is checked at the mirrored frequency, so its stopband runs from
                // 0.25 - transition / 2 down to 0.
                worstHigh = std::max(worstHigh, std::abs(halfband(c, 0.5L - stop, -1)));
            }
            EXPECT_LE(worstLow, limit) << attenuation << " dB, transition " << transition;
            EXPECT_LE(worstHigh, limit) << attenuation << " dB, transition " << transition;
            // Power complementary: the passband falls short of 1 by at most the stopband ripple squared.
            const long double pass = std::abs(halfband(c, 0.1L * (0.25L - transition / 2.0L), 1));
            EXPECT_LE(pass, 1.0L + 1.0e-12L);
            // The squared magnitudes at f and 0.5 - f add up to 1, so a ripple d costs 1 - sqrt(1
            // - d^2), about d^2 / 2. For 40 dB that is 5e-5, within the 1e-4 allowed.
            EXPECT_LE(1.0L - pass, limit * limit);
        }
}

TEST(HalfbandDesign, DesignDerivesItsCountFromTheAttenuation)
{
    // The design call is given no capacity, so the array has to be larger than any count this
    // specification needs.
    std::vector<double> c(64);
    const int count = halfbandDesign(c.data(), 90.0, 0.05);
    EXPECT_EQ(count, halfbandCoefficientCount(90.0, 0.05));
    std::vector<double> direct(static_cast<size_t>(count));
    halfbandDesignForCount(direct.data(), count, 0.05);
    // Compared exactly: both entry points have to arrive at the same doubles, not merely close
    // ones.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(c[static_cast<size_t>(i)], direct[static_cast<size_t>(i)]);
    // The ascending order matters to users of the array, since even and odd positions are dealt to
    // different branches.
    for (int i = 1; i < count; ++i)
        EXPECT_GT(c[static_cast<size_t>(i)], c[static_cast<size_t>(i - 1)]);
}

TEST(HalfbandDesign, SectionDelaysMatchThePhase)
{
    for (const double a : {0.05, 0.3, 0.7, 0.95})
    {
        // At f = 0 phase over frequency is 0 / 0, so the limit 2 (1 - a) / (1 + a) is expected,
        // for example 1.077 samples at a = 0.3.
        EXPECT_DOUBLE_EQ(halfbandUnitPhaseDelay(a, 0.0, false), (a - 1.0) * -2.0 / (a + 1.0));
        for (const double f : {0.01, 0.1, 0.2, 0.3, 0.45})
        {
            const long double w = 2.0L * piLong * f;
            // (a + z^-2) / (1 + a z^-2): minus the unwrapped phase over the angular frequency.
            const std::vector<double> c{a};
            EXPECT_NEAR(halfbandUnitPhaseDelay(a, f, false), static_cast<double>(-unwrappedPhase(c, f) / w),
                        1.0e-9)
                << a << " at " << f;
            // Inverted, z^-2 negated: (a - z^-2) / (1 - a z^-2), its phase taken in (0, 2 pi].
            const Complex z2 = std::polar(1.0L, -2.0L * w);
            const long double al = a;
            // Near f = 0 this value is close to -1, a phase near pi. With the phase kept positive,
            // the expected delay is negative, near -0.5 / f at low frequencies.
            long double phase = std::arg((al - z2) / (1.0L - al * z2));
            if (phase <= 0.0L)
                phase += 2.0L * piLong;
            EXPECT_NEAR(halfbandUnitPhaseDelay(a, f, true), static_cast<double>(-phase / w), 1.0e-9)
                << a << " at " << f << " inverted";
            // Group delays: the numerical derivative of the unwrapped phase (the sign does not change it).
            for (const bool inverted : {false, true})
            {
                // (a - z^-2) / (1 - a z^-2) equals minus the section with coefficient -a, so
                // negating a is enough to reuse the unwrapping.
                const std::vector<double> section{inverted ? -a : a};
                const long double h = 1.0e-6L;
                // Central difference: 2 h turns it into a slope per cycle, and 2 pi into one per
                // radian, which is a delay in samples.
                const long double slope = (unwrappedPhase(section, f + h) - unwrappedPhase(section, f - h)) /
                                          (2.0L * h) / (2.0L * piLong);
                EXPECT_NEAR(halfbandUnitGroupDelay(a, f, inverted), static_cast<double>(-slope), 1.0e-6)
                    << a << " at " << f << (inverted ? " inverted" : "");
            }
        }
    }
}

TEST(HalfbandDesign, FilterPhaseDelayIsTheLowpassOne)
{
    std::vector<double> c(8);
    halfbandDesignForCount(c.data(), 8, 0.05);
    for (const double f : {0.02, 0.1, 0.2})
    {
        // The three frequencies lie below the passband edge 0.25 - 0.025 = 0.225. There the two
        // paths nearly agree in phase, so their sum stays near magnitude 1 and its phase has no
        // jumps.
        const long double want = -unwrappedPhase(c, f, true) / (2.0L * piLong * f);
        EXPECT_NEAR(halfbandPhaseDelay(c.data(), 8, f, false), static_cast<double>(want), 1.0e-6) << f;
    }
    // The group delay is pinned to the sum over the sections at even positions, the A0 path alone,
    // unlike the phase delay above, which belongs to the sum of both paths.
    double even = 0.0;
    for (int i = 0; i < 8; i += 2)
        even += halfbandUnitGroupDelay(c[static_cast<size_t>(i)], 0.1, false);
    EXPECT_DOUBLE_EQ(halfbandGroupDelay(c.data(), 8, 0.1, false), even);
}

TEST(HalfbandDesign, DesignsForAWantedDelay)
{
    constexpr int count = 6;
    constexpr double f = 0.05, a = 0.02, b = 0.2;
    std::vector<double> c(count);
    halfbandDesignForCount(c.data(), count, a);
    const double delayA = halfbandPhaseDelay(c.data(), count, f, false);
    halfbandDesignForCount(c.data(), count, b);
    const double delayB = halfbandPhaseDelay(c.data(), count, f, false);
    // Without two different end values the midpoint would not lie strictly between them and the
    // search below would have no target.
    ASSERT_NE(delayA, delayB);
    const double wanted = 0.5 * (delayA + delayB);

    double attenuation = 0.0, transition = 0.0;
    EXPECT_EQ(halfbandDesignForPhaseDelay(c.data(), &attenuation, &transition, count, wanted, f, 1.0e-9, 0.0,
                                          1000.0, a, b),
              halfbandDelayFound);
    // On success the array is left holding the design that meets the delay, so it can be measured
    // directly.
    EXPECT_NEAR(halfbandPhaseDelay(c.data(), count, f, false), wanted, 1.0e-9);
    EXPECT_GT(transition, std::min(a, b));
    EXPECT_LT(transition, std::max(a, b));
    EXPECT_DOUBLE_EQ(attenuation, halfbandAttenuationForCount(count, transition));
    // Both result pointers may be null, and the transition bounds may come in either order.
    EXPECT_EQ(
        halfbandDesignForPhaseDelay(c.data(), nullptr, nullptr, count, wanted, f, 1.0e-9, 0.0, 1000.0, b, a),
        halfbandDelayFound);

    // Bounds, attenuation range, convergence and count.
    EXPECT_EQ(
        halfbandDesignForPhaseDelay(c.data(), nullptr, nullptr, count, delayA, f, 1.0e-9, 0.0, 1000.0, a, b),
        halfbandDelayOutsideBounds);
    // A delay equal to the one at either bound already counts as outside: the target must lie
    // strictly between them.
    EXPECT_EQ(
        halfbandDesignForPhaseDelay(c.data(), nullptr, nullptr, count, delayB, f, 1.0e-9, 0.0, 1000.0, a, b),
        halfbandDelayOutsideBounds);
    EXPECT_EQ(halfbandDesignForPhaseDelay(c.data(), nullptr, nullptr, count, wanted, f, 1.0e-9, 500.0, 1000.0,
                                          a, b),
              halfbandAttenuationOutsideRange);
    // No error magnitude can get down to a tolerance of -1, so the search has to end by giving up.
    EXPECT_EQ(
        halfbandDesignForPhaseDelay(c.data(), nullptr, nullptr, count, wanted, f, -1.0, 0.0, 1000.0, a, b),
        halfbandDelayNoConvergence);
    // The array has room for 6 values, so a count of 257 must be refused before anything is
    // written.
    for (const int bad : {0, -3, 257})
        EXPECT_EQ(halfbandDesignForPhaseDelay(c.data(), nullptr, nullptr, bad, wanted, f, 1.0e-9, 0.0, 1000.0,
                                              a, b),
                  halfbandCountOutsideRange);

    // The group-delay designer.
    halfbandDesignForCount(c.data(), count, a);
    const double groupA = halfbandGroupDelay(c.data(), count, f, false);
    halfbandDesignForCount(c.data(), count, b);
    const double groupB = halfbandGroupDelay(c.data(), count, f, false);
    const double wantedGroup = 0.5 * (groupA + groupB);
    EXPECT_EQ(halfbandDesignForGroupDelay(c.data(), &attenuation, &transition, count, wantedGroup, f, 1.0e-9,
                                          0.0, 1000.0, a, b),
              halfbandDelayFound);
    EXPECT_NEAR(halfbandGroupDelay(c.data(), count, f, false), wantedGroup, 1.0e-9);
}
