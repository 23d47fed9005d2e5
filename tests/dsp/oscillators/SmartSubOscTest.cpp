// The smart sub oscillator measured: harmonic levels of a layout against its
// table, the fundamental alone, stereo width and balance, level floors, the
// spectrum rule at full amount, the drives' final clip and gain, the punch
// bend above the Nyquist limit, time steps, a legato hand-over that continues
// the sound, and rendering without allocation.

#include "dsp/oscillators/QXVSmartSubOsc.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace measure = tessaly::test::measure;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

// Both levels at 0 dB and no detune, width, drive or spectrum tilt, so each partial sounds at its
// gain in table 1. Tests build on this and change what they measure.
QXVSmartSubModuleSettings plainSettings()
{
    QXVSmartSubModuleSettings s;
    s.subGainDb = 0.0f;
    s.partialsGainDb = 0.0f;
    s.numPartials = 8;
    s.spectrumMode = 1;
    s.spectrum = 0.0f;
    s.width = 0.0f;
    s.detuneAmount = 0.0f;
    s.driveType = 0;
    s.configType = 1;
    return s;
}

std::unique_ptr<QXVSmartSubOsc> playing(const QXVSmartSubModuleSettings& settings, float frequency)
{
    auto osc = std::make_unique<QXVSmartSubOsc>();
    osc->prepare(static_cast<float>(rate), 512.0f);
    osc->setParameters(settings, true);
    osc->noteFrequency = frequency;
    // The nearest MIDI note of the frequency, with 440 Hz as 69: 110 Hz gives 45, and 375 Hz gives
    // 66.23, so 66. The exact pitch stays in noteFrequency. The logarithm needs a frequency above
    // 0.
    osc->noteNumber = static_cast<int>(std::lround(12.0 * std::log2(frequency / 440.0) + 69.0));
    // A fresh, retriggered start, so nothing is carried over from an earlier note.
    QXVVoiceNoteOnState start;
    start.startsFresh = true;
    start.retrigger = true;
    osc->noteStart(start);
    return osc;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Continues from the oscillator's present state, so calls in a row join without a gap. The time
// step is passed on for each sample; 0 holds the detune source.
Stereo render(QXVSmartSubOsc& osc, int samples, int timeStep = 1)
{
    Stereo out{std::vector<float>(static_cast<size_t>(samples)),
               std::vector<float>(static_cast<size_t>(samples))};
    for (size_t i = 0; i < out.left.size(); ++i)
        osc.renderSample(out.left[i], out.right[i], timeStep);
    return out;
}

// What is left of the signal after the least-squares sine at `frequency` is
// taken out, relative to that sine's amplitude, over whole cycles.
double residualBelowTone(const std::vector<float>& signal, double frequency)
{
    // The sums of the least-squares equations for a * sin + b * cos. Fitting both finds the tone
    // at any phase, so the caller need not know where the cycle began.
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double s = std::sin(twoPi * frequency * static_cast<double>(i) / rate);
        const double c = std::cos(twoPi * frequency * static_cast<double>(i) / rate);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += signal[i] * s;
        yc += signal[i] * c;
    }
    // The determinant of the 2 by 2 system; a and b follow by Cramer's rule. It is 0 for an empty
    // signal, so the caller must pass samples.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double residual = 0.0;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double s = std::sin(twoPi * frequency * static_cast<double>(i) / rate);
        const double c = std::cos(twoPi * frequency * static_cast<double>(i) / rate);
        const double r = signal[i] - (a * s + b * c);
        residual += r * r;
    }
    const double amplitude = std::sqrt(a * a + b * b);
    // The root of twice the mean square is the amplitude of a sine with the residual's power, so
    // two amplitudes are compared: a residual RMS of 0.001 beside a tone of 1 gives a ratio of
    // 0.0014.
    return measure::toDecibels(std::sqrt(2.0 * residual / static_cast<double>(signal.size())) / amplitude);
}
} // namespace

