// The kit's voice filters, delays and noise, measured with sines against the
// textbook responses (the zero-delay one-pole, the bilinear frequency warp),
// delays by their phase at low frequencies, the crossfade delay's phases
// against a direct model of fade, bridge and fade, the pink noise by its power
// per octave, and the complex FFT wrappers against their round trip.

#include "dsp/filters/FilterReference.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "dsp/kit/voice/QXVVoiceFilters.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace ref = tessaly::test::reference;
using tessaly::test::randomFloats;

namespace
{
// Drives the filters, delays, noise and FFT wrappers with known signals and compares what comes
// out with closed forms. Blocks with controls are first settled by a call whose ramp times its
// sample count is 1, which brings the controls to their targets, and then measured with ramp 0,
// which holds them there. Sine measurements run through one helper that feeds a single sample per
// call, so they also rely on the state a block carries between calls. State-variable and ladder
// filters share counted noise tables, so each init needs one release.
constexpr float rate = 48000.0f;

// Steady gain and phase of a block process at a frequency, one sample per call.
ref::SineAnswer answer(const std::function<void(float*)>& processOne, double frequency)
{
    // The last two counts are 0.1 s and 0.2 s of samples. The frequencies passed here are
    // multiples of 5 Hz, and 5 Hz makes exactly one cycle in 9600 samples, so each measurement
    // covers whole cycles.
    return ref::measureSine(
        [&processOne](float x)
        {
            // The process works in place on the local copy of the input, so the value returned
            // afterwards is the filtered sample.
            processOne(&x);
            return x;
        },
        frequency, rate, 4800, 9600);
}

// Gives each test a fresh filter and one use of the shared noise table. The release takes no
// filter because it gives back that use, not the object.
struct StateVariableFixture : ::testing::Test
{
    StateVariableFilter f{};
    void SetUp() override { stateVariableFilterInit(f, rate, 20.0f); }
    void TearDown() override { stateVariableFilterRelease(); }

    // Settles the coefficients at a cutoff control, then measures.
    ref::SineAnswer measure(int mode, float cutoff, double frequency, bool saturating = false)
    {
        // One filter serves several measurements in a test, so the mode is set anew each time.
        // What the last measurement left in the filter has to die away in the samples that the
        // sine measurement skips.
        stateVariableFilterSetMode(f, mode);
        std::vector<float> block(64, 0.0f);
        stateVariableFilterProcess(f, block.data(), 64, 1.0f / 64.0f, cutoff, 0.0f);
        return answer(
            [&](float* x)
            {
                // The settling above ran through the plain process. The saturating one is called
                // with ramp 0, so it depends on finding the same settled coefficients in the
                // filter.
                if (saturating)
                    stateVariableFilterProcessSaturating(f, x, 1, 0.0f, cutoff, 0.0f);
                else
                    stateVariableFilterProcess(f, x, 1, 0.0f, cutoff, 0.0f);
            },
            frequency);
    }
};
} // namespace

//==============================================================================
TEST_F(StateVariableFixture, UnknownModesLeaveTheSamples)
{
    // The modes in use are 0 to 4, so 5 is the first value past them and -1 the first below.
    for (const int mode : {5, 6, 100, -1})
    {
        stateVariableFilterSetMode(f, mode);
        auto x = randomFloats(256, mode + 10);
        // Both processes work in place, so a copy is needed. The comparison is exact, hence even a
        // pass through the filter at unity gain with rounding would fail.
        const auto before = x;
        stateVariableFilterProcess(f, x.data(), 256, 1.0f / 256.0f, 0.5f, 0.5f);
        stateVariableFilterProcessSaturating(f, x.data(), 256, 1.0f / 256.0f, 0.5f, 0.5f);
        EXPECT_EQ(x, before) << mode;
    }
}

