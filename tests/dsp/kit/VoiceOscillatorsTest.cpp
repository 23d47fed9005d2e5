// The kit's voice oscillators, envelope and amplifier, measured: table levels
// read back and their harmonics counted by a naive DFT, tones by their
// amplitude and frequency, FM sidebands against Bessel functions, envelope
// segments against their closed forms, the sample player's positions and
// reproduction, and the shared tables under concurrent first use.

#include "dsp/kit/vectors/QXVKitSharedTables.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "dsp/kit/voice/QXVVoiceFilters.h"
#include "dsp/kit/voice/QXVVoiceOscillators.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace measure = tessaly::test::measure;

namespace
{
// Measures the sound sources, the envelope and the amplifier against closed forms, then checks the
// tables they share and the cost of rendering. Tones are first rendered for a short settling block
// that brings the controls to their targets, and then for a stretch in which the controls stand
// still. Several blocks take a counted use of a shared table when they are set up and give it back
// through a release without arguments. The shared-table test expects all counts to be 0 when it
// starts, so each test has to balance its own uses.
constexpr double pi = 3.14159265358979323846;
constexpr float rate = 48000.0f;

// Reads a wavetable oscillator's present level back entry by entry: with a
// ramp of 0 the increment stays 0 and the phase-modulation input addresses the table.
std::vector<float> readLevel(WavetableOscillator& o, float pitch, int n, float pitchOffset = 0.0f)
{
    // Addresses every table entry through the phase input. The oscillator must not have rendered
    // with a ramp other than 0 before, or its own phase would move and be added to the addresses.
    std::vector<std::int32_t> phases(static_cast<size_t>(n));
    // A cycle spans the full 32 bits, so entry i of n sits at i x 2^32 / n. For n = 2048 the shift
    // is 21, and entry 1024 becomes 2^31, which wraps to the most negative signed word. The table
    // size must be a power of two.
    const int shift = 32 - static_cast<int>(std::lround(std::log2(n)));
    for (int i = 0; i < n; ++i)
        phases[static_cast<size_t>(i)] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) << shift);
    std::vector<float> values(static_cast<size_t>(n));
    wavetableOscillatorRender(o, values.data(), n, 0.0f, pitch, pitchOffset, 0.0f, phases.data());
    return values;
}

// The highest harmonic whose amplitude is above `threshold` of the largest (naive DFT in double).
int highestHarmonic(const std::vector<float>& x, double threshold = 1.0e-3)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> amplitude(static_cast<size_t>(n / 2));
    double largest = 0.0;
    // Starts at 1, so a constant offset in the table is neither counted nor used as the reference.
    for (int k = 1; k < n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j)
        {
            re += x[static_cast<size_t>(j)] * std::cos(2.0 * pi * k * j / n);
            im += x[static_cast<size_t>(j)] * std::sin(2.0 * pi * k * j / n);
        }
        amplitude[static_cast<size_t>(k)] = std::hypot(re, im);
        largest = std::max(largest, amplitude[static_cast<size_t>(k)]);
    }
    // Stays 0 for a silent table, because no amplitude is then above the threshold.
    int highest = 0;
    // The loop runs upwards and keeps overwriting, so the last harmonic above the threshold wins,
    // even if some below it are missing.
    for (int k = 1; k < n / 2; ++k)
        if (amplitude[static_cast<size_t>(k)] > threshold * largest)
            highest = k;
    return highest;
}

double rmsOf(const std::vector<float>& x)
{
    return measure::rms(x, 0, x.size());
}

// Renders `count` samples after a settling block of 256 that reaches the targets.
template <typename Render> std::vector<float> settledRender(int count, Render render)
{
    // The callback runs twice on the same object, so the kept part continues from the phase
    // reached after the settling block. Callers therefore compare amplitudes, not waveforms. A
    // ramp of 1/256 over 256 samples adds up to 1, and the second call holds the controls with
    // ramp 0.
    std::vector<float> settle(256), out(static_cast<size_t>(count));
    render(settle.data(), 256, 1.0f / 256.0f);
    render(out.data(), count, 0.0f);
    return out;
}

// Frees the oscillator after each test, while the tests call init themselves because their table
// sizes and ranges differ.
struct WavetableFixture : ::testing::Test
{
    WavetableOscillator o{};
    void TearDown() override { wavetableOscillatorFree(o); }

    // Harmonic k has two numbers, at index 2(k - 1) and the one after it, the first being its
    // cosine part. The n - 2 numbers therefore cover harmonics 1 to n/2 - 1, without a constant
    // part.
    void fill(int n, const std::function<void(std::vector<float>&)>& harmonics, int frame = 0)
    {
        std::vector<float> h(static_cast<size_t>(n - 2), 0.0f);
        harmonics(h);
        wavetableOscillatorSetFrame(o, h.data(), frame);
    }
};
} // namespace

//==============================================================================
TEST_F(WavetableFixture, SingleHarmonicHasRmsHalfOnEveryLevel)
{
    constexpr int n = 2048;
    wavetableOscillatorInit(o, n, 2, 20.0f, 5000.0f, rate);
    fill(n, [](std::vector<float>& h) { h[0] = 1.0f; });
    // Makes sure that the sweep over the pitch range below really passes through several levels.
    ASSERT_GT(o.levelCount, 5);
    for (int step = 0; step <= 40; ++step)
    {
        const float pitch = static_cast<float>(step) / 40.0f;
        const auto level = readLevel(o, pitch, n);
        // An rms of 0.5 means a sine amplitude of 0.707. It must be the same on every level, or
        // the loudness would jump as the pitch moves from one to the next.
        EXPECT_NEAR(rmsOf(level), 0.5, 1.0e-3) << "pitch " << pitch;
        EXPECT_EQ(highestHarmonic(level), 1);
    }
}