TEST(SmartSubOsc, OnePartialIsTheFundamentalAlone)
{
    auto settings = plainSettings();
    settings.numPartials = 1;
    settings.detuneAmount = 1.0f; // the fundamental is never detuned
    settings.width = 1.0f;
    settings.detuneModRate = 0.7f;
    auto osc = playing(settings, 375.0f); // 128 samples per cycle
    // 200 whole cycles, so the fit is not disturbed by a cut cycle.
    const auto out = render(*osc, 128 * 200);
    EXPECT_LT(residualBelowTone(out.left, 375.0), -90.0);
    EXPECT_NEAR(measure::peak(out.left), 1.0, 1.0e-5);
}

TEST(SmartSubOsc, HarmonicsSoundAtTheTableGains)
{
    for (const float width : {0.0f, 1.0f})
    {
        auto osc = playing(plainSettings(), 110.0f);
        auto settings = plainSettings();
        settings.width = width;
        // The width is applied at once to an oscillator already started, so the whole render is at
        // the final width.
        osc->setParameters(settings, true);
        // One second holds a whole number of cycles of every multiple of 110 Hz, so the harmonics
        // do not leak into each other's measurement.
        const auto out = render(*osc, 48000);
        const auto& table = osc->partialTables[1];
        for (int k = 0; k < 8; ++k)
        {
            const auto& entry = table[static_cast<size_t>(k)];
            ASSERT_EQ(entry.harmonic, k + 1);
            // Width 0 centres every partial; width 1 without detune leans it by its balance.
            const double expectedLeft = entry.gain * (width == 0.0f ? 1.0 : 1.0 + entry.balance);
            // The balance leans a partial by adding to one side what it takes from the other: 0.5
            // gives 1.5 and 0.5 times the gain, and a full 1 silences the right.
            const double expectedRight = entry.gain * (width == 0.0f ? 1.0 : 1.0 - entry.balance);
            const double f = 110.0 * (k + 1);
            for (const auto& [signal, expected, side] : {std::tuple{&out.left, expectedLeft, "left"},
                                                         std::tuple{&out.right, expectedRight, "right"}})
            {
                const double measured = measure::toneAmplitude(*signal, 0, signal->size(), f, rate);
                // A side that should be silent is checked against a small limit instead, because a
                // ratio to an expected value near 0 says nothing.
                if (expected < 1.0e-4)
                {
                    EXPECT_LT(measured, 1.0e-4) << "width " << width << " harmonic " << k + 1 << " " << side;
                }
                else
                    EXPECT_NEAR(measure::toDecibels(measured / expected), 0.0, 0.05)
                        << "width " << width << " harmonic " << k + 1 << " " << side;
            }
        }
    }
}

TEST(SmartSubOsc, WidthZeroIsMonoBitForBit)
{
    auto settings = plainSettings();
    settings.configType = 0;
    settings.detuneAmount = 0.8f;
    settings.detuneModRate = 0.5f;
    settings.width = 0.0f;
    settings.driveType = 6; // the noise drive treats both sides alike at width 0
    settings.drive = 0.5f;
    auto osc = playing(settings, 55.0f);
    const auto out = render(*osc, 20000);
    // Compares the raw bits, which is stricter than a comparison of floats: even 0 and -0 would
    // differ.
    EXPECT_EQ(std::memcmp(out.left.data(), out.right.data(), out.left.size() * sizeof(float)), 0);
    // Two silent channels would also be equal, so the sound must be there.
    EXPECT_GT(measure::peak(out.left), 0.1f);
}

TEST(SmartSubOsc, LevelFloorsAndTheFullPowerSpectrum)
{
    // Sub gain at the floor: the fundamental is silent, the partials stay.
    auto settings = plainSettings();
    // The floor of the sub level: here the gain is 0 and not the 0.001 that -60 dB would give.
    settings.subGainDb = -60.0f;
    settings.partialsGainDb = -6.0f;
    auto osc = playing(settings, 110.0f);
    auto out = render(*osc, 48000);
    EXPECT_LT(measure::toneAmplitude(out.left, 0, out.left.size(), 110.0, rate), 1.0e-6);
    const double partialsGain = std::pow(10.0, -6.0 / 20.0);
    // The second harmonic keeps its table gain times -6 dB, about 0.501, which shows that the sub
    // level acts on the fundamental alone.
    EXPECT_NEAR(measure::toneAmplitude(out.left, 0, out.left.size(), 220.0, rate),
                osc->partialTables[1][1].gain * partialsGain, 1.0e-3);
    // 3 dB above the floor the decibel gain is halved as well: 0.00141 becomes 0.00071, a step on
    // the way to the exact 0 at -60.
    EXPECT_EQ(QXVSmartSubOsc::levelGain(-57.0f), std::pow(10.0f, -57.0f / 20.0f) * 0.5f);

    // Power rule at amount 1: every partial at the fundamental's level.
    settings = plainSettings();
    settings.spectrum = 1.0f;
    osc = playing(settings, 110.0f);
    out = render(*osc, 48000);
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(
            measure::toDecibels(measure::toneAmplitude(out.left, 0, out.left.size(), 110.0 * k, rate)), 0.0,
            0.05)
            << k;
}