TEST_F(StateVariableFixture, ResponsesHaveTheirShapes)
{
    // A position in the control range, not a frequency. The checks need no more than a resulting
    // cutoff well inside 10 Hz to 20 kHz.
    constexpr float cutoff = 0.5f;
    // Lowpass: unity at low frequencies, falling above the cutoff.
    EXPECT_NEAR(measure(0, cutoff, 10.0).gain, 1.0, 1.0e-3);
    EXPECT_LT(measure(0, cutoff, 20000.0).gain, 0.05);
    // Highpass: the reverse.
    EXPECT_LT(measure(2, cutoff, 10.0).gain, 1.0e-3);
    // A tolerance of 0.1 allows a little under 1 dB either way.
    EXPECT_NEAR(measure(2, cutoff, 20000.0).gain, 1.0, 0.1);
    // Bandpass: nothing at either end, a peak between.
    const double centre = measure(1, cutoff, 500.0).gain;
    // The ends are compared with the middle by ratio, 20 dB down on each side, so neither the peak
    // gain nor the exact centre frequency is pinned.
    EXPECT_GT(centre, 10.0 * measure(1, cutoff, 10.0).gain);
    EXPECT_GT(centre, 10.0 * measure(1, cutoff, 20000.0).gain);
    // Notch: both ends pass.
    EXPECT_NEAR(measure(3, cutoff, 10.0).gain, 1.0, 1.0e-2);
    // The saturating lowpass halves its input.
    EXPECT_NEAR(measure(0, cutoff, 10.0, true).gain, 0.5, 1.0e-2);
}

TEST_F(StateVariableFixture, OutputDoesNotDependOnTheBlockSize)
{
    for (const int mode : {0, 1, 2, 3, 4})
    {
        StateVariableFilter a, b;
        stateVariableFilterInit(a, rate, 20.0f);
        stateVariableFilterInit(b, rate, 20.0f);
        stateVariableFilterSetMode(a, mode);
        stateVariableFilterSetMode(b, mode);
        // The place in the noise table is part of the state. With equal indices both filters take
        // the same noise, and the way the samples are split into calls is the one difference left.
        b.noiseIndex = a.noiseIndex;
        std::vector<float> settle(64, 0.0f);
        stateVariableFilterProcess(a, settle.data(), 64, 1.0f / 64.0f, 0.6f, 0.7f);
        stateVariableFilterProcess(b, settle.data(), 64, 1.0f / 64.0f, 0.6f, 0.7f);
        auto whole = randomFloats(1024, 3);
        auto pieces = whole;
        // With ramp 0 the controls stand still, so 1024 samples in one call against 16 calls of 64
        // tests the state handed from call to call.
        stateVariableFilterProcess(a, whole.data(), 1024, 0.0f, 0.6f, 0.7f);
        for (int start = 0; start < 1024; start += 64)
            stateVariableFilterProcess(b, pieces.data() + start, 64, 0.0f, 0.6f, 0.7f);
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(whole[i], pieces[i], 1.0e-6) << "mode " << mode << " sample " << i;
        // One release for each of the two inits in this turn. The fixture's own filter still holds
        // a use, which its TearDown gives back.
        stateVariableFilterRelease();
        stateVariableFilterRelease();
    }
}

//==============================================================================
TEST(LadderFilter, IsAStableLowpassThatResonates)
{
    LadderFilter f;
    ladderFilterInit(f, rate, 20.0f);
    // Settles the controls before each measurement, since the resonance is an argument and the
    // filter lives on from one call to the next.
    const auto measureAt = [&f](double frequency, float resonance)
    {
        std::vector<float> settle(64, 0.0f);
        ladderFilterProcess(f, settle.data(), 64, 1.0f / 64.0f, 0.5f, resonance);
        return answer([&](float* x) { ladderFilterProcess(f, x, 1, 0.0f, 0.5f, resonance); }, frequency).gain;
    };
    // The passband gain serves as the reference for the stopband check, because the ladder is not
    // expected to have unity gain there. The bound of 0.3 rules out a filter that passes next to
    // nothing.
    const double low = measureAt(30.0, 0.0f);
    EXPECT_GT(low, 0.3);
    EXPECT_LT(measureAt(15000.0, 0.0f), 0.01 * low);

    // Full resonance on loud noise stays bounded.
    auto noise = randomFloats(48000, 9);
    // A factor of 4 raises the noise by 12 dB.
    vectorScale(noise.data(), 4.0f, 48000);
    std::vector<float> settle(64, 0.0f);
    // Moves to the new cutoff and to full resonance on silence, so the whole second of noise meets
    // the filter at its most resonant setting.
    ladderFilterProcess(f, settle.data(), 64, 1.0f / 64.0f, 0.7f, 1.0f);
    ladderFilterProcess(f, noise.data(), 48000, 0.0f, 0.7f, 1.0f);
    for (float v : noise)
        ASSERT_TRUE(std::isfinite(v) && std::abs(v) < 10.0f);
    ladderFilterRelease();
}

