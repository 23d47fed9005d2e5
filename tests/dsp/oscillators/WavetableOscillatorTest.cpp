// The wavetable oscillator: update interval and crossfade per rate, pitch and
// unison detune measured by the spectral peak, no aliasing across the keyboard
// at three rates, the band limit following every prepare, phase wrapping, when
// increments are recomputed, crossfades never cut short, note start, legato
// copy and capture, modulation lanes, and a rebuild on every sample for ten
// seconds without allocating or planning transforms.

#include "dsp/oscillators/QXVWavetableOscillator.h"
#include "dsp/wavetables/WavetableReference.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumMeasure.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

using namespace tessaly::test::wavetable;
using namespace tessaly::test::spectrum;

namespace
{
// A level for every sample of a frame: crossfades between such frames are plain to measure.
std::vector<float> constantFrame(float level)
{
    return std::vector<float>(frameSize, level);
}

// The pitch is in semitones, as the pitch test's 12.0 for an octave shows. The fields not named
// here keep the defaults of the settings type, so a test states just what it changes.
QXVWavetableModuleSettings settingsWith(float pitch = 0.0f)
{
    QXVWavetableModuleSettings s;
    s.pitch = pitch;
    return s;
}

// A ready-to-play oscillator of the non-display kind. Its state stays reachable through osc, so
// tests can plant values or read counters between samples.
struct Oscillator
{
    Oscillator(float rate, const std::vector<std::vector<float>>& shapes,
               const QXVWavetableModuleSettings& settings = settingsWith(), float hostRate = 0.0f)
        : osc(false)
    {
        // The host rate has to be in place before prepare, which works out the band limit. At 0
        // the limit follows the oscillator's own rate. The targets come last and are set with
        // true, so the parameters start at their values instead of ramping towards them.
        osc.hostRate = hostRate;
        osc.prepare(rate, 512.0f);
        osc.setFrames(framesOf(shapes));
        osc.setTargets(settings, true);
    }

    // Left channel of n samples (outputs cleared before each).
    std::vector<double> render(int n, std::vector<double>* right = nullptr)
    {
        std::vector<double> out(static_cast<size_t>(n));
        if (right != nullptr)
            right->resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            float l = 0.0f, r = 0.0f;
            osc.processSample(l, r);
            out[size_t(i)] = l;
            if (right != nullptr)
                (*right)[size_t(i)] = r;
        }
        return out;
    }

    QXVWavetableOscillator osc;
};

// Equal temperament around note 69 at 440 Hz: note 21 gives 440 * 2^(-48 / 12) = 27.5 Hz.
double noteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// At 44.1 kHz one bin of this length is 44100 / 32768 = 1.35 Hz wide. Padding by 4 narrows the
// spacing to 0.34 Hz for the pitch measurements.
constexpr int pitchLength = 1 << 15;
constexpr int padding = 4;

// Every local maximum above -60 dB of the fundamental lies within one bin of a harmonic below half the rate.
void expectNoAliasing(QXVWavetableOscillator& osc, double rate, double f0)
{
    std::vector<double> signal(pitchLength);
    for (auto& x : signal)
    {
        float l = 0.0f, r = 0.0f;
        osc.processSample(l, r);
        x = l;
    }
    const auto m = magnitudes(signal, true, 1);
    const double binHz = rate / pitchLength;
    // The level of the fundamental is read at the bin nearest to it: 440 Hz at 44.1 kHz is 440 /
    // 1.3458 = 326.9, so bin 327. The assertion stops a silent signal here, since a zero reference
    // would make the floor zero as well.
    const double fundamental = m[static_cast<size_t>(std::lround(f0 / binHz))];
    ASSERT_GT(fundamental, 0.0);
    const double floor = fundamental * 1e-3;
    int strays = 0;
    // Starting at 2 leaves out DC and the bin beside it, and stopping one short keeps m[k + 1]
    // inside the spectrum.
    for (size_t k = 2; k + 1 < m.size(); ++k)
    {
        if (!(m[k] > floor && m[k] >= m[k - 1] && m[k] >= m[k + 1]))
            continue;
        const double f = static_cast<double>(k) * binHz;
        // Without the lower bound of 1, a component below half of f0 would round to harmonic 0 and
        // be measured against DC. With it, 100 Hz under an f0 of 440 Hz is 340 Hz away from
        // harmonic 1 and counts as a stray.
        const double harmonic = std::max(1.0, std::round(f / f0));
        // At 44.1 kHz and 440 Hz, harmonic 50 (22000 Hz) still passes. Harmonic 51 (22440 Hz)
        // would fold to 21660 Hz, which is 100 Hz from harmonic 49, far more than a bin, and so be
        // caught.
        const bool nearHarmonic = std::abs(f - harmonic * f0) <= binHz && harmonic * f0 < 0.5 * rate;
        // The && keeps strays++ from running for genuine harmonics. Every stray is counted, but
        // only the first three are printed, so a badly aliased spectrum does not flood the log.
        if (!nearHarmonic && strays++ < 3)
            ADD_FAILURE() << "component at " << f << " Hz, " << 20.0 * std::log10(m[k] / fundamental)
                          << " dB, f0 " << f0 << " Hz";
    }
    EXPECT_EQ(strays, 0);
}
} // namespace