TEST(SmartSubOsc, DrivesEndInTheSoftClipAndReachTheirGain)
{
    // The clip bends well before its limit: pi / 2 comes out as 0.94, and inputs as far out as 3.5
    // land exactly on 1 or -1.
    EXPECT_NEAR(QXVSmartSubOsc::softClip(1.5707964f), 0.9406721f, 1.0e-6f);
    EXPECT_EQ(QXVSmartSubOsc::softClip(3.5f), 1.0f);
    EXPECT_EQ(QXVSmartSubOsc::softClip(-3.5f), -1.0f);

    // A full-scale fundamental through drive 2 at drive 0 (the shape itself
    // passes 1 unchanged): the peak leaves as c(pi / 2).
    auto settings = plainSettings();
    // One partial at full scale peaks at 1, and 375 Hz has 128 samples per cycle, so a sample
    // falls on the crest and the peak can be read directly.
    settings.numPartials = 1;
    settings.driveType = 2;
    auto osc = playing(settings, 375.0f);
    const auto out = render(*osc, 1280);
    EXPECT_NEAR(measure::peak(out.left), 0.9406721f, 1.0e-6f);

    settings.driveType = 1;
    settings.drive = 1.0f;
    osc->setParameters(settings, true);
    // One sample must be rendered before the read, since the check is on the gain in use while
    // rendering.
    render(*osc, 1);
    EXPECT_NEAR(osc->driveGain, 64.0f, 0.01f);

    // Every shaping type keeps a full-scale sum finite and within the clip.
    for (int type = 1; type <= 6; ++type)
    {
        settings = plainSettings();
        settings.driveType = type;
        settings.drive = 1.0f;
        auto driven = playing(settings, 60.0f);
        const auto shaped = render(*driven, 4800);
        for (const float v : shaped.left)
            ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 2.0f) << type;
    }
}

TEST(SmartSubOsc, PunchStartsEightOctavesUpWithoutAliasing)
{
    auto settings = plainSettings();
    settings.punchAmount = 1.0f;
    settings.punchDecay = 0.0f; // 25 ms
    auto osc = playing(settings, 110.0f);
    float left = 0.0f, right = 0.0f;
    osc->renderSample(left, right, 1);
    // 96 semitones are 8 octaves, a factor of 2^8 = 256. The 1% leaves room for the bend, which
    // may already have begun to fall in the first sample.
    EXPECT_NEAR(osc->fundamental / 110.0f, 256.0f, 256.0f * 0.01f) << "96 semitones up";
    // At 28 kHz every partial lies above half the rate: nothing sounds.
    EXPECT_EQ(left, 0.0f);
    // While the bend falls, no partial above half the rate contributes.
    for (int i = 0; i < 24000; ++i)
    {
        osc->renderSample(left, right, 1);
        int audible = 0;
        for (int k = 0; k < 8; ++k)
            audible += osc->partials[static_cast<size_t>(k)].sineLeft.frequency <= rate / 2 ? 1 : 0;
        // Silence can be demanded only while all eight partials are above the limit; once the
        // fundamental drops below it, the output may sound.
        if (audible == 0)
        {
            ASSERT_EQ(left, 0.0f) << i;
        }
    }
    // Half a second has passed, twenty times the 25 ms decay.
    EXPECT_NEAR(osc->fundamental, 110.0f, 0.01f) << "the bend has ended";
    const auto out = render(*osc, 48000);
    EXPECT_NEAR(measure::toneAmplitude(out.left, 0, out.left.size(), 110.0, rate), 1.0, 1.0e-3);
}