//==============================================================================
namespace
{
// |H| of the zero-delay one-pole lowpass y = s + G (x - s), s += 2 G (x - s), at a quarter of the rate.
double onePoleGainAtQuarter(double g)
{
    // Eliminating s gives H(z) = G (z + 1) / (z - (1 - 2G)). A quarter of the rate is z = i, where
    // the numerator has size sqrt(2) and the denominator sqrt(1 + (1 - 2G)^2). For G = 0.5 the
    // gain is 0.707, the -3 dB point, and for G = 1 it is 1.
    return g * std::sqrt(2.0) / std::sqrt(1.0 + (1.0 - 2.0 * g) * (1.0 - 2.0 * g));
}

// The warped frequency sqrt(2 fc / rate) of a measured quarter-rate gain, by
// bisection on G and the bilinear relation tan(pi fc / rate) = G / (1 - G).
double warpedFrequencyFor(double gain)
{
    // Bisection works because the quarter-rate gain rises steadily from 0 at G = 0 to 1 at G = 1.
    double lo = 0.0, hi = 1.0;
    // Two hundred halvings are far more than a double can resolve, so the interval has stopped
    // shrinking by the end and no tolerance is needed.
    for (int i = 0; i < 200; ++i)
    {
        const double g = 0.5 * (lo + hi);
        (onePoleGainAtQuarter(g) < gain ? lo : hi) = g;
    }
    const double g = 0.5 * (lo + hi);
    // The arctangent over pi is fc / rate, and doubling it gives the cutoff as a fraction of half
    // the rate. G = 0.5 gives atan(1) = pi / 4, hence a fraction of 0.5 and a result of 0.707.
    return std::sqrt(2.0 * std::atan(g / (1.0 - g)) / ref::pi);
}
} // namespace

TEST(OnePoleFilter, TopOfTheRangeIsTheWarpedFrequencyRootOfPoint99)
{
    // Three lowest frequencies a factor of ten apart show that the top of the range does not move
    // with the bottom.
    for (const float lowest : {20.0f, 200.0f, 2000.0f})
    {
        OnePoleFilter f;
        onePoleFilterInit(f, rate, lowest);
        std::vector<float> settle(64, 0.0f);
        onePoleLowpass(f, settle.data(), 64, 1.0f / 64.0f, 1.0f);
        // The measurement must sit at a quarter of the rate, since the gain formula holds for that
        // frequency alone.
        const double gain = answer([&](float* x) { onePoleLowpass(f, x, 1, 0.0f, 1.0f); }, rate / 4.0).gain;
        // A warped value of sqrt(0.99) means fc = 0.99 x 24000 = 23760 Hz. The expected gain is
        // then about 0.99988, so a small gain error shifts the result noticeably.
        EXPECT_NEAR(warpedFrequencyFor(gain), std::sqrt(0.99), 1.0e-3) << lowest;
    }
}

TEST(OnePoleFilter, LowpassAndHighpassSplitTheSignal)
{
    OnePoleFilter low, high;
    onePoleFilterInit(low, rate, 20.0f);
    onePoleFilterInit(high, rate, 20.0f);
    // One silent block settles both filters: the lowpass starts from rest and leaves it silent for
    // the highpass.
    std::vector<float> settle(64, 0.0f);
    onePoleLowpass(low, settle.data(), 64, 1.0f / 64.0f, 0.5f);
    onePoleHighpass(high, settle.data(), 64, 1.0f / 64.0f, 0.5f);
    EXPECT_NEAR(answer([&](float* x) { onePoleLowpass(low, x, 1, 0.0f, 0.5f); }, 5.0).gain, 1.0, 1.0e-3);
    // The highpass gets the same 5 Hz sine for the same number of samples as the lowpass. That
    // leaves both with equal states, which the sum below needs: measuring just one of them here
    // would spoil its first samples.
    EXPECT_LT(answer([&](float* x) { onePoleHighpass(high, x, 1, 0.0f, 0.5f); }, 5.0).gain, 1.0e-2);
    // Their sum is the input.
    auto x = randomFloats(1024, 4);
    auto y = x;
    onePoleLowpass(low, x.data(), 1024, 0.0f, 0.5f);
    onePoleHighpass(high, y.data(), 1024, 0.0f, 0.5f);
    // Both copies were processed in place, so the input is made again from the same seed.
    const auto original = randomFloats(1024, 4);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i] + y[i], original[i], 1.0e-5);
}