TEST(WavetableOscillator, UpdateIntervalAndCrossfadeFollowTheRate)
{
    struct Case
    {
        float rate;
        int interval44k;
        int expected;
    };
    // Intervals are given for 44.1 kHz and scaled: 256 * 48000 / 44100 = 278.6 becomes 279, and at
    // 96 kHz 557.3 becomes 557. An interval of 1 stays 1, although scaling it to 96 kHz would
    // round to 2.
    const Case cases[] = {
        {44100.0f, 256, 256}, {48000.0f, 256, 279}, {96000.0f, 256, 557}, {48000.0f, 1, 1}, {96000.0f, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.interval44k);
        QXVWavetableOscillator osc(c.interval44k == 1);
        EXPECT_EQ(osc.getUpdateIntervalSamples(), -1);
        // Set before prepare, the interval is only remembered: the getter still answers -1, as
        // there is no rate to scale it by. The prepare below applies it, and the crossfade length
        // comes out equal to the interval.
        osc.setUpdateInterval44k(c.interval44k);
        EXPECT_EQ(osc.getUpdateIntervalSamples(), -1);
        osc.prepare(c.rate, 512.0f);
        EXPECT_EQ(osc.getUpdateIntervalSamples(), c.expected);
        EXPECT_EQ(osc.wavetable.crossfadeLength, c.expected);
        EXPECT_TRUE(osc.wavetable.crossfadeOn);
        EXPECT_EQ(osc.parameters[0].linearRamp.length, smoothedParameterRampLength(c.rate));
        EXPECT_EQ(osc.unison.parameters[0].linearRamp.length, smoothedParameterRampLength(c.rate));
    }
    // A prepared oscillator takes a new interval at once.
    QXVWavetableOscillator osc(false);
    osc.prepare(48000.0f, 512.0f);
    osc.setUpdateInterval44k(1);
    EXPECT_EQ(osc.getUpdateIntervalSamples(), 1);
    EXPECT_EQ(osc.wavetable.crossfadeLength, 1);
}

// Prepare has to restart the update counter. After 1000 samples at an interval of 279 it stands
// somewhere inside an interval, and a new position could otherwise wait for the next one.
TEST(WavetableOscillator, TheFirstSampleAfterPrepareMayRebuild)
{
    Oscillator o(48000.0f, {sawFrame(), squareFrame()});
    o.render(1000);
    o.osc.prepare(48000.0f, 512.0f);
    EXPECT_EQ(o.osc.updateCounter, 0);
    auto s = settingsWith();
    s.position = 1.0f;
    o.osc.setTargets(s, true);
    // With the permission withdrawn by hand, the rebuild can only come from processSample granting
    // it at counter 0. One sample later the table is one sample old and the counter has moved on
    // to 1.
    o.osc.wavetable.rebuildPermitted = false;
    o.render(1);
    EXPECT_FALSE(o.osc.wavetable.rebuildNeeded);
    EXPECT_EQ(o.osc.wavetable.samplesSinceRebuild, 1);
    EXPECT_EQ(o.osc.updateCounter, 1);
    // Prepare keeps the present values.
    o.osc.prepare(44100.0f, 512.0f);
    EXPECT_EQ(o.osc.parameters[QXVWavetableOscillator::positionParameter].getCurrentValue(), 1.0f);
}

// A tenth of a cent at 440 Hz is about 0.025 Hz, roughly a thirteenth of the 0.34 Hz bin spacing
// at 44.1 kHz, so the peak has to be placed far more finely than the nearest bin.
TEST(WavetableOscillator, PitchIsTheNoteTimesTheOffsetWithinATenthOfACent)
{
    struct Case
    {
        float rate;
        float base;
        float pitch;
        double expected;
    };
    const Case cases[] = {{44100.0f, 440.0f, 0.0f, 440.0},
                          {44100.0f, 440.0f, 12.0f, 880.0},
                          {48000.0f, 440.0f, 12.0f, 880.0},
                          {48000.0f, 261.62556f, -7.0f, 261.62556 * std::pow(2.0, -7.0 / 12.0)},
                          {96000.0f, 1000.0f, 0.5f, 1000.0 * std::pow(2.0, 0.5 / 12.0)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.base << " Hz + " << c.pitch << " at " << c.rate);
        Oscillator o(c.rate, {sawFrame()}, settingsWith(c.pitch));
        o.osc.setBaseFrequency(c.base);
        const auto m = magnitudes(o.render(pitchLength), false, padding);
        // The division is done in float but loses nothing, because 32768 * 4 is a power of two.
        const double binHz = c.rate / (pitchLength * padding);
        // Searching within 10 % of the expected pitch keeps the saw's other harmonics out of the
        // range.
        EXPECT_NEAR(cents(peakBetween(m, binHz, 0.9 * c.expected, 1.1 * c.expected), c.expected), 0.0, 0.1);
    }
}