TEST_F(WavetableFixture, LevelFollowsPitchAlone)
{
    constexpr int n = 256;
    constexpr double low = 20.0, high = 5000.0;
    wavetableOscillatorInit(o, n, 2, static_cast<float>(high), static_cast<float>(low), rate);
    fill(n,
         [](std::vector<float>& h)
         {
             // Gives every harmonic its cosine part at equal strength, so the highest one found
             // shows where a level was cut off.
             for (size_t k = 0; k < h.size(); k += 2)
                 h[k] = 1.0f;
         });

    // Level 0 serves fundamentals up to r0 = rate / n and holds the harmonics up
    // to 18 kHz; each of V levels keeps C times as many, V the levels that span
    // r0 .. high at ratios no finer than 18 kHz / (rate - 18 kHz).
    const double r0 = rate / n, top = 18000.0;
    // Here r0 is 187.5 Hz. The logarithms give 3.283 / 0.511 = 6.43, so 7 levels are needed to
    // keep each step no coarser than 0.6.
    const int levels = static_cast<int>(std::ceil(std::log(r0 / high) / std::log(top / (rate - top))));
    // Spreads the span evenly over the 7 levels: the seventh root of 0.0375 is about 0.626.
    const double ratio = std::pow(r0 / high, 1.0 / levels);
    // The pitch control is exponential, so r0 lies at log(9.375) / log(250) = 0.405 of the range.
    // Below that, level 0 is in use.
    const double threshold = std::log(r0 / low) / std::log(high / low);
    const int harmonics0 = static_cast<int>(top / r0);
    // The last level has been reduced six times: 96 x 0.626^6 is about 5.75, so 5 harmonics remain
    // of the 96 in level 0.
    const int harmonicsTop = static_cast<int>(std::floor(top / r0 * std::pow(ratio, levels - 1)));
    ASSERT_EQ(o.levelCount, levels);

    EXPECT_EQ(highestHarmonic(readLevel(o, 0.0f, n)), harmonics0);
    // A hundredth below the threshold the full set must still sound, and a tenth above it some
    // harmonics must be gone. Together the two checks pin the switch to a narrow range of pitch.
    EXPECT_EQ(highestHarmonic(readLevel(o, static_cast<float>(threshold) - 0.01f, n)), harmonics0);
    EXPECT_EQ(highestHarmonic(readLevel(o, 1.0f, n)), harmonicsTop);
    EXPECT_LT(highestHarmonic(readLevel(o, static_cast<float>(threshold) + 0.1f, n)), harmonics0);

    // The pitch offset moves the frequency only.
    EXPECT_EQ(highestHarmonic(readLevel(o, 0.0f, n, 1.0f)), harmonics0);
}

TEST_F(WavetableFixture, PlaysItsPitchAndMorphsBetweenFrames)
{
    constexpr int n = 2048;
    // Two frames, with pitch 0 at 440 Hz and pitch 1 at 5000 Hz.
    wavetableOscillatorInit(o, n, 2, 440.0f, 5000.0f, rate);
    fill(
        n, [](std::vector<float>& h) { h[1] = 1.0f; }, 0);
    fill(
        n, [](std::vector<float>& h) { h[3] = 1.0f; }, 1);
    // The amplitude of a sine whose rms is 0.5, about 0.707.
    const double sine = 0.5 * std::sqrt(2.0);

    auto render = [this](float pitch, float frame)
    {
        // One second of output holds whole cycles of each tone measured here, so a strong tone
        // does not leak into the reading of another.
        return settledRender(48000, [&](float* y, int count, float ramp)
                             { wavetableOscillatorRender(o, y, count, ramp, pitch, 0.0f, frame, nullptr); });
    };
    auto y = render(0.0f, 0.0f);
    EXPECT_NEAR(measure::toneAmplitude(y, 0, y.size(), 440.0, rate), sine, 2.0e-3);
    EXPECT_LT(measure::toneAmplitude(y, 0, y.size(), 880.0, rate), 1.0e-3);

    // The same oscillator glides from pitch 0 to pitch 1 within the settling block, so the kept
    // second is steady again.
    y = render(1.0f, 0.0f);
    EXPECT_NEAR(measure::toneAmplitude(y, 0, y.size(), 5000.0, rate), sine, 5.0e-3);

    // Halfway between the frames each contributes half: 0.354 at 440 Hz from frame 0 and 0.354 at
    // 880 Hz, the second harmonic, from frame 1.
    y = render(0.0f, 0.5f);
    EXPECT_NEAR(measure::toneAmplitude(y, 0, y.size(), 440.0, rate), 0.5 * sine, 2.0e-3);
    EXPECT_NEAR(measure::toneAmplitude(y, 0, y.size(), 880.0, rate), 0.5 * sine, 2.0e-3);
}

TEST_F(WavetableFixture, PhaseResetIsServedByTheNextRender)
{
    constexpr int n = 1024;
    wavetableOscillatorInit(o, n, 2, 100.0f, 1000.0f, rate);
    fill(n, [](std::vector<float>& h) { h[0] = 1.0f; }); // a cosine
    float y = 0.0f;
    // The phase is given in cycles. A quarter cycle into a cosine is its zero crossing. With ramp
    // 0 the oscillator does not advance, so the single sample shows the phase that was set.
    wavetableOscillatorResetPhase(o, 0.25f);
    wavetableOscillatorRender(o, &y, 1, 0.0f, 0.0f, 0.0f, 0.0f, nullptr);
    EXPECT_NEAR(y, 0.0f, 1.0e-5f);
    // Half a cycle is the cosine's lowest point, -0.707 at this table's level.
    wavetableOscillatorResetPhase(o, 0.5f);
    wavetableOscillatorRender(o, &y, 1, 0.0f, 0.0f, 0.0f, 0.0f, nullptr);
    EXPECT_NEAR(y, -0.5f * std::sqrt(2.0f), 1.0e-3f);
}

