// The formant envelope stage: its prediction order, linear prediction of an
// AR(2) process against the process's own coefficients and its analytic
// spectrum, the correction's limits and its pass-through at shift 1, and the
// lag window that follows the spacing of a frame's partials.

#include "dsp/spectral/QXVFormantEnvelope.h"
#include "support/AllocationCounter.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A stage prepared like the vocoder's type 0 at `rate` (window 0.04 s, FFT 2048).
struct Stage
{
    QXVFormantEnvelope envelope;
    int windowLength;

    explicit Stage(double rate) : windowLength(static_cast<int>(std::floor(0.04 * rate)) / 6 * 6)
    {
        const int orders[1] = {11};
        envelope.prepare(rate, windowLength, orders, 1);
        EXPECT_TRUE(envelope.selectConfiguration(windowLength, 11));
    }
};

// x[n] = 2 r cos(w) x[n-1] - r^2 x[n-2] + e[n], e Gaussian of standard deviation sigma.
std::vector<float> ar2(int length, double r, double w, double sigma, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> x(static_cast<size_t>(length));
    double x1 = 0.0, x2 = 0.0;
    for (int i = -2000; i < length; ++i)
    {
        // Box-Muller from two uniforms.
        const double u1 = std::max(random.nextDouble(), 1e-300), u2 = random.nextDouble();
        const double e = sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * pi * u2);
        const double v = 2.0 * r * std::cos(w) * x1 - r * r * x2 + e;
        x2 = x1;
        x1 = v;
        if (i >= 0)
            x[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return x;
}
} // namespace

TEST(FormantEnvelope, PredictionOrderFollowsTheRate)
{
    EXPECT_EQ(Stage(44100.0).envelope.getOrder(), 96);
    EXPECT_EQ(Stage(48000.0).envelope.getOrder(), 104);
}

TEST(FormantEnvelope, LinearPredictionOfAnAR2ProcessFindsItsPolesAndSpectrum)
{
    // Frames of 7680 samples: the autocorrelation of a frame divided by its
    // length tapers the lags, and at order 104 that alone moves the first two
    // coefficients of this resonant process to (-1.696, 0.771) for the
    // vocoder's 1920-sample frames (computed from the exact autocorrelation),
    // but only to (-1.714, 0.800) at 7680.
    const int length = 7680;
    QXVFormantEnvelope envelope;
    const int orders[1] = {11};
    envelope.prepare(48000.0, length, orders, 1);
    ASSERT_TRUE(envelope.selectConfiguration(length, 11));
    ASSERT_EQ(envelope.getOrder(), 104);
    envelope.settings.lagBandwidth = -1.0;
    envelope.settings.bandwidthExpansion = -1.0;
    envelope.settings.reflectionSmoothingMode = 0;
    const double r = 0.9, w = 0.3, sigma = 0.1;
    const int frames = 20;
    const auto x = ar2(frames * length, r, w, sigma, 7);
    const int bins = envelope.getNumBins();
    std::vector<double> a1, a2;
    std::vector<double> meanGain(static_cast<size_t>(bins), 0.0);
    std::vector<float> gain(static_cast<size_t>(bins));
    for (int f = 0; f < frames; ++f)
    {
        const float* frame = x.data() + static_cast<size_t>(f) * static_cast<size_t>(length);
        QXVFormantEnvelope::LPCResult result;
        envelope.analyseLPC(frame, length, result);
        ASSERT_FALSE(result.silent);
        EXPECT_EQ(result.predictor[0], 1.0f);
        a1.push_back(result.predictor[1]);
        a2.push_back(result.predictor[2]);
        envelope.computeEnvelopeGain(frame, length, gain.data());
        for (int k = 0; k < bins; ++k)
            meanGain[static_cast<size_t>(k)] += gain[static_cast<size_t>(k)] / frames;
    }
    double meanA1 = 0.0, meanA2 = 0.0;
    for (int f = 0; f < frames; ++f)
    {
        meanA1 += a1[static_cast<size_t>(f)] / frames;
        meanA2 += a2[static_cast<size_t>(f)] / frames;
    }
    EXPECT_NEAR(meanA1, -2.0 * r * std::cos(w), 0.02);
    EXPECT_NEAR(meanA2, r * r, 0.02);
    // sigma / |A(e^jw)| with A(z) = 1 - 2 r cos(w) z^-1 + r^2 z^-2.
    const int fftSize = 2 * (bins - 1);
    for (int k = 0; k < bins; ++k)
    {
        const std::complex<double> z = std::polar(1.0, -2.0 * pi * k / fftSize);
        const double analytic = sigma / std::abs(1.0 - 2.0 * r * std::cos(w) * z + r * r * z * z);
        ASSERT_NEAR(20.0 * std::log10(meanGain[static_cast<size_t>(k)] / analytic), 0.0, 1.0) << k;
    }
}