//==============================================================================
TEST(RingModulator, GivesTheProductWithoutItsMean)
{
    RingModulator m;
    ringModulatorInit(m, rate);
    // Two seconds: the first lets the removal of the mean settle, and the second is measured.
    constexpr int n = 96000;
    std::vector<float> a(n), b(n), y(n);
    for (int i = 0; i < n; ++i)
    {
        a[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * ref::pi * 300.0 * i / rate));
        b[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * ref::pi * 500.0 * i / rate));
    }
    ringModulatorProcess(m, a.data(), b.data(), y.data(), n);
    // sin a sin b = (cos(a - b) - cos(a + b)) / 2: halves at 200 and 800 Hz.
    std::vector<float> tail(y.begin() + 48000, y.end());
    const auto tone = [&tail](double f)
    {
        // Uses the sine measurement as an analyser: the callback ignores the sine it is given and
        // plays back the recording. With nothing skipped, 48000 samples use up the tail exactly,
        // and each call of the lambda starts again at index 0.
        return ref::measureSine([&tail, i = size_t{0}](float) mutable { return tail[i++]; }, f, rate, 0,
                                48000)
            .gain;
    };
    EXPECT_NEAR(tone(200.0), 0.5, 5.0e-3);
    EXPECT_NEAR(tone(800.0), 0.5, 2.0e-2);
    double mean = 0.0;
    for (float v : tail)
        mean += v;
    EXPECT_NEAR(mean / tail.size(), 0.0, 1.0e-3);
}

//==============================================================================
TEST(NoiseSource, WhiteIsUniformAndTakesNoLock)
{
    NoiseSource a, b;
    noiseSourceInit(a);
    noiseSourceInit(b);
    std::vector<float> x(100000), y(100000);
    // Read after the inits, so a lock taken while starting a source does not count against
    // rendering.
    const auto locks = noiseLocksTakenOnThisThread();
    noiseSourceRender(a, x.data(), 100000);
    noiseSourceRender(b, y.data(), 100000);
    EXPECT_EQ(noiseLocksTakenOnThisThread(), locks);
    double sum = 0.0, squares = 0.0;
    for (float v : x)
    {
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    EXPECT_NEAR(sum / x.size(), 0.0, 1.0e-2);
    // A uniform value between -1 and 1 has a mean square of 1/3. Over 100000 samples chance moves
    // that by about 0.001, well inside the tolerance.
    EXPECT_NEAR(squares / x.size(), 1.0 / 3.0, 1.0e-2);
    // Two sources set up in the same way must still give different noise.
    EXPECT_NE(x, y);
}

TEST(NoiseSource, PinkHasEqualPowerPerOctave)
{
    NoiseSource source;
    noiseSourceInit(source);
    noiseSourceSetPink(source, 1.0f);
    // With 2^18 samples a bin is 48000 / 262144 = 0.183 Hz wide, so the lowest octave, from bin
    // 256, still averages 256 bins and its power scatters by a fraction of a decibel.
    constexpr int n = 1 << 18;
    std::vector<double> x(n);
    std::vector<float> block(n);
    noiseSourceRender(source, block.data(), n);
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = block[static_cast<size_t>(i)];
    std::vector<fftw_complex> spectrum(n / 2 + 1);
    // FFTW_ESTIMATE plans without touching the arrays, which is why the input may be filled
    // beforehand. A measuring plan would overwrite it.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, x.data(), spectrum.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    // Sums the power over a half-open range of bins, so neighbouring octaves share none.
    const auto band = [&spectrum](int from, int to)
    {
        double p = 0.0;
        for (int k = from; k < to; ++k)
            p += spectrum[static_cast<size_t>(k)][0] * spectrum[static_cast<size_t>(k)][0] +
                 spectrum[static_cast<size_t>(k)][1] * spectrum[static_cast<size_t>(k)][1];
        return p;
    };
    // Octaves from 46.875 Hz to 12 kHz.
    for (int k = 256; k < n / 8; k *= 2)
        EXPECT_NEAR(10.0 * std::log10(band(2 * k, 4 * k) / band(k, 2 * k)), 0.0, 1.0) << k;
}

//==============================================================================
namespace
{
// The crossfade delay's output by its definition: delayed input, fade to
// the bridge over `ramp` samples, bridge for the rest of that block plus the
// new length, fade back in over `ramp` samples.
std::vector<double> crossfadeModel(const std::vector<float>& x, int from, int to, int changeAt, int block,
                                   int ramp, double bridge)
{
    // Before the first input has travelled through the delay, its output is silence.
    const auto delayed = [&x](int i, int length)
    { return i >= length ? static_cast<double>(x[static_cast<size_t>(i - length)]) : 0.0; };
    std::vector<double> y(x.size());
    const int fadeEnd = changeAt + ramp;
    // The bridge runs on to the next block edge and then for the new length. With the change at
    // 3072 and a ramp of 960 the fade ends at 4032, the edge is 64 samples later, and 200 more
    // give 4296. The outer remainder makes the wait 0 when the fade already ends on an edge.
    const int bridgeEnd = fadeEnd + (block - fadeEnd % block) % block + to;
    const int fadeInEnd = bridgeEnd + ramp;
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        const double in = x[static_cast<size_t>(i)] * bridge;
        if (i < changeAt)
            y[static_cast<size_t>(i)] = delayed(i, from);
        else if (i < fadeEnd)
        {
            // Counting from 1 puts the first step on the first sample of the fade and brings the
            // weight to exactly 0 on its last.
            const double g = 1.0 - static_cast<double>(i - changeAt + 1) / ramp;
            y[static_cast<size_t>(i)] = g * delayed(i, from) + (1.0 - g) * in;
        }
        else if (i < bridgeEnd)
            y[static_cast<size_t>(i)] = in;
        else if (i < fadeInEnd)
        {
            const double g = static_cast<double>(i - bridgeEnd + 1) / ramp;
            y[static_cast<size_t>(i)] = g * delayed(i, to) + (1.0 - g) * in;
        }
        else
            y[static_cast<size_t>(i)] = delayed(i, to);
    }
    return y;
}
} // namespace