TEST_F(WavetableFixture, FramesOutsideTheTableAreIgnored)
{
    constexpr int n = 64;
    wavetableOscillatorInit(o, n, 2, 100.0f, 1000.0f, rate);
    std::vector<float> h(n - 2, 1.0f);
    // The table has frames 0 and 1, so 2 is the first index past the end and -1 the first before
    // the start.
    wavetableOscillatorSetFrame(o, h.data(), 2);
    wavetableOscillatorSetFrame(o, h.data(), -1);
    // Looks through the whole table, not just one frame, so a write that landed in a wrong frame
    // or level would show too.
    for (int i = 0; i < o.totalFloats; ++i)
        ASSERT_EQ(o.table[i], 0.0f);
}

//==============================================================================
struct SamplePlayerFixture : ::testing::Test
{
    // Acquiring the kernel also puts the state at position 0 with a step of one sample, as the
    // first test checks. Position and step are fixed-point numbers with 32 fractional bits.
    SamplePlayState state{};
    void SetUp() override { samplePlayerAcquireKernel(state); }
    void TearDown() override { samplePlayerReleaseKernel(); }
};

TEST_F(SamplePlayerFixture, RestartsAtMostAtTheLength)
{
    std::vector<float> source(200, 0.0f);
    EXPECT_EQ(state.position, 0);
    EXPECT_EQ(state.step, std::int64_t{1} << 32);
    // With a count of 0 the call handles the restart and renders nothing, so it needs no output
    // buffer. The start of 250 is cut to the length 100, and the lead of 4 makes 104.
    samplePlayerRender(state, nullptr, source.data(), 0, 1.0f, 1.0f, 100, 250, 0);
    EXPECT_EQ(state.position, std::int64_t{104} << 32);
    samplePlayerRender(state, nullptr, source.data(), 0, 1.0f, 1.0f, 100, 30, 0);
    EXPECT_EQ(state.position, std::int64_t{34} << 32);
}

TEST_F(SamplePlayerFixture, WithoutLoopStopsFourSamplesPastTheEnd)
{
    // The source is 1 beyond the played length of 100 as well, so silence after the end must come
    // from stopping and not from the data.
    std::vector<float> source(200, 1.0f);
    // Prefilled with 7 so that samples the renderer failed to clear would stand out.
    std::vector<float> out(32, 7.0f);
    // The reading position runs 4 samples ahead of the sample it plays (the
    // pre-filter's delay), so it stops 4 past the end once the sample is out.
    EXPECT_EQ(samplePlayerRender(state, out.data(), source.data(), 32, 1.0f / 32.0f, 1.0f, 100, 90, 0), 1);
    // Starting at 90 leaves 10 samples to play, so the output has to turn silent at index 10.
    for (int i = 0; i < 10; ++i)
        EXPECT_GT(out[static_cast<size_t>(i)], 0.5f) << i;
    // From 90 + 4 = 94, ten steps lead to 104, where the position stays although 32 samples were
    // asked for.
    EXPECT_EQ(state.position, std::int64_t{104} << 32);
    for (int i = 10; i < 32; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    // Further renders stay silent and keep reporting the end.
    EXPECT_EQ(samplePlayerRender(state, out.data(), source.data(), 32, 1.0f / 32.0f, 1.0f, 100, -1, 0), 1);
    EXPECT_EQ(measure::peak(out), 0.0f);
}

TEST_F(SamplePlayerFixture, LoopJumpsBackByItsLength)
{
    std::vector<float> source(200, 0.0f);
    std::vector<float> out(20);
    EXPECT_EQ(samplePlayerRender(state, out.data(), source.data(), 20, 1.0f / 20.0f, 1.0f, 100, 95, 50), 0);
    // Written as its parts: start 95, lead 4, 20 samples played and one jump back of 50, which
    // gives 69. The return value of 0 means that the player is still running.
    EXPECT_EQ(state.position, std::int64_t{95 + 4 + 20 - 50} << 32);
}

TEST_F(SamplePlayerFixture, RunningBeforeTheStartStops)
{
    std::vector<float> source(200, 1.0f);
    std::vector<float> out(32, 7.0f);
    // Renders nothing but places the position at 3 + 4 = 7, running backwards. The next call
    // passes -1 as the start, which means carry on without a restart.
    samplePlayerRender(state, out.data(), source.data(), 0, 1.0f, -1.0f, 100, 3, 0);
    EXPECT_EQ(samplePlayerRender(state, out.data(), source.data(), 32, 0.0f, -1.0f, 100, -1, 0), -1);
    // Seven samples are played before the position has counted down from 7 to 0. Sample 7 falls on
    // that border and is left unchecked, and from 8 on there must be silence. The return value of
    // -1 tells this end from the one at the far side, which gives 1.
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(out[static_cast<size_t>(i)], 0.5f) << i;
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
}

TEST_F(SamplePlayerFixture, ReproducesAPaddedSampleAndTransposesIt)
{
    constexpr int length = 4800;
    constexpr double f = 480.0; // 48 whole periods in the loop
    // The 16 extra samples are room behind the loop for the padding.
    std::vector<float> sample(length + 16);
    for (int i = 0; i < length; ++i)
        sample[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * pi * f * i / rate));
    // Kept because the padding works in place on the sample, and playback has to match the data as
    // it was before.
    const std::vector<float> original(sample.begin(), sample.begin() + length);
    samplePlayerPadLoop(sample.data(), length, length, rate);

    std::vector<float> out(length);
    samplePlayerRender(state, out.data(), sample.data(), length, 0.0f, 1.0f, length, 0, length);
    double worst = 0.0;
    // Leaves out 64 samples at each end and compares the steady part in between sample by sample.
    for (int i = 64; i < length - 64; ++i)
        worst = std::max(worst, std::abs(static_cast<double>(out[static_cast<size_t>(i)]) -
                                         original[static_cast<size_t>(i)]));
    EXPECT_LT(worst, 5.0e-3);

    std::vector<float> fast(4 * length);
    samplePlayerRender(state, fast.data(), sample.data(), 4 * length, 0.0f, 2.0f, length, 0, length);
    // Double speed turns 480 Hz into 960 Hz. The output is four times as long as the loop, so a
    // bad seam would spoil it at several places.
    EXPECT_NEAR(measure::toneAmplitude(fast, 0, fast.size(), 2.0 * f, rate), 1.0, 1.0e-2);
    EXPECT_LT(measure::toneAmplitude(fast, 0, fast.size(), f, rate), 1.0e-3);
}