TEST(WavetableOscillator, TwoUnisonVoicesSoundAtTheDetunedRatios)
{
    for (const float detune : {0.5f, 1.0f, 3.0f})
    {
        SCOPED_TRACE(detune);
        auto s = settingsWith();
        s.unisonCount = 2;
        s.unisonDetune = detune;
        s.unisonSpread = 0.5f;
        // No base frequency is set here, so the expected ratios are taken from the 440 Hz the
        // oscillator starts with.
        Oscillator o(44100.0f, {sawFrame()}, s);
        std::vector<double> right;
        const auto left = o.render(pitchLength, &right);
        std::vector<double> mono(left.size());
        // The spread places the voices differently in the two channels, so the sum is measured to
        // hold both of them.
        for (size_t i = 0; i < left.size(); ++i)
            mono[i] = left[i] + right[i];
        const auto m = magnitudes(mono, false, padding);
        const double binHz = 44100.0 / (pitchLength * padding);
        const double up = 440.0 * std::pow(2.0, detune / 12.0), down = 440.0 / std::pow(2.0, detune / 12.0);
        // Splitting the two searches at 440 Hz keeps either peak from being mistaken for the
        // other. The outer bounds leave a tenth beyond the expected pitch.
        EXPECT_NEAR(cents(peakBetween(m, binHz, 440.0, 1.1 * up), up), 0.0, 0.1);
        EXPECT_NEAR(cents(peakBetween(m, binHz, 0.9 * down, 440.0), down), 0.0, 0.1);
    }
}

// The saw has every harmonic, so a limit set too high shows up as folded partials. The notes run
// in fourths from 21 to 106. At 3729 Hz and 44.1 kHz only five harmonics fit: the sixth, at 22376
// Hz, would come back at 21724 Hz.
TEST(WavetableOscillator, NoPartialFoldsBackAnywhereOnTheKeyboard)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
        for (int note = 21; note <= 108; note += 5)
        {
            SCOPED_TRACE(testing::Message() << "note " << note << " at " << rate);
            Oscillator o(rate, {sawFrame()});
            o.osc.setBaseFrequency(static_cast<float>(noteHz(note)));
            expectNoAliasing(o.osc, rate, noteHz(note));
        }
}

TEST(WavetableOscillator, TheBandLimitFollowsEveryPrepare)
{
    Oscillator o(48000.0f, {sawFrame()});
    // Half the rate over the frequency, rounded down: 24000 / 440 = 54.5 gives 54, and after the
    // second prepare 22050 / 440 = 50.1 gives 50. A limit left at 54 would let harmonics 51 to 54
    // fold back.
    EXPECT_EQ(o.osc.wavetable.getSpectralWarp().harmonicLimit(440.0f), 54);
    o.osc.prepare(44100.0f, 512.0f);
    EXPECT_EQ(o.osc.wavetable.getSpectralWarp().harmonicLimit(440.0f), 50);
    o.osc.setBaseFrequency(440.0f);
    expectNoAliasing(o.osc, 44100.0, 440.0);

    // Run oversampled, the limit stays at the host's rate.
    Oscillator over(88200.0f, {sawFrame()}, settingsWith(), 44100.0f);
    // Its own rate would allow 44100 / 440 = 100 harmonics, and those above 50 could not survive
    // the return to 44.1 kHz.
    EXPECT_EQ(over.osc.wavetable.getSpectralWarp().harmonicLimit(440.0f), 50);
}

