// The PolyBLEP oscillator: its shapes against their naive forms, the sine
// above a quarter of the rate, the pulse's mean, its phase and rate
// arithmetic, and its aliasing against the naive shapes, measured in a
// Blackman-Harris windowed spectrum (FFTW in double).

#include "dsp/kit/voice/QXVPolyBLEP.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The increment is in cycles per sample, so 0.01 at 48 kHz is 480 Hz.
PolyBLEP oscillator(int shape, double increment, double amplitude = 1.0, double width = 0.5)
{
    PolyBLEP o;
    o.setSampleRate(48000.0);
    o.setShape(shape);
    o.setIncrement(increment);
    o.setAmplitude(amplitude);
    o.setDuty(width);
    return o;
}

// Power off the harmonics of f0 (farther than 8 bins from each of them) in a
// 65536-point Blackman-Harris windowed spectrum.
double powerOffHarmonics(const std::vector<double>& x, double cyclesPerSample)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> windowed(x.size());
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * i / (n - 1);
        // This window's main lobe reaches four bins to either side and its side lobes lie about 92
        // dB down, so a harmonic's leakage stays inside the eight bins that are skipped.
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowed[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] * w;
    }
    std::vector<fftw_complex> spectrum(static_cast<size_t>(n / 2 + 1));
    // FFTW_ESTIMATE plans without touching the arrays; a measuring plan would overwrite the
    // windowed samples already stored there.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, windowed.data(), spectrum.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    // The harmonic spacing in bins need not be whole: 4150 Hz at 48 kHz gives 5666.13.
    const double spacing = cyclesPerSample * n;
    double power = 0.0;
    for (int k = 0; k <= n / 2; ++k)
    {
        // Zero counts as a multiple, so the bins around DC are skipped as well and a constant
        // offset does not count as aliasing.
        const double nearest = std::round(k / spacing) * spacing;
        if (std::abs(k - nearest) <= 8.0)
            continue;
        // The sum is left unscaled, so it is meaningful only as a ratio between signals of the
        // same length.
        power += spectrum[static_cast<size_t>(k)][0] * spectrum[static_cast<size_t>(k)][0] +
                 spectrum[static_cast<size_t>(k)][1] * spectrum[static_cast<size_t>(k)][1];
    }
    return power;
}

std::vector<double> render(PolyBLEP& o, int count)
{
    std::vector<double> y(static_cast<size_t>(count));
    for (auto& v : y)
        v = o.next();
    return y;
}

// The naive shape sampled at the same phases.
std::vector<double> naive(const std::function<double(double)>& shape, double increment, int count)
{
    std::vector<double> y(static_cast<size_t>(count));
    double t = 0.0;
    for (auto& v : y)
    {
        v = shape(t);
        t = t + increment - std::trunc(t + increment);
    }
    return y;
}

double frac(double x)
{
    // Truncation goes towards zero, so the result lies in [0, 1) only for x >= 0; the phases
    // passed in here are not negative.
    return x - std::trunc(x);
}
} // namespace

TEST(PolyBLEP, EveryShapeIsASineFromAQuarterOfTheRate)
{
    // At 0.25 the second harmonic already sits at half the rate, so only the fundamental is left
    // to play. The limit itself belongs to the sine range, and shape 14, silent below it, sounds
    // here too.
    for (const double increment : {0.25, 0.3, 0.49})
        for (int shape = 0; shape <= 15; ++shape)
        {
            auto o = oscillator(shape, increment, 0.7);
            o.resetPhaseTo(0.1);
            double t = 0.1;
            for (int i = 0; i < 50; ++i)
            {
                // next() returns the value at the current phase and then advances, so the first
                // sample belongs to phase 0.1.
                ASSERT_NEAR(o.next(), 0.7 * std::sin(2.0 * pi * t), 1.0e-12) << shape;
                t = frac(t + increment);
            }
        }
}

TEST(PolyBLEP, UnknownShapesAreSilentBelowAQuarter)
{
    for (const int shape : {14, 100, -1})
    {
        auto o = oscillator(shape, 0.01);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(o.next(), 0.0);
    }
}

TEST(PolyBLEP, ShapesAwayFromTheirCornersAreTheNaiveOnes)
{
    struct Case
    {
        int shape;
        double phase, width, value;
    };
    // Several shapes are shifted to have no mean. A pulse of width 0.3 has levels 1.4 and -0.6,
    // and 0.3 x 1.4 - 0.7 x 0.6 = 0. The half-rectified sine is 2 sin less 2/pi, the full one
    // lower by 4/pi.
    const Case cases[] = {
        {PolyBLEP::sine, 0.25, 0.5, 1.0},
        {PolyBLEP::cosine, 0.5, 0.5, -1.0},
        {PolyBLEP::triangle, 0.125, 0.5, 0.5},
        {PolyBLEP::triangle, 0.5, 0.5, 0.0},
        {PolyBLEP::square, 0.25, 0.5, 1.0},
        {PolyBLEP::square, 0.75, 0.5, -1.0},
        {PolyBLEP::pulse, 0.1, 0.3, 1.4},
        {PolyBLEP::pulse, 0.6, 0.3, -0.6},
        {PolyBLEP::saw, 0.25, 0.5, 0.5},
        {PolyBLEP::ramp, 0.25, 0.5, 0.5},
        {PolyBLEP::skewedTriangle, 0.1, 0.4, 0.5},
        {PolyBLEP::halfRectifiedSine, 0.25, 0.5, 2.0 - 2.0 / pi},
        {PolyBLEP::halfRectifiedSine, 0.75, 0.5, -2.0 / pi},
        {PolyBLEP::fullRectifiedSine, 0.25, 0.5, 2.0 - 4.0 / pi},
        {PolyBLEP::trapezoid, 0.25, 0.5, 1.0},
        {PolyBLEP::trapezoid, 0.5, 0.5, 0.0},
        {PolyBLEP::variableTrapezoid, 0.25, 0.5, 1.0},
    };
    for (const auto& c : cases)
    {
        // The corner corrections extend over a distance that scales with the increment; at 0.001
        // they are far from the phases in the table.
        auto o = oscillator(c.shape, 0.001, 1.0, c.width);
        o.resetPhaseTo(c.phase);
        EXPECT_NEAR(o.value(), c.value, 1.0e-12) << c.shape << " at " << c.phase;
        // value() must only read: unlike next(), it leaves the phase where it was.
        EXPECT_EQ(o.phaseNow(), c.phase);
    }
}