//==============================================================================
struct EnvelopeFixture : ::testing::Test
{
    // The envelope has four segments that last between 100 samples at time 0 and 1000 samples at
    // time 1.
    SegmentEnvelope e{};
    void SetUp() override { envelopeInit(e, 1000.0f, 100.0f, 4); }
    void TearDown() override { envelopeFree(e); }

    // Sets the three parameters most tests need: number 4 is the shape, 2 the level to reach and 5
    // the segment that follows. Time is number 0 and is set separately where a test needs it.
    void segment(int k, int shape, float level, int next)
    {
        envelopeSetParameter(e, 4, static_cast<float>(shape), k);
        envelopeSetParameter(e, 2, level, k);
        envelopeSetParameter(e, 5, static_cast<float>(next), k);
    }

    // Successive calls continue the same envelope, so a test can render, change something and
    // render on.
    std::vector<float> render(int count, float velocity = 1.0f)
    {
        std::vector<float> y(static_cast<size_t>(count));
        envelopeRender(e, y.data(), count, 0.0f, velocity);
        return y;
    }
};

TEST_F(EnvelopeFixture, LinearSegmentEndsOnItsLevelThenTheNextStarts)
{
    constexpr int m = 100; // the shortest length at time 0
    segment(0, 3, 1.0f, 1);
    segment(1, 3, 0.0f, 2);
    envelopeTrigger(e, 0);
    const auto y = render(3 * m);
    // The first sample has already moved by one step: it is 0.01, and sample 99 reaches the level
    // exactly. The next segment also moves at once, so sample 100 is 0.99 and the peak is not held
    // for a second sample.
    for (int j = 0; j < m; ++j)
        EXPECT_NEAR(y[static_cast<size_t>(j)], (j + 1.0) / m, 1.0e-6) << j;
    EXPECT_NEAR(y[m - 1], 1.0f, 1.0e-6f);
    EXPECT_NEAR(y[m], 1.0 - 1.0 / m, 1.0e-6);
    EXPECT_NEAR(y[2 * m - 1], 0.0f, 1.0e-6f);
}

TEST_F(EnvelopeFixture, EveryShapeFollowsItsCurve)
{
    // Pairs a shape number with its curve, which runs from 0 at x = 0 to 1 at x = 1.
    struct Case
    {
        int shape;
        std::function<double(double)> curve;
    };
    // The curves differ most clearly halfway: at x = 0.5 they give 0.25, 0.75, 0.667, 0.5 and 0.5.
    // The last two share that value and part on either side of it.
    const Case cases[] = {{0, [](double x) { return x * x; }},
                          {1, [](double x) { return 2 * x - x * x; }},
                          {2, [](double x) { return 2.5 * (2.0 / 3.0) * x - (2.0 / 3.0) * x * x; }},
                          {3, [](double x) { return x; }},
                          {4, [](double x) { return 3 * x * x - 2 * x * x * x; }}};
    // The envelope is reused from case to case. Segment 0 brings it to 0.5 from wherever the last
    // case ended, which is why the first 100 samples are not compared.
    for (const auto& c : cases)
    {
        // From 0.5 down to -0.5 over m = 100 samples.
        segment(0, 3, 0.5f, 1);
        envelopeSetParameter(e, 0, 0.0f, 0);
        segment(1, c.shape, -0.5f, 2);
        envelopeTrigger(e, 0);
        const auto y = render(200);
        // The way from 0.5 to -0.5 has length 1, so the curve value can be subtracted without
        // scaling. Shape 0 at j = 49 gives 0.5 - 0.25 = 0.25.
        for (int j = 0; j < 100; ++j)
            ASSERT_NEAR(y[static_cast<size_t>(100 + j)], 0.5 - c.curve((j + 1) / 100.0), 2.0e-6)
                << "shape " << c.shape << " sample " << j;
    }
}

TEST_F(EnvelopeFixture, TimeScalesTheLengthExponentially)
{
    envelopeSetParameter(e, 0, 0.5f, 0); // sqrt(100 x 1000) = 316 samples
    segment(0, 3, 1.0f, 1);
    segment(1, 3, 0.0f, 2);
    envelopeTrigger(e, 0);
    const auto y = render(700);
    // The highest sample is the last one of the rise, so its index plus 1 is the length of the
    // segment.
    const auto peakAt = measure::indexOfPeak(y);
    EXPECT_NEAR(static_cast<double>(peakAt + 1), std::sqrt(100.0 * 1000.0), 1.0);
}

TEST_F(EnvelopeFixture, OnePoleReleaseLastsTwelveLengthsAndVelocityScales)
{
    segment(0, 3, 1.0f, 1);
    // Shape 5 is the one-pole decay. It approaches its level without arriving, so the segment
    // needs a fixed length to end, here 12 x 100 samples.
    segment(1, 5, 0.0f, 2);
    segment(2, 3, 0.25f, 3);
    // Turns on the velocity through segment 0. With velocity 0.5 the levels 1 and 0.25 become 0.5
    // and 0.125.
    envelopeSetParameter(e, 3, 1.0f, 0);
    envelopeTrigger(e, 0);
    const auto y = render(100 + 1200 + 100, 0.5f);
    EXPECT_NEAR(y[99], 0.5f, 1.0e-6f);
    // Each sample keeps 99 percent of the one before.
    for (int j = 0; j < 1200; ++j)
        ASSERT_NEAR(y[static_cast<size_t>(100 + j)], 0.5 * std::pow(1.0 - 1.0 / 100.0, j + 1), 1.0e-5) << j;
    // The next segment rises from the decayed value towards 0.125.
    const double from = 0.5 * std::pow(0.99, 1200);
    // The decay leaves 0.5 x 0.99^1200, about 3 millionths, and the linear segment starts from
    // there, not from 0. A hundred samples later it is at its level.
    EXPECT_NEAR(y[1399], 0.125, 1.0e-6);
    EXPECT_NEAR(y[1300], from + (0.125 - from) / 100.0, 1.0e-6);
}