TEST(WavetableOscillator, PhasesStayBelowOne)
{
    Oscillator o(44100.0f, {sawFrame()});
    // The first sample works out the increments from the pitch. Values planted before it would be
    // overwritten, so the hand-set phases and increments come after.
    o.render(1);
    auto& v = o.osc.voiceState;
    // A tiny negative sum: its fraction rounds to 1.0.
    v.phases[0] = 0.0;
    // The fraction is -1e-20 - floor(-1e-20) = 1 - 1e-20, and a double has no value that close to
    // 1 except 1.0 itself. The phase is held two representable steps below 1 instead, which keeps
    // the range half open.
    v.increments[0] = -1.0e-20f;
    o.render(1);
    EXPECT_EQ(v.phases[0], 0.9999999999999998);
    v.phases[0] = 0.1;
    // 0.1 - 0.35 = -0.25 wraps to 0.75. The tolerance covers -0.35 being rounded to a float.
    v.increments[0] = -0.35f;
    o.render(1);
    EXPECT_NEAR(v.phases[0], 0.75, 1e-7);

    // Sixteen voices high up, for a second.
    auto s = settingsWith(40.0f);
    // Forty semitones above 440 Hz is about 4435 Hz, a tenth of a cycle per sample, so over the
    // second the phases wrap thousands of times.
    s.unisonCount = 16;
    s.unisonDetune = 2.0f;
    s.unisonSpread = 1.0f;
    s.startPhase = 0.9f;
    o.osc.setTargets(s, true);
    for (int n = 0; n < 44100; ++n)
    {
        o.render(1);
        // Both comparisons are false for a NaN, so a broken phase fails here as well.
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(v.phases[size_t(i)] >= 0.0 && v.phases[size_t(i)] < 1.0) << n << " voice " << i;
    }
}

// The increments depend on the unison layout, meaning count, detune and spread. Setting an
// unchanged layout must leave them alone, and a change to any one of the three tested fields must
// not be missed for the spread.
TEST(WavetableOscillator, IncrementsAreRecomputedForANewLayoutOnly)
{
    auto s = settingsWith();
    s.unisonCount = 4;
    s.unisonDetune = 1.0f;
    s.unisonSpread = 0.5f;
    Oscillator o(44100.0f, {sawFrame()}, s);
    o.render(1);
    auto& v = o.osc.voiceState;
    const double f = 440.0 / 44100.0;
    // The first pair takes the full detune, voice 0 upwards and voice 1 downwards: about 0.01057
    // and 0.00942 cycles per sample.
    EXPECT_NEAR(v.increments[0], f * std::pow(2.0, 1.0 / 12.0), 1e-9);
    EXPECT_NEAR(v.increments[1], f / std::pow(2.0, 1.0 / 12.0), 1e-9);

    // A planted value shows whether a recomputation took place. It survives an identical layout
    // and is replaced after a new spread, even though the spread leaves the pitch of the voice as
    // it was.
    v.increments[1] = 0.25f;
    o.osc.setTargets(s, false);
    EXPECT_EQ(v.increments[1], 0.25f) << "the same count, detune and spread recomputed";
    s.unisonSpread = 0.6f;
    o.osc.setTargets(s, false);
    EXPECT_NEAR(v.increments[1], f / std::pow(2.0, 1.0 / 12.0), 1e-9) << "the spread alone did not";
    EXPECT_EQ(o.osc.unison.count, o.osc.lastSettings.unisonCount);
}

// The voice arrays hold 16 entries, so a larger count has to be cut before it is used as a loop
// bound. The remembered settings hold the cut value too, so they agree with the unison's own
// count.
TEST(WavetableOscillator, UnisonCountsBeyondTheVoicesAreHeld)
{
    auto s = settingsWith();
    s.unisonCount = 17;
    s.unisonDetune = 1.0f;
    Oscillator o(44100.0f, {sawFrame()}, s);
    EXPECT_EQ(o.osc.unison.count, 16u);
    EXPECT_EQ(o.osc.lastSettings.unisonCount, 16u);
    double energy = 0.0;
    for (const double x : o.render(4410))
        energy += x * x;
    // One NaN or infinity among the samples would carry through the sum, so a single check covers
    // the whole render.
    EXPECT_TRUE(std::isfinite(energy));
    EXPECT_GT(energy, 0.0);

    // No voices asked for: the oscillator plays its one plain voice.
    s.unisonCount = 0;
    o.osc.setTargets(s, true);
    EXPECT_EQ(o.osc.unison.count, 0u);
    // One cycle of 440 Hz takes about 100 samples, so 200 samples contain the peak wherever the
    // phase begins.
    const auto samples = o.render(200);
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0.5);
}

// The two rounds each lack one requirement: first the prepare, then the frames. In both,
// processSample must return before touching outputs, phases, counter or ramps.
TEST(WavetableOscillator, UnpreparedOrWithoutFramesNothingMoves)
{
    for (const bool prepared : {false, true})
    {
        SCOPED_TRACE(prepared);
        QXVWavetableOscillator osc(false);
        if (prepared)
            osc.prepare(44100.0f, 512.0f);
        else
            osc.setFrames(framesOf({sawFrame()}));
        auto s = settingsWith(5.0f);
        osc.setTargets(s, true);
        s.position = 1.0f;
        osc.setTargets(s, false);
        // With an increment of 0.01, ten samples would carry the phase from 0.3 to 0.4 if it were
        // running.
        osc.voiceState.phases[0] = 0.3;
        osc.voiceState.increments[0] = 0.01f;
        const auto& position = osc.parameters[QXVWavetableOscillator::positionParameter];
        const float value = position.getCurrentValue();
        // The second setTargets starts a ramp only in the prepared round. The ramp must then stand
        // still, still pending after ten samples, rather than run out unheard.
        const bool ramping = position.isSmoothing();
        float l = 7.0f, r = 8.0f;
        for (int n = 0; n < 10; ++n)
            osc.processSample(l, r);
        EXPECT_EQ(l, 7.0f);
        EXPECT_EQ(r, 8.0f);
        EXPECT_EQ(osc.voiceState.phases[0], 0.3);
        EXPECT_EQ(osc.updateCounter, 0);
        EXPECT_EQ(position.getCurrentValue(), value);
        EXPECT_EQ(position.isSmoothing(), ramping);
        EXPECT_EQ(ramping, prepared);
    }
}