TEST(CrossfadeDelay, LengthChangeFadesBridgesAndFades)
{
    constexpr int block = 512, blocks = 14;
    CrossfadeDelay d;
    crossfadeDelayInit(d, 1000, rate, 0.5f);
    // 960 samples are 20 ms at 48 kHz. The model below is given the same number.
    EXPECT_EQ(d.rampLength, 960);
    crossfadeDelaySetLength(d, 100);
    const auto x = randomFloats(block * blocks, 5);
    std::vector<float> y(x.size());
    // The first change from 0 settles; the one under test starts at block 6.
    for (int b = 0; b < 6; ++b)
        crossfadeDelayProcess(d, x.data() + b * block, y.data() + b * block, block);
    // By the model's timing the change from 0 to 100 ends at sample 1124 + 960 = 2084, well before
    // block 6 starts at 3072.
    ASSERT_EQ(d.state, 0);
    ASSERT_EQ(d.length, 100);
    crossfadeDelaySetLength(d, 200);
    for (int b = 6; b < blocks; ++b)
        crossfadeDelayProcess(d, x.data() + b * block, y.data() + b * block, block);
    const auto want = crossfadeModel(x, 100, 200, 6 * block, block, 960, 0.5);
    // The comparison starts at block 6 because the model knows one change, not the earlier one
    // from 0.
    for (int i = 6 * block; i < block * blocks; ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 1.0e-4) << i;
    EXPECT_EQ(d.state, 0);
    EXPECT_EQ(d.length, 200);
    crossfadeDelayFree(d);
}

TEST(CrossfadeDelay, SteadyLengthOnlyDelays)
{
    constexpr int block = 512;
    CrossfadeDelay d;
    crossfadeDelayInit(d, 64, rate, 0.5f);
    const auto x = randomFloats(8 * block, 6);
    std::vector<float> y(x.size());
    crossfadeDelaySetLength(d, 37);
    for (int b = 0; b < 6; ++b)
        crossfadeDelayProcess(d, x.data() + b * block, y.data() + b * block, block);
    ASSERT_EQ(d.state, 0);
    // Asking for the length already in use must not start a fade.
    crossfadeDelaySetLength(d, 37);
    for (int b = 6; b < 8; ++b)
        crossfadeDelayProcess(d, x.data() + b * block, y.data() + b * block, block);
    EXPECT_EQ(d.state, 0);
    // Equality is exact: a steady delay has to hand samples on unchanged, without a crossfade
    // weight of nearly 1.
    for (int i = 6 * block; i < 8 * block; ++i)
        ASSERT_EQ(y[static_cast<size_t>(i)], x[static_cast<size_t>(i - 37)]);
    crossfadeDelaySetLength(d, 5000);
    // The request is limited to the maximum as it is stored, before a further block is processed.
    EXPECT_EQ(d.targetLength, 64);
    crossfadeDelayFree(d);
}