TEST_F(EnvelopeFixture, PresetSustainsUntilReleased)
{
    envelopeLoadPreset(e, 1);
    envelopeSetParameter(e, 2, 1.0f, 0);
    envelopeSetParameter(e, 2, 0.5f, 1);
    envelopeSetParameter(e, 2, 0.5f, 2);
    // Trigger 0 starts the envelope, and trigger 1 further down releases it.
    envelopeTrigger(e, 0);
    // Long enough to pass the peak at sample 99 and then to show that the level holds at 0.5 for
    // as long as no release comes.
    auto y = render(2000);
    EXPECT_NEAR(y[99], 1.0f, 1.0e-6f);
    EXPECT_NEAR(y[1999], 0.5f, 1.0e-4f);
    envelopeTrigger(e, 1);
    y = render(1200);
    EXPECT_LT(y[1199], 1.0e-5f);
    // Segment 3, the last of the four, is where the envelope rests after the release.
    EXPECT_EQ(e.presentSegment, 3);
}

TEST_F(EnvelopeFixture, ChangingTheLayoutEndsTheEnvelope)
{
    segment(0, 3, 1.0f, 1);
    envelopeTrigger(e, 0);
    render(50);
    // Changes the following segment while segment 0 is still running, 50 samples into its 100.
    envelopeSetParameter(e, 5, 2.0f, 0);
    render(1);
    // The end is marked by a segment number one past the last, here 4.
    EXPECT_EQ(e.presentSegment, e.segmentCount);
}

//==============================================================================
TEST(Amplifier, CurveChangeKeepsTheEffectiveGain)
{
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to)
        {
            Amplifier a;
            amplifierInit(a);
            amplifierSetCurve(a, from);
            std::vector<float> ones(64, 1.0f);
            // One sample with ramp 1 moves the gain to its target. The amplifier multiplies in
            // place, so the ones are filled in again before the gain is read back.
            amplifierRender(a, ones.data(), 1, 1.0f, 0.7f);
            std::fill(ones.begin(), ones.end(), 1.0f);
            amplifierRender(a, ones.data(), 64, 0.0f, 0.7f);
            const double before = ones[0];
            // The three curves raise the control to the power 1, 2 or 4, so 0.7 gives 0.7, 0.49 or
            // 0.2401.
            EXPECT_NEAR(before, std::pow(0.7, from == 0 ? 1 : from == 1 ? 2 : 4), 1.0e-6);
            amplifierSetCurve(a, to);
            std::fill(ones.begin(), ones.end(), 1.0f);
            // With ramp 0 the new target of 0.1 has no effect, so a change in the output could
            // come from nothing but the switch of curves. To hold 0.7 from curve 0 to curve 1, the
            // control has to become sqrt(0.7) = 0.837.
            amplifierRender(a, ones.data(), 64, 0.0f, 0.1f);
            for (float v : ones)
                ASSERT_NEAR(v, before, 1.0e-6) << from << " to " << to;
        }
}

TEST(Amplifier, GainIsLimitedToTheCurvesRange)
{
    for (int curve = 0; curve < 3; ++curve)
    {
        Amplifier a;
        amplifierInit(a);
        amplifierSetCurve(a, curve);
        std::vector<float> ones(8, 1.0f);
        // A control below the range ends at the lower limit, and the call after it holds that
        // value with ramp 0, whatever target it is given.
        amplifierRender(a, ones.data(), 1, 1.0f, -3.0f);
        std::fill(ones.begin(), ones.end(), 1.0f);
        amplifierRender(a, ones.data(), 8, 0.0f, 0.0f);
        // The floor is 1e-8 in effective gain on each curve, not in the control: curve 2 needs a
        // control of 0.01, since 0.01^4 = 1e-8.
        EXPECT_NEAR(ones[7], 1.0e-8, 1.0e-11) << curve;
        std::fill(ones.begin(), ones.end(), 1.0f);
        amplifierRender(a, ones.data(), 1, 1.0f, 5.0f);
        std::fill(ones.begin(), ones.end(), 1.0f);
        amplifierRender(a, ones.data(), 8, 0.0f, 5.0f);
        EXPECT_NEAR(ones[7], 1.0, 1.0e-6) << curve;
    }
}

//==============================================================================
TEST(SineOperator, PlaysACosineAtItsLevel)
{
    SineOperator op;
    sineOperatorInit(op, 3000.0f, 6000.0f, rate);
    sineOperatorResetPhase(op, 0.0f);
    const auto y =
        settledRender(48000, [&](float* out, int count, float ramp)
                      { sineOperatorRender(op, out, count, ramp, 0.0f, 1.0f, 0.0f, nullptr, false); });
    // The product is about 0.99969, a little below 1 because the largest table value is 16383. The
    // rms check next to it would notice further partials that the tone measurement leaves out.
    EXPECT_NEAR(measure::toneAmplitude(y, 0, y.size(), 3000.0, rate), 16383.0 * 6.1020255e-5, 1.0e-3);
    EXPECT_NEAR(measure::rms(y, 0, y.size()), 0.99969 / std::sqrt(2.0), 1.0e-3);
    sineOperatorRelease();
}

