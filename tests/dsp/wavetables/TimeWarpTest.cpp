// The time warp of wavetable frames: the fade window, the amount and mode
// handling, and each mode checked against its formulas evaluated in double
// here (linear reads of the input frame at the positions the mode defines).

#include "WavetableReference.h"
#include "dsp/wavetables/QXVTimeWarp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace tessaly::test::wavetable;

namespace
{
using Samples = std::vector<float>;

// Builds a one-channel buffer two samples longer than the frame; those two stay zero. The input
// must hold at least frameSize samples, because copyFrom reads that many without a check. After
// the copy JUCE no longer counts the buffer as cleared, even when every sample copied is zero.
juce::AudioBuffer<float> bufferOf(const Samples& samples)
{
    juce::AudioBuffer<float> buffer(1, frameSize + 2);
    buffer.clear();
    buffer.copyFrom(0, 0, samples.data(), frameSize);
    return buffer;
}

// Takes the frame only, without the two extra samples. It goes through the read pointer, so the
// buffer's cleared flag survives the call.
Samples samplesOf(const juce::AudioBuffer<float>& buffer)
{
    return Samples(buffer.getReadPointer(0), buffer.getReadPointer(0) + frameSize);
}

Samples warp(int mode, float amount, const Samples& input, float fade = 0.0f)
{
    // A fresh window for each call keeps the result independent of earlier calls; tests that count
    // window builds create their own window instead.
    QXVFrameFadeWindow window;
    auto buffer = bufferOf(input);
    applyTimeWarp(window, buffer, mode, amount, fade);
    return samplesOf(buffer);
}

// Linear read of the cyclic input at a position in samples.
double readAt(const Samples& x, double position)
{
    const double below = std::floor(position);
    const double f = position - below;
    const auto k = static_cast<long>(below);
    // The mask wraps in both directions, as -1 & 2047 is 2047. Position -0.25 gives below = -1 and
    // f = 0.75, so the result is 0.25 * x[2047] + 0.75 * x[0].
    return (1.0 - f) * x[static_cast<size_t>(k & 2047)] + f * x[static_cast<size_t>((k + 1) & 2047)];
}

// The input read along the time axis scaled by s about the centre.
Samples scaledAboutCentre(const Samples& x, double s)
{
    Samples out(frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        // Sample 1024 has phase 0.5 and reads itself at any scale. With s = 2, sample 0 gets 0.5 -
        // 1 = -0.5, which the next line wraps to 0.5, so it reads sample 1024.
        double phase = 0.5 + s * (i / 2048.0 - 0.5);
        phase -= std::floor(phase);
        out[static_cast<size_t>(i)] = static_cast<float>(readAt(x, 2048.0 * phase));
    }
    return out;
}

// The function is evaluated in double and rounded to float once per sample, so expected frames
// carry no accumulated single-precision error.
Samples fromFunction(const std::function<double(int)>& f)
{
    Samples out(frameSize);
    for (int i = 0; i < frameSize; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(f(i));
    return out;
}

// A ramp over the frame: sample i holds i / 2048, so a value shows where it was read.
Samples rampFrame()
{
    // Multiplying a result by 2048 gives back the read position, also between samples. This does
    // not hold between samples 2047 and 0, where the ramp drops back to 0.
    return fromFunction([](int i) { return i / 2048.0; });
}

// Two partials: smooth enough that single-precision read positions do not matter.
Samples smoothFrame()
{
    // One and three whole cycles fit the frame, so a read that wraps from the last sample to the
    // first meets no jump.
    return fromFunction(
        [](int i) { return 0.7 * std::sin(2.0 * pi * i / 2048.0) + 0.2 * std::cos(6.0 * pi * i / 2048.0); });
}

void expectClose(const Samples& got, const Samples& expected, double tolerance, const std::string& what)
{
    // The tolerance is relative to the expected peak. The floor of 1.0e-3 keeps it above zero when
    // the expected frame is silent or nearly so.
    const double scale = std::max(peakOf(expected), 1.0e-3);
    // A failing ASSERT returns from this helper only: a wrong frame reports its first bad sample,
    // and the calling test goes on with its next check.
    for (int i = 0; i < frameSize; ++i)
        ASSERT_NEAR(got[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], tolerance * scale)
            << what << " at sample " << i;
}

// Periodic form, divided by 2048 and not 2047: 0 at sample 0, 0.5 at 512, exactly 1 at 1024, and
// sample 2047 is one step short of 0.
double hann(int i)
{
    return 0.5 - 0.5 * std::cos(2.0 * pi * i / 2048.0);
}
} // namespace

TEST(TimeWarp, FadeWindowIsATukeyWindowBuiltOncePerWidth)
{
    QXVFrameFadeWindow window;
    // On a frame of ones the faded frame equals the window itself, which the exact comparison
    // further down relies on.
    auto buffer = bufferOf(Samples(frameSize, 1.0f));
    applyTimeWarp(window, buffer, 0, 0.0f, 0.5f);
    // Fade 0.5 spends a quarter of the frame on each slope: 512 samples up, 512 down. Sample 2047
    // is one step from zero, 0.5 - 0.5 * cos(pi / 512) = 9.4e-6, because the window is periodic.
    const std::pair<int, double> points[] = {{0, 0.0},    {256, 0.5},  {512, 1.0},    {1024, 1.0},
                                             {1535, 1.0}, {1792, 0.5}, {2047, 9.4e-6}};
    for (const auto& [i, value] : points)
        EXPECT_NEAR(window.window[static_cast<size_t>(i)], value, 1.0e-6) << i;
    // The plateau has to be exactly 1.0f, not just close, so that multiplying by it leaves the
    // middle of the frame bit for bit unchanged.
    for (int i = 512; i <= 1535; ++i)
        ASSERT_EQ(window.window[static_cast<size_t>(i)], 1.0f) << i;
    const auto faded = samplesOf(buffer);
    for (int i = 0; i < frameSize; ++i)
        ASSERT_EQ(faded[static_cast<size_t>(i)], window.window[static_cast<size_t>(i)])
            << "applied to the frame";
    EXPECT_EQ(window.windowBuilds, 1);

    // Mode and amount differ from the first call but the fade does not, so the count must stay at
    // 1. This needs the same window object to be passed again.
    applyTimeWarp(window, buffer, 3, 0.0f, 0.5f);
    EXPECT_EQ(window.windowBuilds, 1) << "the same fade does not rebuild the window";

    applyTimeWarp(window, buffer, 0, 0.0f, 1.0f);
    EXPECT_EQ(window.windowBuilds, 2);
    EXPECT_EQ(window.window[1024], 1.0f);
    for (int i = 0; i < frameSize; ++i)
        ASSERT_NEAR(window.window[static_cast<size_t>(i)], hann(i), 1.0e-6)
            << "fade 1 is the periodic Hann window";
}

TEST(TimeWarp, WithoutAFadeModesThatDoNothingLeaveTheFrameAndItsFlag)
{
    // Zero, negative, NaN and infinite fades all have to count as no fade. Mode 21 lies between
    // working modes yet must behave like the out-of-range numbers -4 and 40.
    for (int mode : {0, 21, -4, 40})
        for (float fade : {0.0f, -1.0f, std::nanf(""), INFINITY})
            for (bool cleared : {true, false})
            {
                QXVFrameFadeWindow window;
                auto buffer = bufferOf(cleared ? Samples(frameSize, 0.0f) : sawFrame());
                // Copying the zeros in has reset the cleared flag, so it has to be set again here.
                if (cleared)
                    buffer.clear();
                const auto before = samplesOf(buffer);
                applyTimeWarp(window, buffer, mode, 0.7f, fade);
                EXPECT_EQ(samplesOf(buffer), before) << mode << " fade " << fade;
                // JUCE drops the flag as soon as a write pointer is requested, so a flag still set
                // shows that the frame was not even opened for writing.
                EXPECT_EQ(buffer.hasBeenCleared(), cleared) << mode << " fade " << fade;
                EXPECT_EQ(window.windowBuilds, 0);
            }
}

TEST(TimeWarp, AmountsBeyondOneAreHeldAndNotANumberCountsAsZero)
{
    // The comparisons are exact. They also reject NaN in the output, because a vector holding NaN
    // does not compare equal to anything.
    const auto input = smoothFrame();
    for (int mode = 1; mode <= kLastTimeWarpMode; ++mode)
    {
        EXPECT_EQ(warp(mode, 3.0f, input), warp(mode, 1.0f, input)) << mode;
        EXPECT_EQ(warp(mode, -3.0f, input), warp(mode, -1.0f, input)) << mode;
        EXPECT_EQ(warp(mode, std::nanf(""), input), warp(mode, 0.0f, input)) << mode;
    }
}

TEST(TimeWarp, AtAmountZeroOnlyTheFoldsChangeTheFrame)
{
    const auto saw = sawFrame();
    for (int mode = 1; mode <= kLastTimeWarpMode; ++mode)
    {
        QXVFrameFadeWindow window;
        auto silent = bufferOf(Samples(frameSize, 0.0f));
        silent.clear();
        applyTimeWarp(window, silent, mode, 0.0f, 0.0f);
        // These modes take write access at amount 0 and so lose the cleared flag, although 15, 16
        // and 20 still return the samples unchanged, as the exact comparison below requires.
        const bool writes = mode == 13 || mode == 14 || mode == 15 || mode == 16 || mode == 20;
        EXPECT_EQ(silent.hasBeenCleared(), !writes) << "write access of mode " << mode;

        const auto out = warp(mode, 0.0f, saw);
        if (mode == 13 || mode == 14)
        {
            // The fold works on samples divided by the peak; the floor of 0.001 keeps that
            // division finite for a silent frame. At amount 0 the drive is 1, leaving p * sin(x /
            // p).
            const double p = std::max(0.001, peakOf(saw));
            expectClose(out, fromFunction([&](int i) { return p * std::sin(saw[size_t(i)] / p); }), 1.0e-6,
                        "fold at amount 0");
            // With a frame of ones the peak is 1, so each sample becomes sin(1) = 0.8414710.
            EXPECT_NEAR(warp(mode, 0.0f, Samples(frameSize, 1.0f))[0], 0.8414710, 1.0e-6);
        }
        else
        {
            EXPECT_EQ(out, saw) << mode;
        }
    }
}

TEST(TimeWarp, PitchModesScaleTheTimeAxisAboutTheCentre)
{
    const auto sine = sineFrame();
    // The scale is 2^(4a), here 2^1 = 2. Phase t is read at 2t - 0.5, and sin(2 pi (2t - 0.5))
    // equals -sin(4 pi t), hence the minus sign.
    expectClose(warp(3, 0.25f, sine), fromFunction([](int i) { return -std::sin(4.0 * pi * i / 2048.0); }),
                1.0e-5, "sync at a scale of 2");
    const auto ramp = rampFrame();
    // The scale 2^-4 maps phase t to 0.5 + (t - 0.5) / 16, which in samples is 960 + i / 16.
    expectClose(warp(3, -1.0f, ramp), fromFunction([](int i) { return (960.0 + i / 16.0) / 2048.0; }), 1.0e-5,
                "sync at a scale of 1/16 reads samples 960 to 1088");

    const auto smooth = smoothFrame();
    for (float a : {0.6f, -0.3f, 1.0f})
    {
        const auto scaled = scaledAboutCentre(smooth, std::exp2(4.0 * a));
        expectClose(warp(3, a, smooth), scaled, 2.0e-5, "sync");
        // Mode 1 crossfades from the input to the scaled frame under a Hann weight. The weight is
        // 0 at sample 0, so the input comes through exactly there, and 1 at sample 1024, where
        // only the scaled frame is left.
        const auto scan = warp(1, a, smooth);
        expectClose(
            scan,
            fromFunction([&](int i)
                         { return hann(i) * scaled[size_t(i)] + (1.0 - hann(i)) * smooth[size_t(i)]; }),
            2.0e-5, "scan");
        EXPECT_EQ(scan[0], smooth[0]);
        EXPECT_NEAR(scan[1024], scaled[1024], 1.0e-6);
    }
}

TEST(TimeWarp, SeriesRepeatsOrZoomsThePeriod)
{
    const auto smooth = smoothFrame();
    // Positive amounts repeat the period 2^(4a) times with the sign flipped: at 1 each copy is 128
    // samples long, and sample 1 reads sample 16.
    expectClose(warp(2, 1.0f, smooth), fromFunction([&](int i) { return -smooth[size_t((16 * i) & 2047)]; }),
                1.0e-6, "16 inverted repetitions");
    expectClose(warp(2, 0.25f, smooth), fromFunction([&](int i) { return -smooth[size_t((2 * i) & 2047)]; }),
                1.0e-5, "two inverted repetitions");
    const double p = peakOf(smooth);
    expectClose(warp(2, -1.0f, smooth),
                fromFunction(
                    [&](int i) {
                        // The read position is 960 + i / 16, the same stretch that mode 3 reads at
                        // -1. The second factor scales each result by the input magnitude at i
                        // relative to the peak, so zero crossings of the input stay zero.
                        return readAt(smooth, (i / 2048.0 / 16.0 + 15.0 / 32.0) * 2048.0) *
                               std::abs(smooth[size_t(i)]) / p;
                    }),
                1.0e-5, "the middle sixteenth shaped by the samples' magnitude");
    expectClose(warp(2, 1.0e-4f, smooth), smooth, 1.0e-3, "just above 0 the frame stays close");
}

TEST(TimeWarp, PressScalesEachHalfWithinItself)
{
    const auto ramp = rampFrame();
    expectClose(warp(4, 1.0f, ramp),
                fromFunction(
                    [&](int i) {
                        // Each half wraps on its own and never reads the other. Sample 1154 gives
                        // 8 * 1154 % 1024 = 16 and so reads sample 1040.
                        return i < 1024 ? ramp[size_t((8 * i) % 1024)] : ramp[size_t(1024 + (8 * i) % 1024)];
                    }),
                1.0e-6, "eight copies of each half");
    // Position 896 + i / 8: the first half reads 896 to 1024 and the second 1024 to 1152, so here
    // too each half stays on its own side.
    expectClose(
        warp(4, -1.0f, ramp),
        fromFunction([&](int i) { return readAt(ramp, 2048.0 * (0.5 + 0.125 * (i / 2048.0 - 0.5))); }),
        1.0e-5, "phases 0.4375 to 0.5625");
}

TEST(TimeWarp, ShapeModesWarpThePhaseByPowerCurves)
{
    const auto ramp = rampFrame();
    const auto smooth = smoothFrame();
    // Dividing by 2047 makes the last sample reach exactly 1, so the power curves run over the
    // full range 0 to 1.
    auto ramp2047 = [](int i) { return i / 2047.0; };

    // Skew: the read position lags (a > 0) or leads (a < 0).
    for (float a : {1.0f, -1.0f, 0.4f})
    {
        // The amount is eased but keeps its sign and end points: 0.4 becomes 0.4 * 1.4 / 2 = 0.28,
        // which gives an exponent of 1 + 15 * 0.28 = 5.2. At full amount the exponent is 16.
        const double e = a * (1.0 + std::abs(a)) / 2.0;
        const double g = 1.0 + 15.0 * std::abs(e);
        auto position = [&](int i) {
            return e > 0 ? std::pow(ramp2047(i), g) * 2047.0
                         : 2046.0 - 2046.0 * std::pow(1.0 - ramp2047(i), g);
        };
        expectClose(warp(5, a, smooth), fromFunction([&](int i) { return readAt(smooth, position(i)); }),
                    2.0e-5, "skew");
        if (a == 1.0f)
        {
            // About (1 / 2)^16 * 2047 = 0.03: at full amount the first half of the output hardly
            // leaves sample 0.
            EXPECT_NEAR(position(1024), 0.03, 0.005);
        }
    }
    const auto skewedBack = warp(5, -1.0f, ramp);
    // The mirrored case: from just past the middle onwards the read position already sits at about
    // 2046.
    for (int i = 1100; i < 2047; ++i)
        ASSERT_NEAR(skewedBack[size_t(i)] * 2048.0, 2046.0, 1.0) << i;

    // The shared odd curve, centre and edge forms.
    auto curve = [&](const Samples& x, double k, bool edges)
    {
        Samples out(frameSize);
        for (int i = 0; i < frameSize; ++i)
        {
            const double u = 2.0 * ramp2047(i) - 1.0;
            // A signed power on u in -1..1, mapped back to 0..1. An exponent above 1 is flat
            // around u = 0 and one below 1 is steep there. The last sample gives r = 1, position
            // 2048, which wraps to sample 0.
            const double r = ((u < 0 ? -1.0 : 1.0) * std::pow(std::abs(u), k) + 1.0) * 0.5;
            if (edges)
                out[size_t(i ^ 1024)] = static_cast<float>(readAt(x, 2048.0 * (r + 0.5)));
            else
                out[size_t(i)] = static_cast<float>(readAt(x, 2048.0 * r));
        }
        return out;
    };
    for (float a : {1.0f, -1.0f, 0.5f, -0.5f})
    {
        // The bend averages the amount with its quadratic ease-out. For a = 0.5, c is 0.75 and
        // bend 0.625, so the exponent is 1 / (1 - 0.9375 * 0.625), about 2.4; at full amount it is
        // 16.
        const double c = a > 0 ? 1.0 - (1.0 - a) * (1.0 - a) : -(1.0 - (a + 1.0) * (a + 1.0));
        const double bend = (a + c) * 0.5;
        expectClose(warp(6, a, smooth), curve(smooth, 1.0 / (1.0 - 0.9375 * std::abs(bend)), bend > 0),
                    5.0e-5, "bend");
        // Same easing as the skew, but the exponent falls below 1: 1 / 16 at full amount. Here
        // negative amounts take the edge form, whereas for the bend it is the positive ones.
        const double pinch = a * (1.0 + std::abs(a)) / 2.0;
        expectClose(warp(7, a, smooth),
                    curve(smooth, 1.0 / ((pinch * pinch + std::abs(pinch)) * 7.5 + 1.0), pinch < 0), 5.0e-5,
                    "pinch");
    }
    const auto bent = warp(6, -1.0f, ramp);
    // At these samples |u| is at most about 0.5, and 0.5^16 * 1024 is about 0.016 samples, so the
    // middle half of the output practically holds sample 1024.
    for (int i = 512; i <= 1536; ++i)
        ASSERT_NEAR(bent[size_t(i)] * 2048.0, 1024.0, 0.02) << i;
    EXPECT_EQ(bent[2047], ramp[0]);
    const auto pinched = warp(7, 1.0f, ramp);
    // The steep centre: u is -1 / 2047 here, and (1 / 2047)^(1 / 16) is about 0.621, so r = (1 -
    // 0.621) / 2 reads near 388. The next sample mirrors this and reads near 1660.
    EXPECT_NEAR(pinched[1023] * 2048.0, 388.0, 1.0);
    EXPECT_NEAR(pinched[1024] * 2048.0, 1660.0, 1.0);
    EXPECT_EQ(pinched[0], ramp[0]);
    EXPECT_EQ(pinched[2047], ramp[0]);
}

TEST(TimeWarp, TwistKeepsSilenceAndTheFirstSample)
{
    // Mode 8 is held to properties, not to a formula: silence stays exactly silent, sample 0 is
    // untouched and the rest of the frame changes.
    const auto smooth = smoothFrame();
    for (float a : {1.0f, -1.0f, 0.3f})
    {
        for (float x : warp(8, a, Samples(frameSize, 0.0f)))
            ASSERT_EQ(x, 0.0f);
        const auto out = warp(8, a, smooth);
        EXPECT_EQ(out[0], smooth[0]) << a;
        EXPECT_NE(out, smooth) << a;
    }
}

TEST(TimeWarp, TimeModesMixRotatedCopies)
{
    // Flange: D = 1024 cancels a one-cycle sine, keeps a two-cycle one; D = 0 is the frame.
    for (float a : {0.5f, -0.5f})
    {
        // Averaging with a copy half a period away cancels one cycle, whose halves are opposite.
        // Two cycles repeat every 1024 samples and pass unchanged.
        for (float x : warp(10, a, sineFrame()))
            ASSERT_LT(std::abs(x), 1.0e-6f) << a;
        expectClose(warp(10, a, sineFrame(2.0)), sineFrame(2.0), 1.0e-6, "two cycles");
    }
    for (float a : {1.0f, -1.0f})
        EXPECT_EQ(warp(10, a, smoothFrame()), smoothFrame());

    // Drift at 1: x[i] - x[i + 1024] / 2 is 1.5 times a sine, then limited to a peak of exactly 1.
    const auto drift = warp(11, 1.0f, sineFrame());
    expectClose(drift, sineFrame(), 1.0e-6, "drift");
    EXPECT_EQ(peakOf(drift), 1.0);
    const auto half = sineFrame(1.0, 0.5);
    // 1.5 * 0.5 = 0.75 is below 1, so the limiter must leave the level alone and not raise it to
    // 1.
    expectClose(warp(11, 1.0f, half), sineFrame(1.0, 0.75), 1.0e-6, "below 1 nothing is limited");

    // Dense on an impulse: the chain of combs and subtractions with the documented shifts.
    struct Step
    {
        bool comb;
        int shift;
        double k;
    };
    // Reference for the dense mode: a comb step averages each sample with the one shift places
    // ahead, any other step subtracts k times that sample. A comb with shift 1064 turns the
    // impulse into 0.5 at samples 0 and 984, as 984 + 1064 wraps to 0.
    auto chain = [](std::initializer_list<Step> steps)
    {
        std::vector<double> x(frameSize, 0.0);
        x[0] = 1.0;
        for (const auto& s : steps)
        {
            // Each step reads the finished result of the step before. Without the copy, later
            // samples would pick up values already changed in the same step.
            const auto copy = x;
            for (int i = 0; i < frameSize; ++i)
            {
                const double other = copy[size_t((i + s.shift) & 2047)];
                x[size_t(i)] = s.comb ? (copy[size_t(i)] + other) * 0.5 : copy[size_t(i)] - s.k * other;
            }
        }
        return fromFunction([x](int i) { return x[size_t(i)]; });
    };
    Samples impulse(frameSize, 0.0f);
    impulse[0] = 1.0f;
    expectClose(warp(12, 1.0f, impulse), chain({{true, 1064, 0}, {false, 1530, 0.2784}, {true, 118, 0}}),
                1.0e-5, "dense 1");
    expectClose(warp(12, -1.0f, impulse), chain({{false, 1594, 0.2784}, {false, 1926, 0.48}, {true, 905, 0}}),
                1.0e-5, "dense -1");
    expectClose(warp(12, 0.5f, impulse), chain({{true, 1556, 0}, {false, 628, 0.1392}, {true, 315, 0}}),
                1.0e-5, "dense 0.5");

    // Reflect on a frame >= 0: its own and the positive shifted parts, then the peak restored.
    const auto positive = fromFunction(
        [](int i) { return std::max(0.0, std::sin(2.0 * pi * i / 2048.0)) + 0.1 * (i % 7 == 0); });
    for (float a : {1.0f, -1.0f})
    {
        // The shifts for positive amounts exceed the frame and wrap: 2389 & 2047 is 341 and 2730 &
        // 2047 is 682.
        const int shifts[2][2] = {{2389, 2730}, {1365, 1706}};
        std::vector<double> x(positive.begin(), positive.end());
        for (int shift : shifts[a > 0 ? 0 : 1])
        {
            const auto copy = x;
            for (int i = 0; i < frameSize; ++i)
                x[size_t(i)] = (std::max(copy[size_t((i + shift) & 2047)], 0.0) + copy[size_t(i)]) * 0.5;
        }
        double p = 0.0;
        for (double v : x)
            p = std::max(p, std::abs(v));
        // The averaging lowers the peak; the gain brings it back to that of the input, but by no
        // more than 16 times.
        const double gain = std::min(16.0, peakOf(positive) / p);
        EXPECT_LE(gain, 16.0);
        expectClose(warp(9, a, positive), fromFunction([&](int i) { return x[size_t(i)] * gain; }), 1.0e-5,
                    "reflect");
    }
    // Silence has a peak of zero, so this also checks that restoring the peak yields neither NaN
    // nor infinity.
    for (float x : warp(9, 1.0f, Samples(frameSize, 0.0f)))
        ASSERT_EQ(x, 0.0f);
}

TEST(TimeWarp, FoldModesFollowTheirTransferCurves)
{
    // A frame sweeping -1..1 twice, peak exactly 1.
    const auto sweep =
        fromFunction([](int i) { return i < 1024 ? i / 512.0 - 1.0 : (i - 1024) / 512.0 - 1.0; });
    const double p = 1.0;
    for (float a : {1.0f, -1.0f, 0.4f, -0.6f})
    {
        // The drive runs from 1 at amount 0 to 8 pi at full amount, where a sample at the peak
        // sweeps the sine through four full turns.
        const double drive = std::pow(8.0 * pi, std::abs(a));
        expectClose(warp(13, a, sweep),
                    fromFunction(
                        [&](int i)
                        {
                            const double sign = a < 0 ? -1.0 : 1.0;
                            const double y = sweep[size_t(i)] * drive / p * sign;
                            // For a > 0 everything below -pi / 2 holds at -p, where the sine has
                            // just reached -1, so there is no jump. For a < 0 the sign is flipped
                            // before and after, so the positive side holds at +p instead.
                            return p * (y > -pi / 2 ? std::sin(y) : -1.0) * sign;
                        }),
                    1.0e-5, "asym");
        expectClose(warp(14, a, sweep),
                    fromFunction(
                        [&](int i)
                        {
                            const double y = sweep[size_t(i)] * drive / p;
                            if (a >= 0)
                                return p * std::sin(y);
                            if (std::abs(y) < pi / 2)
                                return p * fastSine(y);
                            // Beyond a quarter turn the squared sine keeps the polarity of the
                            // input: y = 3 pi / 2 gives +p, where the plain sine would give -p.
                            return p * (y > 0 ? 1.0 : -1.0) * std::pow(std::sin(y), 2);
                        }),
                    1.0e-5, "sine");
    }

    // Samples placed at scaled magnitudes u (gain 16 for mode 15, 8 for mode 16, peak sample 1).
    struct FoldCase
    {
        int mode;
        float a;
        double u;
        double expected;
    };
    // Wrap jumps right above whole numbers: its cases at 3 (a > 0) and 2 (a < 0) sit just below them.
    const FoldCase cases[] = {{15, 1, 1.5, 0.5},       {15, 1, 2, 0},      {15, 1, 3, -1},
                              {15, 1, 4, 0},           {15, -1, 1.5, 0.5}, {15, -1, 2, 0},
                              {15, -1, 3, 1},          {16, 1, 1.5, -0.5}, {16, 1, 2, 0},
                              {16, 1, 2.9999, 0.9999}, {16, -1, 1.5, 0.5}, {16, -1, 1.9999, 0.9999},
                              {16, -1, 2.25, 0.25},    {15, 1, 0.5, 0.5},  {16, -1, 0.75, 0.75}};
    // Expected shapes above 1: mode 15 folds as a triangle, through zero to -1 for a > 0 (u = 3)
    // and back up to 1 for a < 0. Mode 16 jumps from 1 to -1 for a > 0 (1.5 gives -0.5) and keeps
    // the fractional part for a < 0 (2.25 gives 0.25).
    for (const auto& c : cases)
    {
        const double gain = c.mode == 15 ? 16.0 : 8.0;
        Samples x(frameSize, 0.0f);
        // Pins the peak to 1, so the sample below reaches the fold at exactly u after the gain:
        // for u = 3 in mode 15 it is 3 / 16.
        x[0] = 1.0f;
        x[10] = static_cast<float>(c.u / gain);
        x[11] = -x[10];
        const auto out = warp(c.mode, c.a, x);
        EXPECT_NEAR(out[10], c.expected, 2.0e-5) << c.mode << " " << c.a << " u " << c.u;
        EXPECT_NEAR(out[11], -c.expected, 2.0e-5)
            << "the sign of the input: " << c.mode << " " << c.a << " u " << c.u;
    }
}

TEST(TimeWarp, ReduceModesQuantiseHoldAndChop)
{
    const auto smooth = smoothFrame();
    const double p = std::min(1.0, peakOf(smooth));

    // Crush at full amount: the step is the peak.
    for (float x : warp(17, 1.0f, smooth))
        ASSERT_TRUE(x == 0.0f || std::abs(std::abs(x) - p) < 1.0e-6) << x;
    for (float x : warp(17, -1.0f, smooth))
        ASSERT_TRUE(x == 0.0f || std::abs(std::abs(x) - p) < 1.0e-6) << x;
    // Negative amounts round magnitudes towards zero, so at -1 only samples at the peak survive.
    const auto crushedDown = warp(17, -1.0f, smooth);
    for (int i = 0; i < frameSize; ++i)
        if (std::abs(smooth[size_t(i)]) < p)
        {
            ASSERT_EQ(crushedDown[size_t(i)], 0.0f) << i;
        }
    // Positive amounts round magnitudes away from zero: even the smallest nonzero sample ends up
    // at least p / 64 from it. Samples that are exactly zero are left out of the check.
    const auto crushedUp = warp(17, 0.01f, smooth);
    for (int i = 0; i < frameSize; ++i)
        if (smooth[size_t(i)] != 0.0f)
        {
            ASSERT_GE(std::abs(crushedUp[size_t(i)]), p / 64.0 * (1.0 - 1.0e-6)) << i;
        }

    // Bitwise: silence becomes -0.001 at 1 and stays silent at -1.
    for (float x : warp(18, 1.0f, Samples(frameSize, 0.0f)))
        ASSERT_NEAR(x, -0.001f, 1.0e-9f);
    for (float x : warp(18, -1.0f, smooth))
        ASSERT_EQ(std::abs(x), 0.0f);
    // Near 0 the mask is 32766: 15-bit magnitudes with the lowest bit cleared, signs kept.
    const auto masked = warp(18, -1.0e-6f, smooth);
    for (int i = 0; i < frameSize; ++i)
    {
        // Converts back to the 15-bit level relative to the peak. The mask must leave whole, even
        // levels: 101 becomes 100.
        const double level = std::abs(masked[size_t(i)]) / p * 32767.0;
        ASSERT_NEAR(level, std::round(level), 1.0e-2) << i;
        ASSERT_EQ(static_cast<long>(std::round(level)) % 2, 0) << i;
        // Two levels of error are allowed: one for the quantising and one for the cleared lowest
        // bit.
        ASSERT_NEAR(masked[size_t(i)], smooth[size_t(i)], 2.0 * p / 32767.0) << i;
        ASSERT_TRUE(masked[size_t(i)] == 0.0f || (masked[size_t(i)] > 0) == (smooth[size_t(i)] > 0)) << i;
    }

    // Redux: holds of 512 walking from the centre.
    const auto ramp = rampFrame();
    const auto forward = warp(19, 1.0f, ramp);
    const auto backward = warp(19, -1.0f, ramp);
    for (int i = 0; i < frameSize; ++i)
    {
        // Forward holds repeat the first sample of their block and backward holds the last: sample
        // 700 takes sample 512 or sample 1023.
        const int start = (i / 512) * 512;
        ASSERT_EQ(forward[size_t(i)], ramp[size_t(start)]) << i;
        ASSERT_EQ(backward[size_t(i)], ramp[size_t(start + 511)]) << i;
    }
    EXPECT_EQ(warp(19, 0.06f, ramp), ramp);
    EXPECT_EQ(warp(19, -0.06f, ramp), ramp);

    // Chop: the survivors, brought back up by at most 1 + 15 |a|.
    const auto sine = sineFrame();
    for (float a : {1.0f, -1.0f, 0.5f})
    {
        const auto out = warp(20, a, sine);
        // Computed in float and truncated. At |a| = 1, n is 960 and 128 samples survive: 960 to
        // 1087 for a > 0, or the first and last 64 for a < 0.
        const int n = static_cast<int>(960.0f * std::abs(a));
        auto survives = [&](int i)
        { return a > 0 ? (i >= n && i < 2048 - n) : (i < 1024 - n || i >= 1024 + n); };
        double survivorPeak = 0.0;
        for (int i = 0; i < frameSize; ++i)
            if (survives(i))
                survivorPeak = std::max(survivorPeak, std::abs(static_cast<double>(sine[size_t(i)])));
        // At a = 1 the surviving peak is sin(pi / 16) = 0.195, so the gain is about 5.1, below the
        // limit of 16. At 0.5 the crest at sample 512 survives and the gain is 1. The floor of
        // 0.001 keeps the division finite.
        const double gain = std::min(1.0 + 15.0 * std::abs(a), 1.0 / std::max(0.001, survivorPeak));
        for (int i = 0; i < frameSize; ++i)
            ASSERT_NEAR(out[size_t(i)], survives(i) ? sine[size_t(i)] * gain : 0.0, 1.0e-5) << a << " " << i;
    }
}

TEST(TimeWarp, ModeTwentyTwoBlendsACentredZoomWithZeroMean)
{
    const auto smooth = smoothFrame();
    for (float a : {1.0f, -1.0f, 0.3f})
    {
        const auto scaled = scaledAboutCentre(smooth, std::exp2(4.0 * a));
        std::vector<double> x(frameSize);
        double mean = 0.0;
        for (int i = 0; i < frameSize; ++i)
        {
            // The input itself sets the blend: a sample of 1 takes the scaled frame alone, -1
            // keeps the input, and 0 mixes both equally.
            const double w = 0.5 * smooth[size_t(i)] + 0.5;
            x[size_t(i)] = w * scaled[size_t(i)] + (1.0 - w) * smooth[size_t(i)];
            mean += x[size_t(i)] / frameSize;
        }
        double p = 0.0;
        // Subtracts the mean in place while looking for the peak, so the peak and the gain from it
        // refer to the frame without its offset.
        for (auto& v : x)
            p = std::max(p, std::abs(v -= mean));
        const double gain = std::min(16.0, peakOf(smooth) / p);
        const auto out = warp(22, a, smooth);
        expectClose(out, fromFunction([&](int i) { return x[size_t(i)] * gain; }), 2.0e-5, "mode 22");
        double sum = 0.0;
        for (float v : out)
            sum += v;
        // The gain comes after the mean is removed, so scaling cannot bring an offset back.
        EXPECT_LT(std::abs(sum / frameSize), 1.0e-6) << a;
    }
}