TEST(FormantEnvelope, ShiftOneLeavesTheMagnitudesAndASilentFrameStaysFinite)
{
    Stage stage(48000.0);
    auto& envelope = stage.envelope;
    const int bins = envelope.getNumBins();
    const auto frame = tessaly::test::randomFloats(stage.windowLength, 3);
    auto magnitudes = tessaly::test::randomFloats(bins, 4);
    for (auto& m : magnitudes)
        m = std::abs(m);
    const auto before = magnitudes;
    envelope.settings.shiftRatio = 1.0 + 1.0e-7;
    envelope.processFrame(frame.data(), stage.windowLength, magnitudes.data(), nullptr, nullptr);
    EXPECT_EQ(magnitudes, before);
    envelope.applyCorrection(magnitudes.data());
    EXPECT_EQ(magnitudes, before);

    const std::vector<float> silent(static_cast<size_t>(stage.windowLength), 0.0f);
    for (int mode = 0; mode < 3; ++mode)
    {
        envelope.settings.envelopeMode = mode;
        envelope.settings.shiftRatio = 2.0;
        envelope.settings.force = true;
        auto m = before;
        std::vector<float> zeros(static_cast<size_t>(bins), 0.0f);
        envelope.processFrame(silent.data(), stage.windowLength, mode == 2 ? zeros.data() : m.data(), nullptr,
                              nullptr);
        for (int k = 0; k < bins; ++k)
        {
            ASSERT_TRUE(std::isfinite(envelope.correction[static_cast<size_t>(k)])) << mode << " " << k;
            if (mode != 2)
            {
                ASSERT_EQ(envelope.unshiftedEnvelope[static_cast<size_t>(k)], 0.0f) << mode << " " << k;
            }
        }
    }
}

TEST(FormantEnvelope, TheCorrectionIsLimitedThenScaledByTheLevelGain)
{
    Stage stage(48000.0);
    auto& envelope = stage.envelope;
    const int bins = envelope.getNumBins();
    envelope.settings.shiftRatio = 2.0;
    envelope.settings.gainDbPerOctaveUp = 6.0;
    const auto x = ar2(stage.windowLength, 0.95, 0.05, 1.0, 9);
    for (int mode = 0; mode < 3; ++mode)
    {
        envelope.settings.envelopeMode = mode;
        std::vector<float> magnitudes(static_cast<size_t>(bins), 1.0f);
        const tessaly::test::ScopedAllocationCount allocations;
        envelope.processFrame(x.data(), stage.windowLength, magnitudes.data(), nullptr, nullptr);
        EXPECT_EQ(allocations.count(), 0u) << mode;
        const double level = std::pow(10.0, 0.05 * 6.0);
        EXPECT_NEAR(envelope.levelGain, level, 1e-9);
        EXPECT_EQ(envelope.correction[0], 1.0f);
        EXPECT_EQ(magnitudes[0], 1.0f);
        bool varies = false;
        for (int k = 1; k < bins; ++k)
        {
            const double c = envelope.correction[static_cast<size_t>(k)];
            ASSERT_GE(c, level / 16.0 * (1.0 - 1e-6)) << mode << " " << k;
            ASSERT_LE(c, level * 16.0 * (1.0 + 1e-6)) << mode << " " << k;
            ASSERT_FLOAT_EQ(magnitudes[static_cast<size_t>(k)], envelope.correction[static_cast<size_t>(k)]);
            varies = varies || std::abs(c - envelope.correction[1]) > 1e-3;
        }
        EXPECT_TRUE(varies) << mode;
    }
    // A pitch reference of 2 at exponent 1 makes the shift 1: the magnitudes stay.
    envelope.settings.envelopeMode = 0;
    envelope.settings.pitchReference = 2.0;
    std::vector<float> magnitudes(static_cast<size_t>(bins), 1.0f);
    envelope.processFrame(x.data(), stage.windowLength, magnitudes.data(), nullptr, nullptr);
    EXPECT_EQ(envelope.getShift(), 1.0);
    EXPECT_EQ(magnitudes, std::vector<float>(static_cast<size_t>(bins), 1.0f));
}

// The lag window follows the spacing of the frame's partials: three quarters
// of the spacing, within the minimum and the set bandwidth; a frame of fewer
// than three partials, or a missing harmonic among many, changes nothing of
// that. The bandwidth is read back from the lag window's cache.
TEST(FormantEnvelope, TheLagWindowFollowsThePartialSpacing)
{
    struct Case
    {
        const char* name;
        int spacing;  // bins between partials (23.4375 Hz each)
        int partials; // how many, from bin `spacing` up
        int missing;  // a partial left out (0: none)
        double bandwidth;
    };
    const double binHz = 48000.0 / 2048.0;
    const Case cases[] = {
        {"a low voice", 6, 40, 0, 0.75 * 6 * binHz},
        {"one harmonic missing", 6, 40, 7, 0.75 * 6 * binHz},
        {"a high voice", 20, 30, 0, 300.0},
        {"close partials", 4, 100, 0, 80.0},
        {"two partials", 6, 2, 0, 300.0},
    };
    for (const auto& c : cases)
    {
        Stage stage(48000.0);
        auto& envelope = stage.envelope;
        envelope.settings.shiftRatio = 1.5;
        envelope.settings.lagBandwidth = 300.0;
        envelope.settings.lagBandwidthPerSpacing = 0.75;
        envelope.settings.minimumLagBandwidth = 80.0;
        std::vector<float> magnitudes(static_cast<size_t>(envelope.getNumBins()), 1.0e-4f);
        for (int p = 1; p <= c.partials; ++p)
            if (p != c.missing)
                magnitudes[static_cast<size_t>(p * c.spacing)] = 1.0f / static_cast<float>(p);
        const auto x = ar2(stage.windowLength, 0.9, 0.3, 0.1, 11);
        const tessaly::test::ScopedAllocationCount allocations;
        envelope.processFrame(x.data(), stage.windowLength, magnitudes.data(), nullptr, nullptr);
        EXPECT_EQ(allocations.count(), 0u) << c.name;
        EXPECT_NEAR(envelope.cachedLagBandwidth, c.bandwidth, 1e-9) << c.name;
    }
}