// A second change that arrives during a crossfade has to wait for its end. Cutting it short would
// replace the table being faded from and put a jump in the output.
TEST(WavetableOscillator, CrossfadesAreNeverCutShort)
{
    const int interval = 256;
    // Renders a quiet stretch, then changes the position twice, `apart` samples apart.
    auto run = [&](int apart, int& rebuilds, bool& complete)
    {
        auto s = settingsWith();
        s.spectralWarpMode = 24; // the tables are the frames
        // Positions 0, 0.5 and 1 select levels 1, 2 and 4. As each table is constant, the output
        // shows the crossfade alone, independent of phase.
        Oscillator o(44100.0f, {constantFrame(1.0f), constantFrame(2.0f), constantFrame(4.0f)}, s);
        // The extra half interval makes the first change fall inside an update interval, not on
        // its boundary.
        o.render(5 * interval + interval / 2);
        std::vector<double> out;
        rebuilds = 0;
        complete = true;
        int last = o.osc.wavetable.samplesSinceRebuild;
        for (int n = 0; n < 6 * interval; ++n)
        {
            if (n == 0 || n == apart)
            {
                s.position = n == 0 ? 0.5f : 1.0f;
                o.osc.setTargets(s, true);
            }
            out.push_back(o.render(1)[0]);
            const int since = o.osc.wavetable.samplesSinceRebuild;
            // An age of 1 marks a rebuild in the sample just rendered. The age seen one sample
            // earlier then tells whether the previous crossfade had run its full length.
            if (since == 1)
            {
                ++rebuilds;
                complete = complete && last >= o.osc.wavetable.crossfadeLength;
            }
            last = since;
        }
        double step = 0.0;
        for (size_t i = 1; i < out.size(); ++i)
            step = std::max(step, std::abs(out[i] - out[i - 1]));
        EXPECT_NEAR(out.back(), 4.0, 1e-6);
        return step;
    };
    int rebuilds = 0;
    bool complete = false;
    // The second change comes after 85 samples, within the first crossfade of 256. Two rebuilds
    // mean that the first change was taken up before the second arrived, and that the second was
    // neither merged into it nor lost.
    const double fast = run(interval / 3, rebuilds, complete);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_TRUE(complete);
    const double slow = run(3 * interval, rebuilds, complete);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_TRUE(complete);
    // The slow run leaves 768 samples between the changes, so its crossfades cannot overlap and
    // its largest step is the reference. The steeper fade goes from 2 to 4 in 256 samples, about
    // 0.0078 a sample.
    EXPECT_LE(fast, slow * (1.0 + 1e-4));
    // Each crossfade moves by at most its level difference over its length.
    EXPECT_LE(slow, 2.0 / interval * (1.0 + 1e-4));
}

TEST(WavetableOscillator, WithSmoothingOffEverySettingJumps)
{
    auto s = settingsWith();
    s.unisonCount = 4;
    Oscillator o(44100.0f, {sawFrame(), squareFrame()}, s);
    o.osc.smoothingEnabled = false;
    s.position = 0.75f;
    s.pitch = 7.0f;
    s.unisonSpread = 1.0f;
    // The false asks for ramps, but with smoothing off the values must arrive within the call,
    // before any sample is rendered.
    o.osc.setTargets(s, false);
    EXPECT_EQ(o.osc.parameters[QXVWavetableOscillator::positionParameter].getCurrentValue(), 0.75f);
    EXPECT_EQ(o.osc.parameters[QXVWavetableOscillator::pitchParameter].getCurrentValue(), 7.0f);
    EXPECT_EQ(o.osc.unison.getSmoothedWidth(), 1.0f);
    o.osc.smoothingEnabled = true;
    s.position = 0.25f;
    o.osc.setTargets(s, false);
    // With smoothing on again the call only sets a target. No sample has advanced the ramp, so the
    // old value still stands.
    EXPECT_EQ(o.osc.parameters[QXVWavetableOscillator::positionParameter].getCurrentValue(), 0.75f);
}