TEST(SmartSubOsc, TimeStepZeroHoldsTheDetuneSourceOnly)
{
    auto settings = plainSettings();
    settings.detuneAmount = 0.5f;
    settings.detuneModRate = 0.5f;
    auto osc = playing(settings, 110.0f);
    render(*osc, 10);
    // Changed without the immediate flag, so the spectrum is still gliding when the next sample is
    // rendered. Without a glide under way there would be nothing to see moving.
    settings.spectrum = 0.5f;
    osc->setParameters(settings, false);
    const double lfoPhase = osc->detuneLfo.phase;
    const double sinePhase = osc->partials[0].sineLeft.phase;
    const float spectrum = osc->parameters[QXVSmartSubOsc::spectrumSetting].getCurrentValue();
    // A time step of 0 holds the detune source, while the partials' phases and the parameter
    // smoothing go on.
    render(*osc, 1, 0);
    EXPECT_EQ(osc->detuneLfo.phase, lfoPhase);
    // Phases are counted in cycles and wrap at 1; one sample at 110 Hz adds 110 / 48000 = 0.0023.
    // The first partial is not detuned, so the step is exact.
    EXPECT_NEAR(osc->partials[0].sineLeft.phase, std::fmod(sinePhase + 110.0 / rate, 1.0), 1.0e-6);
    EXPECT_NE(osc->parameters[QXVSmartSubOsc::spectrumSetting].getCurrentValue(), spectrum);
    render(*osc, 1, 1);
    EXPECT_GT(osc->detuneLfo.phase, lfoPhase) << "a step of 1 moves it";
}

TEST(SmartSubOsc, HandOverContinuesTheSound)
{
    auto settings = plainSettings();
    // Detune, width and a long punch are all in motion after 1000 samples, so the copy has to
    // carry each of them.
    settings.configType = 3;
    settings.detuneAmount = 0.6f;
    settings.detuneModRate = 0.4f;
    settings.width = 0.7f;
    settings.punchAmount = 0.3f;
    settings.punchDecay = 0.5f;
    auto reference = playing(settings, 82.0f);
    render(*reference, 1000);

    auto next = std::make_unique<QXVSmartSubOsc>();
    next->prepare(static_cast<float>(rate), 512.0f);
    // The running state comes first, then the captured settings, applied at once so that no glide
    // starts on the new side.
    next->copyRunningStateFrom(*reference);
    QXVSmartSubModuleSettings captured;
    reference->captureSettings(captured);
    next->setParameters(captured, true);
    // No noteStart is called here, as it would restart the sound, so the pitch is set by hand.
    next->noteFrequency = reference->noteFrequency;
    next->noteNumber = reference->noteNumber;
    EXPECT_EQ(next->punchDepth, reference->punchDepth);

    const auto a = render(*reference, 2000);
    const auto b = render(*next, 2000);
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        // Within a small tolerance, for both channels, since the width makes them differ.
        ASSERT_NEAR(a.left[i], b.left[i], 1.0e-5f) << i;
        ASSERT_NEAR(a.right[i], b.right[i], 1.0e-5f) << i;
    }
}

TEST(SmartSubOsc, RendersWithoutAllocatingAndStaysFiniteOnWildInput)
{
    auto settings = plainSettings();
    // Together with a note of 1e9 Hz, number 322 and so far above MIDI's 127, this drives the
    // pitch beyond any playable range.
    settings.pitchOffset = 1000.0f;
    settings.driveType = 6;
    settings.drive = 1.0f;
    settings.modType = 1;
    settings.modAmount = 1.0f;
    auto osc = playing(settings, 1.0e9f);
    float left = 0.0f, right = 0.0f;
    // Counts from here on, so building the oscillator is left out and the changes of settings
    // below are included.
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 48000; ++i)
    {
        // The modulation input is read per sample, so it is written before each render call.
        osc->modInputLeft[0] = std::sin(static_cast<float>(i));
        osc->renderSample(left, right, 1);
        ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << i;
        if (i % 4800 == 0)
        {
            // Every tenth of a second the offset swings between 1000 and -1000 and the next of the
            // seven layouts is chosen, all while sounding.
            settings.pitchOffset = -settings.pitchOffset;
            settings.configType = (settings.configType + 1) % 7;
            osc->setParameters(settings, false);
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
}