TEST(SineOperator, ModulatorGivesBesselSidebands)
{
    constexpr double carrier = 3000.0, modulator = 500.0;
    // Chosen so that the modulation index comes out near 1, where the carrier and the first
    // sidebands are all strong enough to compare.
    constexpr float level = 0.02f;
    SineOperator m, c;
    sineOperatorInit(m, static_cast<float>(modulator), 4000.0f, rate);
    sineOperatorInit(c, static_cast<float>(carrier), 8000.0f, rate);
    constexpr int settle = 256, length = 48000;
    // Holds the modulator's output for the settling part and the measured part in one piece. Both
    // operators are split at the same sample, so word i modulates sample i.
    std::vector<std::int32_t> words(settle + length);
    std::vector<float> y(settle + length);
    sineOperatorRenderModulator(m, words.data(), settle, 1.0f / settle, 0.0f, level, 0.0f, nullptr, false);
    sineOperatorRenderModulator(m, words.data() + settle, length, 0.0f, 0.0f, level, 0.0f, nullptr, false);
    sineOperatorRender(c, y.data(), settle, 1.0f / settle, 0.0f, 1.0f, 0.0f, words.data(), false);
    sineOperatorRender(c, y.data() + settle, length, 0.0f, 0.0f, 1.0f, 0.0f, words.data() + settle, false);

    // A full-scale table value 16383 times (level (2^31 - 128)) >> 10, in phase words of 2^32 per cycle.
    const double peakWord = 16383.0 * std::floor(level * 2147483520.0 / 1024.0);
    // Turns the peak phase shift into radians. Level 0.02 gives 16383 x 41943 words, 0.16 of a
    // cycle, and so an index of about 1.005.
    const double beta = 2.0 * pi * peakWord / 4294967296.0;
    const std::vector<float> tail(y.begin() + settle, y.end());
    for (int k = 0; k <= 3; ++k)
    {
        // The size is taken because the measurement gives amplitudes, while lower sidebands of odd
        // order come with the opposite sign. For k = 0 the expected carrier is about 0.763.
        const double want = 0.99969 * std::abs(std::cyl_bessel_j(static_cast<double>(k), beta));
        EXPECT_NEAR(measure::toneAmplitude(tail, 0, tail.size(), carrier + k * modulator, rate), want, 2.0e-3)
            << k;
        // For k = 0 both checks read the carrier itself. The others read the pairs 500, 1000 and
        // 1500 Hz away from it.
        EXPECT_NEAR(measure::toneAmplitude(tail, 0, tail.size(), carrier - k * modulator, rate), want, 2.0e-3)
            << k;
    }
    // Two operators were set up, so two uses of the cosine table are given back.
    sineOperatorRelease();
    sineOperatorRelease();
}

//==============================================================================
TEST(SawOscillator, HarmonicsFallAsOneOverK)
{
    SawOscillator o;
    sawOscillatorInit(o, 480.0f, 4800.0f, rate);
    const auto y = settledRender(48000, [&](float* out, int count, float ramp)
                                 { sawOscillatorRender(o, out, count, ramp, 0.0f, 0.5f, nullptr); });
    // A saw between -1 and 1 has harmonics of amplitude 2 / (pi k), 0.637 for the first. The
    // tolerance shrinks with k so that it stays the same in proportion.
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR(measure::toneAmplitude(y, 0, y.size(), 480.0 * k, rate), 2.0 / (pi * k), 2.0e-2 / k) << k;
    // Apart from the ten samples at each jump (the residual and the ringing of
    // the output's tilt filter) the saw rises smoothly.
    int rough = 0;
    // The smooth rise is 2 x 480 / 48000 = 0.02 per sample. A difference more than 0.01 away from
    // that counts as part of a jump.
    for (size_t i = 1; i < y.size(); ++i)
        if (std::abs(y[i] - y[i - 1] - 0.02f) > 0.01f)
            ++rough;
    // One second has 480 jumps, and the limit leaves 12 samples for each.
    EXPECT_LE(rough, 480 * 12);
    sawOscillatorRelease();
}

TEST(SawOscillator, PulseHasNoMeanAndItsWidth)
{
    // Widths on both sides of one half matter for the mean: a plain pulse between -1 and 1 with
    // width 0.25 would average -0.5, which the oscillator has to take out.
    for (const float width : {0.25f, 0.5f, 0.75f})
    {
        SawOscillator o;
        sawOscillatorInit(o, 480.0f, 4800.0f, rate);
        sawOscillatorSetPulse(o, true);
        const auto y = settledRender(48000, [&](float* out, int count, float ramp)
                                     { sawOscillatorRender(o, out, count, ramp, 0.0f, width, nullptr); });
        double sum = 0.0;
        int high = 0;
        for (float v : y)
        {
            sum += v;
            // With the mean removed, zero still lies between the two levels, so the share of
            // positive samples is the width. A period has 100 samples, so the tolerance of 0.02 is
            // two samples per period.
            high += v > 0.0f ? 1 : 0;
        }
        EXPECT_NEAR(sum / y.size(), 0.0, 2.0e-3) << width;
        EXPECT_NEAR(static_cast<double>(high) / y.size(), width, 2.0e-2) << width;
        sawOscillatorRelease();
    }
}

//==============================================================================
TEST(PhaseRamp, RisesByTwiceTheFrequencyPerSample)
{
    for (const float high : {4000.0f, 150.0f}) // the second in the fine mode
    {
        PhaseRamp r;
        phaseRampInit(r, 100.0f, high, rate);
        // The fine mode applies when the highest frequency is at most 0.0038 x 48000 = 182.4 Hz,
        // so 150 Hz selects it and 4000 Hz does not.
        EXPECT_EQ(r.fine, high <= 0.0038f * rate ? 1 : 0);
        const auto y = settledRender(4800, [&](float* out, int count, float ramp)
                                     { phaseRampRender(r, out, count, ramp, 0.0f, nullptr); });
        int wraps = 0;
        for (size_t i = 1; i < y.size(); ++i)
        {
            // The subtraction is done in double so that its rounding does not add to the small
            // step being checked, about 0.0042.
            const double d = static_cast<double>(y[i]) - y[i - 1];
            if (d < 0.0)
                ++wraps;
            else
                ASSERT_NEAR(d, 2.0 * 100.0 / rate, 1.0e-6) << high;
        }
        // 4800 samples are ten cycles of 100 Hz. Whether the tenth wrap falls between two of the
        // samples or at the edge depends on the phase after settling, so 9 and 10 are both right.
        EXPECT_GE(wraps, 9);
        EXPECT_LE(wraps, 10);
    }
}