TEST(WavetableOscillator, OnlyTheDisplaysOscillatorsCaptureMagnitudes)
{
    for (const bool display : {false, true})
    {
        QXVWavetableOscillator osc(display);
        osc.prepare(44100.0f, 512.0f);
        osc.setFrames(framesOf({sawFrame()}));
        osc.setTargets(settingsWith(), true);
        float l = 0.0f, r = 0.0f;
        // The first sample builds the table, and the magnitudes are captured during that build.
        osc.processSample(l, r);
        const auto& m = osc.wavetable.getSpectralWarp().magnitudes;
        if (!display)
        {
            EXPECT_TRUE(m.empty());
            continue;
        }
        ASSERT_EQ(m.size(), 1025u);
        // A saw: harmonic k at 1 / k of the first, up to the band limit at 440 Hz.
        for (const int k : {2, 3, 10})
            EXPECT_NEAR(m[size_t(k)] / m[1], 1.0 / k, 1e-3) << k;
        // Harmonic 51 of 440 Hz lies at 22440 Hz, above half of 44.1 kHz, so it is removed and
        // exactly zero.
        EXPECT_EQ(m[51], 0.0f);
    }
}

TEST(WavetableOscillator, ANoteStartDrawsPhasesAndForgetsTheOldTable)
{
    auto s = settingsWith();
    s.unisonCount = 3;
    s.phaseRandom = 0.5f;
    Oscillator o(44100.0f, {sawFrame(), squareFrame()}, s);
    o.render(300);
    // Stale values are planted in the state a note start must reset, so that a reset left out
    // becomes visible. Lane 3, checked below, lies beyond the three sounding voices.
    o.osc.wavetable.modInputLeft.fill(0.5f);
    o.osc.wavetable.voiceOutput.fill(0.5f);
    o.osc.updateCounter = 17;
    o.osc.random.setSeed(1234);
    // A second generator with the same seed predicts the draws, which holds only if noteStart
    // takes one float per voice in voice order.
    juce::Random expected(1234);
    o.osc.noteStart(true);
    for (int i = 0; i < 3; ++i)
    {
        // The offset is centred on zero and scaled by the randomness: a draw of 0.1 gives (0.1 -
        // 0.5) * 0.5 = -0.2, which wraps to 0.8.
        const double x = (static_cast<double>(expected.nextFloat()) - 0.5) * 0.5;
        EXPECT_NEAR(o.osc.voiceState.phases[size_t(i)], x - std::floor(x), 1e-12) << i;
    }
    EXPECT_TRUE(o.osc.wavetable.previousTable.hasBeenCleared());
    EXPECT_EQ(o.osc.wavetable.modInputLeft[3], 0.0f);
    EXPECT_EQ(o.osc.wavetable.voiceOutput[0], 0.0f);
    EXPECT_EQ(o.osc.updateCounter, 0);
    EXPECT_TRUE(o.osc.pitchDirty);

    // A note that takes over a sound keeps its phases.
    const auto phases = o.osc.voiceState.phases;
    o.osc.noteStart(false);
    EXPECT_EQ(o.osc.voiceState.phases, phases);
}