TEST(PolyBLEP, PulseHasNoMeanForAnyWidth)
{
    for (const double width : {0.05, 0.2, 0.37, 0.5, 0.81, 0.95})
    {
        auto o = oscillator(PolyBLEP::pulse, 0.01, 1.0, width);
        // 1000 samples at 0.01 are ten whole cycles; a part cycle would leave a mean of its own.
        const auto y = render(o, 1000);
        double sum = 0.0;
        for (double v : y)
            sum += v;
        EXPECT_NEAR(sum / y.size(), 0.0, 1.0e-3) << width;
    }
}

TEST(PolyBLEP, PhaseAndRateArithmetic)
{
    PolyBLEP o;
    o.resetPhaseTo(-0.25);
    EXPECT_DOUBLE_EQ(o.phaseNow(), 0.75);
    o.resetPhaseTo(1.5);
    EXPECT_DOUBLE_EQ(o.phaseNow(), 0.5);
    // A whole negative number wraps to 0, not to 1, and -2.75 wraps to -2.75 + 3 = 0.25, which
    // keeps the phase in [0, 1).
    o.resetPhaseTo(-1.0);
    EXPECT_DOUBLE_EQ(o.phaseNow(), 0.0);
    o.resetPhaseTo(-2.75);
    EXPECT_DOUBLE_EQ(o.phaseNow(), 0.25);

    o.setSampleRate(48000.0);
    o.setFrequencyHz(440.0);
    EXPECT_DOUBLE_EQ(o.incrementNow(), 440.0 / 48000.0);
    // Changing the rate rescales the increment so that the pitch stays at 440 Hz, and returns the
    // new increment.
    EXPECT_DOUBLE_EQ(o.changeSampleRate(96000.0), 440.0 / 96000.0);
    EXPECT_DOUBLE_EQ(o.frequencyHz(), 440.0);

    o.setIncrement(0.3);
    o.resetPhaseTo(0.9);
    // advance() returns the phase after the step, already wrapped: 0.9 + 0.3 = 1.2 becomes 0.2.
    EXPECT_NEAR(o.advance(), 0.2, 1.0e-15);
    o.noOperation();
}

TEST(PolyBLEP, AliasesLessThanTheNaiveShapes)
{
    constexpr int n = 65536;
    // 4.15 kHz at 48 kHz: not a divisor of the rate, so the aliases fall between the harmonics.
    constexpr double f = 4150.0 / 48000.0;
    struct Case
    {
        int shape;
        std::function<double(double)> naiveShape;
    };
    const Case cases[] = {
        {PolyBLEP::saw, [](double t) { return 2.0 * frac(t + 0.5) - 1.0; }},
        {PolyBLEP::square, [](double t) { return t < 0.5 ? 1.0 : -1.0; }},
        {PolyBLEP::triangle,
         [](double t)
         {
             const double x = 4.0 * t;
             // The triangle starts at 0, peaks at t = 0.25, reaches -1 at t = 0.75 and climbs back
             // to 0.
             return x >= 3.0 ? x - 4.0 : x > 1.0 ? 2.0 - x : x;
         }},
    };
    for (const auto& c : cases)
    {
        auto o = oscillator(c.shape, f);
        const double smooth = powerOffHarmonics(render(o, n), f);
        const double rough = powerOffHarmonics(naive(c.naiveShape, f, n), f);
        // These are powers, hence the factor 10: below -10 dB means less than a tenth of the naive
        // shape's power off the harmonics.
        EXPECT_LT(10.0 * std::log10(smooth / rough), -10.0) << c.shape;
    }
}

TEST(PolyBLEP, AllocatesNothing)
{
    auto o = oscillator(PolyBLEP::trapezoid, 0.01);
    const tessaly::test::ScopedAllocationCount allocations;
    double sum = 0.0;
    for (int shape = 0; shape < 14; ++shape)
    {
        o.setShape(shape);
        for (int i = 0; i < 100; ++i)
            sum += o.next();
    }
    // Using the sum gives the rendered samples a purpose, and a NaN or infinity from any of the
    // fourteen shapes would show up in it.
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_EQ(allocations.count(), 0u);
}