//==============================================================================
TEST(ModulationScaler, IsALowpassIntoPhaseWords)
{
    constexpr float cutoff = 1000.0f, depth = 0.01f;
    ModulationScaler s;
    modulationScalerInit(s, rate, cutoff);
    std::vector<float> ones(4096, 1.0f);
    std::vector<std::int32_t> words(4096);
    // Settles the depth. Its words are overwritten by the next call, which gives the lowpass 4096
    // more samples to reach its final value.
    modulationScalerRender(s, ones.data(), words.data(), 64, 1.0f / 64.0f, depth);
    modulationScalerRender(s, ones.data(), words.data(), 4096, 0.0f, depth);
    // Unit gain at DC: depth x 2^30, times 16.
    EXPECT_NEAR(words.back(), depth * 1073741824.0 * 16.0, 1.0e-3 * depth * 1073741824.0 * 16.0);

    // -3 dB at the cutoff (bilinear, pre-warped).
    std::vector<float> sine(48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2.0 * pi * cutoff * static_cast<double>(i) / rate));
    // The lowpass still holds the constant from before. That remainder fades during the first 4800
    // samples, which the measurement below leaves out.
    std::vector<std::int32_t> answer(sine.size());
    modulationScalerRender(s, sine.data(), answer.data(), static_cast<int>(sine.size()), 0.0f, depth);
    std::vector<float> scaled(answer.size());
    for (size_t i = 0; i < answer.size(); ++i)
        scaled[i] = static_cast<float>(answer[i] / (depth * 1073741824.0 * 16.0));
    // At the cutoff the amplitude is sqrt(0.5) = 0.707. The remaining 43200 samples are 900 whole
    // cycles of 1 kHz.
    EXPECT_NEAR(measure::toneAmplitude(scaled, 4800, scaled.size(), cutoff, rate), std::sqrt(0.5), 2.0e-3);
}

//==============================================================================
namespace
{
// Ties a shared table to a pair of calls that add a user to it and take one away, so a single test
// can treat all the tables alike.
struct TableUser
{
    KitSharedTable table;
    std::function<void()> init;
    std::function<void()> release;
};

// The objects made in the init callbacks are gone as soon as the callback returns. That works here
// because the use is counted for the table and not tied to the object, so the release needs no
// reference to it.
std::vector<TableUser> tableUsers()
{
    return {{KitSharedTable::resamplingKernel,
             []
             {
                 SamplePlayState s;
                 samplePlayerAcquireKernel(s);
             },
             [] { samplePlayerReleaseKernel(); }},
            {KitSharedTable::cosineTable,
             []
             {
                 SineOperator op;
                 sineOperatorInit(op, 100.0f, 200.0f, rate);
             },
             [] { sineOperatorRelease(); }},
            {KitSharedTable::sawResidual,
             []
             {
                 SawOscillator o;
                 sawOscillatorInit(o, 100.0f, 200.0f, rate);
             },
             [] { sawOscillatorRelease(); }},
            {KitSharedTable::stateVariableNoise,
             []
             {
                 StateVariableFilter f;
                 stateVariableFilterInit(f, rate, 20.0f);
             },
             [] { stateVariableFilterRelease(); }},
            {KitSharedTable::ladderNoise,
             []
             {
                 LadderFilter f;
                 ladderFilterInit(f, rate, 20.0f);
             },
             [] { ladderFilterRelease(); }}};
}
} // namespace

TEST(KitSharedTables, BuiltOnceByConcurrentUsersAndFreedAtTheLastRelease)
{
    // The assertions that follow also show that neither of these calls brings a table into being.
    kitStaticInit();
    kitNoOperation();
    for (const auto& user : tableUsers())
    {
        // Needs every earlier test in the same process to have given back its uses. One release
        // too few anywhere would show up here.
        ASSERT_EQ(kitSharedTableUsersForTesting(user.table), 0);
        ASSERT_EQ(kitSharedTableData(user.table), nullptr);
        // The number of builds goes on growing over the life of the process, so the test compares
        // with this starting value.
        const int builds = kitSharedTableBuildsForTesting(user.table);
        // Serves as a starting gate: each thread adds itself and waits until all eight are there.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&]
                {
                    // The threads reach init as close together as possible, which makes a second
                    // build by a racing thread likely to show. Without the gate the first thread
                    // could be finished before the last one exists.
                    ++ready;
                    while (ready.load() < 8)
                        std::this_thread::yield();
                    user.init();
                });
        // Joining first makes the counts final, and it also keeps the gate and the table entry,
        // which the threads hold by reference, alive long enough.
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(kitSharedTableBuildsForTesting(user.table), builds + 1);
        EXPECT_EQ(kitSharedTableUsersForTesting(user.table), 8);
        // Seven of eight users leave, and the table has to stay for the last one.
        for (int t = 0; t < 7; ++t)
            user.release();
        EXPECT_NE(kitSharedTableData(user.table), nullptr);
        user.release();
        EXPECT_EQ(kitSharedTableData(user.table), nullptr);
        EXPECT_EQ(kitSharedTableUsersForTesting(user.table), 0);
        user.release(); // one too many changes nothing
        EXPECT_EQ(kitSharedTableUsersForTesting(user.table), 0);
    }
}