TEST(WavetableOscillator, LegatoCopiesRunningStateAndCapturesPresentValues)
{
    auto s = settingsWith(3.0f);
    s.unisonCount = 2;
    s.timeWarpMode = 5;
    s.spectralWarpMode = 7;
    Oscillator from(44100.0f, {sawFrame(), squareFrame()}, s);
    s.position = 1.0f;
    s.pitch = 5.0f;
    // These targets are ramped to, so after 100 samples position and pitch are still on their way.
    // That is what tells present values from targets in the capture below.
    from.osc.setTargets(s, false);
    from.render(100);
    from.osc.wavetable.modFlavour = 1;
    from.osc.wavetable.modInputRight[2] = 0.25f;

    // The receiver is prepared but given no frames, so a filled table can only have come from the
    // copy.
    QXVWavetableOscillator to(false);
    to.prepare(44100.0f, 512.0f);
    to.copyRunningStateFrom(from.osc);
    EXPECT_EQ(to.voiceState.phases, from.osc.voiceState.phases);
    EXPECT_EQ(to.wavetable.cached.frequency, from.osc.wavetable.cached.frequency);
    EXPECT_FALSE(to.wavetable.workingTable.buffer.hasBeenCleared());
    std::vector<float> a(frameSize), b(frameSize);
    from.osc.wavetable.copyWorkingTable(a.data());
    to.wavetable.copyWorkingTable(b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(to.wavetable.modFlavour, 1);
    EXPECT_EQ(to.wavetable.modInputRight[2], 0.25f);

    QXVWavetableModuleSettings captured;
    // Level and pan are not the oscillator's to report: the capture has to leave what the caller
    // put there.
    captured.level = -6.0f;
    captured.pan = 0.3f;
    from.osc.captureSettings(captured);
    EXPECT_EQ(captured.level, -6.0f);
    EXPECT_EQ(captured.pan, 0.3f);
    EXPECT_EQ(captured.timeWarpMode, 5);
    EXPECT_EQ(captured.spectralWarpMode, 7);
    EXPECT_EQ(captured.unisonCount, 2u);
    const int ramp = smoothedParameterRampLength(44100.0f);
    // The position has covered 100 / ramp of its way from 0 to 1, and the pitch the same share of
    // its way from 3 to 5.
    EXPECT_NEAR(captured.position, 100.0 / ramp, 1e-5);
    EXPECT_NEAR(captured.pitch, 3.0 + 2.0 * 100.0 / ramp, 1e-4);
}

// A legato hand-over into the display voice's oscillator while the drawing
// thread copies its table: every copy is one whole table.
TEST(WavetableOscillator, ALegatoCopyIntoTheDisplaysOscillatorNeverShowsHalfATable)
{
    Oscillator low(44100.0f, {sawFrame()});
    Oscillator high(44100.0f, {squareFrame()});
    low.render(600);
    high.render(600);
    std::vector<float> lowTable(frameSize), highTable(frameSize);
    low.osc.wavetable.copyWorkingTable(lowTable.data());
    high.osc.wavetable.copyWorkingTable(highTable.data());
    // If the two tables were equal, a mixture of them could not be recognised.
    ASSERT_NE(lowTable, highTable);
    QXVWavetableOscillator display(true);
    display.prepare(44100.0f, 512.0f);
    // The display starts with a known table, so even the drawing thread's first copy has something
    // valid to match.
    display.copyRunningStateFrom(low.osc);

    std::atomic<bool> started{false}, done{false};
    std::atomic<int> copies{0}, torn{0};
    std::thread drawing(
        [&]
        {
            std::vector<float> table(frameSize);
            started.store(true);
            while (!done.load())
            {
                display.wavetable.copyWorkingTable(table.data());
                if (table != lowTable && table != highTable)
                    torn.fetch_add(1);
                copies.fetch_add(1);
            }
        });
    // Without this wait many hand-overs could pass before the thread makes its first copy.
    while (!started.load())
        std::this_thread::yield();
    // By counts: at least 20,000 hand-overs and 20,000 copies during them.
    for (int n = 0; n < 20000 || (copies.load() < 20000 && n < 50000000); ++n)
        display.copyRunningStateFrom(n % 2 == 0 ? high.osc : low.osc);
    // The thread leaves its loop only on this flag, so it has to be set before the join.
    done.store(true);
    drawing.join();
    EXPECT_GE(copies.load(), 20000);
    EXPECT_EQ(torn.load(), 0);
}

TEST(WavetableOscillator, ModulationLanesAlignOddSourcesToEvenTargets)
{
    float left[16], right[16];
    for (int i = 0; i < 16; ++i)
    {
        left[i] = static_cast<float>(i + 1);
        // The right lanes mirror the left with the sign turned, so a mix-up of the channels shows.
        right[i] = -static_cast<float>(i + 1);
    }
    struct Case
    {
        int target, source;
        bool active;
        std::vector<float> lanes; // the left lanes 0..5 after the call
    };
    const Case cases[] = {{4, 5, true, {2, 3, 4, 5, 0, 0}},   // fewer targets: rotated left
                          {4, 3, true, {1, 2, 3, 3, 0, 0}},   // more targets: the last lane repeats
                          {4, 4, true, {1, 2, 3, 4, 0, 0}},   // even source: copied, the rest cleared
                          {3, 5, true, {1, 2, 3, 4, 5, 0}},   // odd target: copied
                          {4, 5, false, {0, 0, 0, 0, 0, 0}}}; // inactive: silent
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " from " << c.source << (c.active ? "" : " inactive"));
        QXVWavetableOscillator osc(false);
        osc.wavetable.modFlavour = 1;
        osc.setModulationLanes(left, right, c.target, c.source, c.active);
        for (size_t i = 0; i < c.lanes.size(); ++i)
        {
            EXPECT_EQ(osc.wavetable.modInputLeft[i], c.lanes[i]) << i;
            // For the cleared lanes this compares with -0.0, which equals 0.0.
            EXPECT_EQ(osc.wavetable.modInputRight[i], -c.lanes[i]) << i;
        }
        EXPECT_EQ(osc.wavetable.modFlavour, 0);
    }
}