//==============================================================================
TEST(ModulatedDelay, DelaysByTheAskedAmountIncludingItsInterpolator)
{
    for (const float wanted : {0.0f, 0.8f, 10.25f, 37.5f, 99.0f})
    {
        ModulatedDelay d;
        modulatedDelayInit(d, 100.0f);
        float x = 0.0f;
        // A single sample with ramp 1 takes the delay to its target at once.
        modulatedDelayProcess(d, &x, &x, 1, 1.0f, wanted);
        if (wanted == 0.0f)
        {
            EXPECT_EQ(d.position, 0u);
        }
        // At 480 samples per cycle the longest delay, 99 samples, is about a fifth of a cycle, so
        // the phase cannot be mistaken for one a cycle away.
        constexpr double f = 100.0;
        const auto a = answer([&](float* v) { modulatedDelayProcess(d, v, v, 1, 0.0f, wanted); }, f);
        const double delay = -a.phase / (2.0 * ref::pi * f / rate);
        // The interpolator sets a floor of 0.3 samples, so asking for 0 measures as 0.3 while the
        // other requests come out as asked.
        EXPECT_NEAR(delay, std::max(wanted, 0.3f), 3.0e-2) << wanted;
        EXPECT_NEAR(a.gain, 1.0, 1.0e-4) << wanted;
        modulatedDelayFree(d);
    }
}

TEST(ModulatedDelay, LongestDelayIsItsMaximum)
{
    ModulatedDelay d;
    modulatedDelayInit(d, 50.0f);
    float x = 0.0f;
    // Asks for 1000 samples from a delay made for 50, so the phase must show 50.
    modulatedDelayProcess(d, &x, &x, 1, 1.0f, 1000.0f);
    const auto a = answer([&](float* v) { modulatedDelayProcess(d, v, v, 1, 0.0f, 1000.0f); }, 100.0);
    EXPECT_NEAR(-a.phase / (2.0 * ref::pi * 100.0 / rate), 50.0, 3.0e-2);
    modulatedDelayFree(d);
}

//==============================================================================
TEST(ComplexFftWrappers, InverseScaledUndoesTheForward)
{
    for (const int n : {1, 2, 64, 1024})
    {
        // Each complex value is a pair of floats, real part first, hence 2n numbers for n points.
        auto data = randomFloats(2 * n, n);
        const auto original = data;
        fftComplexForwardFloat(data.data(), n);
        // The inverse returns the factor it applied, for example 1/64 = 0.015625 for 64 points.
        EXPECT_FLOAT_EQ(fftComplexInverseScaled(data.data(), n), 1.0f / static_cast<float>(n));
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_NEAR(data[i], original[i], 1.0e-6) << n;
    }
    // The forward transform has the negative exponent: a unit at index 1 gives exp(-2 pi i k / n).
    std::vector<double> unit(16, 0.0);
    // Slot 2 is the real part of element 1.
    unit[2] = 1.0;
    fftComplexForwardDouble(unit.data(), 8);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR(unit[static_cast<size_t>(2 * k)], std::cos(2.0 * ref::pi * k / 8.0), 1.0e-12);
        EXPECT_NEAR(unit[static_cast<size_t>(2 * k + 1)], -std::sin(2.0 * ref::pi * k / 8.0), 1.0e-12);
    }
    std::vector<float> untouched(6, 1.0f);
    // For sizes 0 and 3 the return value of 0 says that nothing was transformed, and the data must
    // stay as it was.
    EXPECT_EQ(fftComplexInverseScaled(untouched.data(), 0), 0.0f);
    EXPECT_EQ(fftComplexInverseScaled(untouched.data(), 3), 0.0f);
    EXPECT_EQ(untouched, std::vector<float>(6, 1.0f));
}