//==============================================================================
TEST(VoiceBlocks, RenderingAllocatesNothingAndTakesNoNoiseLock)
{
    // Setting up blocks and buffers may allocate, so all of it happens before the counting starts.
    WavetableOscillator w;
    wavetableOscillatorInit(w, 256, 4, 50.0f, 5000.0f, rate);
    SamplePlayState play;
    samplePlayerAcquireKernel(play);
    SegmentEnvelope e;
    envelopeInit(e, 1000.0f, 10.0f, 4);
    envelopeLoadPreset(e, 1);
    Amplifier a;
    amplifierInit(a);
    SineOperator op;
    sineOperatorInit(op, 100.0f, 2000.0f, rate);
    SawOscillator saw;
    sawOscillatorInit(saw, 100.0f, 2000.0f, rate);
    PhaseRamp ramp;
    phaseRampInit(ramp, 1.0f, 10.0f, rate);
    ModulationScaler scaler;
    modulationScalerInit(scaler, rate, 200.0f);
    StateVariableFilter svf;
    stateVariableFilterInit(svf, rate, 20.0f);
    LadderFilter ladder;
    ladderFilterInit(ladder, rate, 20.0f);
    OnePoleFilter pole;
    onePoleFilterInit(pole, rate, 20.0f);
    RingModulator ring;
    ringModulatorInit(ring, rate);
    NoiseSource noise;
    noiseSourceInit(noise);
    noiseSourceSetPink(noise, 1.0f);
    CrossfadeDelay fade;
    crossfadeDelayInit(fade, 4096, rate, 0.5f);
    ModulatedDelay modulated;
    modulatedDelayInit(modulated, 1000.0f);
    std::vector<float> x(512, 0.25f), y(512), source(2048, 0.5f);
    std::vector<std::int32_t> words(512);
    // 1024 floats are 512 complex values, the size handed to the transforms.
    std::vector<float> spectrum(1024, 0.5f);

    // Taken after the setup, so locks needed to start the noise are not held against rendering.
    const auto locksBefore = noiseLocksTakenOnThisThread();
    {
        // Counts for as long as it is in scope. The inner braces keep the freeing of the blocks at
        // the end out of the count.
        const tessaly::test::ScopedAllocationCount allocations;
        // Four rounds with changing settings reach more paths than one: the filter runs through
        // modes 0 to 3, the amplifier through curves 0, 1, 2 and 0, and the saw turns to a pulse
        // in odd rounds.
        for (int block = 0; block < 4; ++block)
        {
            wavetableOscillatorResetPhase(w, 0.1f);
            wavetableOscillatorRender(w, y.data(), 512, 1.0f / 512.0f, 0.5f, 0.1f, 0.5f, words.data());
            // Restarts in the first round and carries on in the others, so 1.5 x 512 samples per
            // round soon run into the loop of 500.
            samplePlayerRender(play, y.data(), source.data(), 512, 1.0f / 512.0f, 1.5f, 1000,
                               block == 0 ? 0 : -1, 500);
            // Starts the envelope, except in round 2, which takes the release path.
            envelopeTrigger(e, block == 2 ? 1 : 0);
            envelopeRender(e, y.data(), 512, 0.2f, 0.8f);
            amplifierSetCurve(a, block % 3);
            amplifierRender(a, y.data(), 512, 1.0f / 512.0f, 0.5f);
            // One operator plays both parts here, first writing the phase words and then reading
            // them as carrier. The sound does not matter, as only allocations and locks are
            // checked.
            sineOperatorRenderModulator(op, words.data(), 512, 1.0f / 512.0f, 0.3f, 0.5f, 0.2f, nullptr,
                                        false);
            sineOperatorRender(op, y.data(), 512, 1.0f / 512.0f, 0.3f, 0.5f, 0.2f, words.data(), true);
            sawOscillatorSetPulse(saw, block % 2 == 1);
            sawOscillatorRender(saw, y.data(), 512, 1.0f / 512.0f, 0.4f, 0.3f, words.data());
            phaseRampRender(ramp, y.data(), 512, 1.0f / 512.0f, 0.5f, words.data());
            modulationScalerRender(scaler, x.data(), words.data(), 512, 1.0f / 512.0f, 0.5f);
            stateVariableFilterSetMode(svf, block);
            stateVariableFilterProcess(svf, y.data(), 512, 1.0f / 512.0f, 0.5f, 0.5f);
            stateVariableFilterProcessSaturating(svf, y.data(), 512, 1.0f / 512.0f, 0.5f, 0.5f);
            ladderFilterProcess(ladder, y.data(), 512, 1.0f / 512.0f, 0.5f, 0.9f);
            onePoleLowpass(pole, y.data(), 512, 1.0f / 512.0f, 0.5f);
            onePoleHighpass(pole, y.data(), 512, 1.0f / 512.0f, 0.5f);
            // The output buffer is also the second input, so the in-place case is covered as well.
            ringModulatorProcess(ring, x.data(), y.data(), y.data(), 512);
            noiseSourceRender(noise, y.data(), 512);
            // A fade of 960 samples is longer than a round of 512, so from round 2 on a new length
            // arrives while the last change is still under way.
            crossfadeDelaySetLength(fade, 100 * block);
            crossfadeDelayProcess(fade, x.data(), y.data(), 512);
            modulatedDelayProcess(modulated, y.data(), y.data(), 512, 1.0f / 512.0f, 10.0f * block);
            fftComplexForwardFloat(spectrum.data(), 512);
            fftComplexInverseScaled(spectrum.data(), 512);
        }
        // Read while the counter is still in scope, after the last render call.
        EXPECT_EQ(allocations.count(), 0u);
    }
    EXPECT_EQ(noiseLocksTakenOnThisThread(), locksBefore);

    // Gives back the memory of the blocks that own some and one use of each shared table taken
    // above.
    wavetableOscillatorFree(w);
    samplePlayerReleaseKernel();
    envelopeFree(e);
    sineOperatorRelease();
    sawOscillatorRelease();
    stateVariableFilterRelease();
    ladderFilterRelease();
    crossfadeDelayFree(fade);
    modulatedDelayFree(modulated);
}