// With an interval of 1 and a position that keeps moving, every sample rebuilds the table, the
// heaviest load on the audio thread. Neither the heap nor the transform planner may be used during
// it.
TEST(WavetableOscillator, ARebuildEverySampleForTenSecondsAllocatesNothing)
{
    std::vector<std::vector<float>> shapes;
    for (int n = 0; n < 8; ++n)
        shapes.push_back(sineFrame(n + 1, 0.5));
    QXVWavetableOscillator osc(false);
    osc.setUpdateInterval44k(1);
    osc.prepare(48000.0f, 256.0f);
    osc.setFrames(framesOf(shapes));
    auto s = settingsWith();
    s.unisonCount = 4;
    s.unisonDetune = 0.3f;
    s.unisonSpread = 1.0f;
    s.interpolateFrames = true;
    osc.setTargets(s, true);
    // The plan count and the allocation counter are taken after all the setup, which may allocate
    // and plan freely.
    const int plans = QXVFFT::plansMade();
    tessaly::test::ScopedAllocationCount allocations;
    long rebuilds = 0;
    double sum = 0.0;
    constexpr int samples = 480000;
    for (int n = 0; n < samples; ++n)
    {
        if (n % 256 == 0)
        {
            // The target flips between 1 and 0 every 256 samples, so the ramp keeps changing
            // direction and the position does not come to rest. The warp mode moves through 0 to
            // 13 alongside, bringing each of those modes into the run.
            s.position = static_cast<float>((n / 256 + 1) % 2);
            s.spectralWarpMode = (n / 256) % 14;
            osc.setTargets(s, false);
        }
        float l = 0.0f, r = 0.0f;
        osc.processSample(l, r);
        rebuilds += osc.wavetable.samplesSinceRebuild == 1 ? 1 : 0;
        sum += l + r;
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(QXVFFT::plansMade(), plans);
    EXPECT_EQ(rebuilds, samples);
    EXPECT_TRUE(std::isfinite(sum));
}

// Settled blocks of every unison width, through the four-lane kernel and (where
// the processor runs it) the eight-lane one, give exactly the samples and phases
// of the per-sample path: forward phases, and phases stepping backwards.
TEST(WavetableOscillator, SettledBlocksMatchThePerSamplePathWithEitherKernel)
{
    // The kernel choice is static and shared by all oscillators. A destructor restores it even
    // when an ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { QXVWavetableOscillator::allowWideUnisonKernel(true); }
    } restore;
    for (const bool wide : {false, true})
        for (const int voices : {1, 2, 4, 5, 7, 8, 9, 12, 16})
            for (const bool backwards : {false, true})
            {
                SCOPED_TRACE(testing::Message()
                             << "wide " << wide << ", voices " << voices << ", backwards " << backwards);
                QXVWavetableOscillator::allowWideUnisonKernel(wide);
                auto s = settingsWith(7.0f);
                s.unisonCount = static_cast<std::uint64_t>(voices);
                s.unisonDetune = 0.7f;
                s.unisonSpread = 1.0f;
                s.startPhase = 0.3f;
                std::array<std::unique_ptr<Oscillator>, 2> pair;
                for (auto& o : pair)
                {
                    o = std::make_unique<Oscillator>(48000.0f, std::vector<std::vector<float>>{sawFrame()},
                                                     s);
                    // A thousand samples let the ramps and the crossfade finish, which
                    // prepareSettledBlock requires. The negative increments are planted
                    // afterwards, so the first sample's computation does not replace them.
                    o->render(1000);
                    if (backwards)
                        for (int k = 0; k < voices; ++k)
                            o->osc.voiceState.increments[size_t(k)] = -0.0123f * static_cast<float>(k + 1);
                }
                auto& blocks = pair[0]->osc;
                auto& samples = pair[1]->osc;
                size_t differing = 0;
                // The uneven lengths, down to a single sample, check that phases carry over from
                // one block to the next. The settled check is repeated before each block.
                for (const int n : {512, 333, 64, 1, 100, 65})
                {
                    ASSERT_TRUE(blocks.prepareSettledBlock());
                    // The block call has to overwrite its outputs: a 9.0 left behind would differ
                    // from the per-sample result.
                    std::vector<float> left(size_t(n), 9.0f), right(size_t(n), 9.0f);
                    blocks.renderSettledBlock(left.data(), right.data(), n);
                    for (int i = 0; i < n; ++i)
                    {
                        float l = 0.0f, r = 0.0f;
                        samples.processSample(l, r);
                        // The comparison is exact, with no tolerance, and a NaN counts as
                        // differing.
                        differing += left[size_t(i)] == l && right[size_t(i)] == r ? 0 : 1;
                    }
                }
                EXPECT_EQ(differing, 0u);
                for (int k = 0; k < voices; ++k)
                {
                    EXPECT_EQ(blocks.voiceState.phases[size_t(k)], samples.voiceState.phases[size_t(k)]) << k;
                    EXPECT_EQ(blocks.voiceState.readPhases[size_t(k)],
                              samples.voiceState.readPhases[size_t(k)])
                        << k;
                }
            }
}
