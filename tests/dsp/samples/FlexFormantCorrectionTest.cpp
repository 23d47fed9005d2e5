// The sampler's time stretch with formant correction: a vowel-like sample
// played a fifth up and an octave down keeps the long-term spectral envelope
// of the sample played at its own pitch (within the correction's cut and
// boost limits, and far closer than without correction), in every stretch
// type, at other speeds and rates and from a mono sample, and so does a pulse
// train through four resonances, and noise keeps its long-term spectrum; at
// its own pitch the correction changes no sample of the output, nor at any
// pitch for a tone of one or two partials, which shows no envelope to keep.

#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/samples/QXVSampleOscillator.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

// A vowel's envelope: four formants over a floor 40 dB down (linear amplitude).
double vowelEnvelope(double f)
{
    struct Formant
    {
        double hz, gain, width;
    };
    const Formant formants[] = {
        {700.0, 1.0, 90.0}, {1200.0, 0.5, 110.0}, {2600.0, 0.25, 160.0}, {3600.0, 0.12, 250.0}};
    double e = 0.01;
    for (const auto& formant : formants)
        e += formant.gain / std::sqrt(1.0 + std::pow((f - formant.hz) / formant.width, 2.0));
    return e;
}

std::shared_ptr<QXVInMemorySample> sampleOf(const std::vector<double>& x, double sampleRate = rate,
                                            int channels = 2)
{
    const auto length = static_cast<int>(x.size());
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, static_cast<float>(x[static_cast<size_t>(i)]));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(sampleRate));
    return sample;
}

// Three seconds of the harmonics of f0 up to 20 kHz, each at the envelope's
// level, in both channels.
std::vector<double> vowel(double f0, double sampleRate = rate, double seconds = 3.0)
{
    std::vector<double> x(static_cast<size_t>(seconds * sampleRate), 0.0);
    for (int h = 1; h * f0 < 20000.0; ++h)
    {
        const double a = 0.05 * vowelEnvelope(h * f0), phase = 0.7 * h * h;
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += a * std::sin(twoPi * h * f0 * static_cast<double>(i) / sampleRate + phase);
    }
    return x;
}

std::shared_ptr<QXVInMemorySample> vowelSample(double f0)
{
    return sampleOf(vowel(f0));
}

// Two seconds of a few partials at the given frequencies and amplitudes.
std::shared_ptr<QXVInMemorySample> toneSample(const std::vector<std::pair<double, double>>& partials)
{
    std::vector<double> x(static_cast<size_t>(2.0 * rate), 0.0);
    for (const auto& [hz, amplitude] : partials)
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += amplitude * std::sin(twoPi * hz * static_cast<double>(i) / rate);
    return sampleOf(x);
}

// A pulse train of `seconds` at sampleRate / period through four vowel
// resonances side by side (band-passes of peak gain 1, 0.5, 0.25 and 0.12)
// over the pulses themselves 40 dB down.
std::vector<double> resonantPulses(int period, double sampleRate, double seconds)
{
    struct Resonance
    {
        double hz, bandwidth, gain;
    };
    const Resonance resonances[] = {
        {700.0, 90.0, 1.0}, {1200.0, 110.0, 0.5}, {2600.0, 160.0, 0.25}, {3600.0, 250.0, 0.12}};
    std::vector<double> pulses(static_cast<size_t>(seconds * sampleRate), 0.0);
    for (size_t i = 0; i < pulses.size(); i += static_cast<size_t>(period))
        pulses[i] = 1.0;
    std::vector<double> x(pulses.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.01 * pulses[i];
    for (const auto& r : resonances)
    {
        const double w = twoPi * r.hz / sampleRate, alpha = std::sin(w) * r.bandwidth / (2.0 * r.hz);
        const double a0 = 1.0 + alpha, b0 = alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double y = b0 * (pulses[i] - x2) - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = pulses[i];
            y2 = y1;
            y1 = y;
            x[i] += r.gain * y;
        }
    }
    double peak = 0.0;
    for (const auto v : x)
        peak = std::max(peak, std::abs(v));
    for (auto& v : x)
        v *= 0.25 / peak;
    return x;
}

int correctionRebuilds(const QXVSampleOscillator& osc)
{
    const auto& stage = osc.flexProcessor->vocoder.formantStage;
    return stage != nullptr ? stage->getCorrectionRebuilds() : 0;
}

// How a note is played through the flex path: the sampler's flex processing
// mode (stretch type), its speed and the rate.
struct Playing
{
    int mode = 0;
    float speed = 1.0f;
    double sampleRate = rate;
};

// The note played through the flex path (the sample's root is note 60),
// with or without the formant stage, the vocoder's phase draws seeded alike.
std::vector<float> play(const std::shared_ptr<QXVInMemorySample>& sample, float note,
                        QXVTimeStretcher::FormantCorrection correction, int samples,
                        const Playing& playing = {}, bool* rebuilt = nullptr)
{
    QXVSamplerModuleSettings s;
    s.sampleRootNote = 0;
    s.startPhaseSpray = 0.0f;
    s.warpMode = 1;
    s.flexRatio = playing.speed;
    s.flexProcessingMode = playing.mode;
    s.sample = sample;
    auto osc = std::make_unique<QXVSampleOscillator>();
    osc->flexProcessor = std::make_unique<QXVTimeStretcher>(correction);
    osc->provideFlex(true);
    osc->prepare(static_cast<float>(playing.sampleRate), 512.0f);
    osc->setParameters(s, true);
    osc->innerGain.setGain(0.0f, true);
    osc->setPitch(note);
    osc->noteOn(true, false);
    EXPECT_EQ(osc->flexProcessor->hasFormantCorrection(),
              correction == QXVTimeStretcher::withFormantCorrection);
    osc->flexProcessor->vocoder.setRandomSeed(5);
    std::vector<float> out(static_cast<size_t>(samples));
    const int rebuildsBefore = correctionRebuilds(*osc);
    {
        // As on the audio thread: the stage's work allocates nothing.
        const tessaly::test::ScopedAllocationCount allocations;
        for (auto& v : out)
        {
            float right = 0.0f;
            v = 0.0f;
            osc->setPitch(note);
            osc->processSample(v, right);
        }
        EXPECT_EQ(allocations.count(), 0u);
    }
    if (rebuilt != nullptr)
        *rebuilt = correctionRebuilds(*osc) > rebuildsBefore;
    return out;
}

// The long-term power spectrum of x[begin, end): Hann frames of 8192, half overlapping.
std::vector<double> longTermPower(const std::vector<float>& x, size_t begin, size_t end)
{
    constexpr size_t size = 8192;
    std::vector<double> sum(size / 2 + 1, 0.0);
    int frames = 0;
    for (size_t at = begin; at + size <= end; at += size / 2, ++frames)
    {
        const std::vector<double> frame(x.begin() + static_cast<long>(at),
                                        x.begin() + static_cast<long>(at + size));
        const auto m = tessaly::test::spectrum::magnitudes(frame, false, 1);
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += m[k] * m[k];
    }
    for (auto& p : sum)
        p /= std::max(frames, 1);
    return sum;
}

struct Band
{
    double low, high;
};

// Bands from 300 Hz to 6 kHz, a third of an octave wide but at least 1.6 f0,
// so that each holds a harmonic of every pitch played (up to 1.5 f0 apart).
std::vector<Band> bands(double f0)
{
    std::vector<Band> b;
    for (double f = 300.0;;)
    {
        const double next = std::max(f * std::exp2(1.0 / 3.0), f + 1.6 * f0);
        if (next > 6000.0)
            return b;
        b.push_back({f, next});
        f = next;
    }
}

// The spectral envelope in each band as the mean power of one harmonic of
// `pitch`: the power between the half-way points around the band's harmonics,
// divided by their number (so that the harmonics' spacing does not count).
std::vector<double> envelopeDb(const std::vector<double>& power, double pitch,
                               const std::vector<Band>& within, double sampleRate = rate)
{
    const double binHz = sampleRate / static_cast<double>(2 * (power.size() - 1));
    std::vector<double> db;
    for (const auto& band : within)
    {
        const int first = static_cast<int>(std::ceil(band.low / pitch));
        const int last = static_cast<int>(std::ceil(band.high / pitch)) - 1;
        const int count = std::max(last - first + 1, 0);
        double sum = 0.0;
        const auto from = static_cast<size_t>(std::lround((first - 0.5) * pitch / binHz));
        const auto to = static_cast<size_t>(std::lround((last + 0.5) * pitch / binHz));
        for (size_t k = from; k < to && k < power.size(); ++k)
            sum += power[k];
        db.push_back(count > 0 ? 10.0 * std::log10(std::max(sum / count, 1e-30)) : 0.0);
    }
    return db;
}

// The correction's limits in dB at a frequency, blended as the stage blends them.
double limitAt(double f, float lowDb, float highDb)
{
    const double w = f <= 20.0 ? 0.0 : f >= 22050.0 ? 1.0 : std::log10(1.0 + 9.0 * (f - 20.0) / 22030.0);
    const double low = std::pow(10.0, lowDb / 20.0), high = std::pow(10.0, highDb / 20.0);
    return 20.0 * std::log10(low + w * (high - low));
}

struct Deviation
{
    std::vector<double> db; // per band, less the mean level difference
    double level = 0.0;     // the mean level difference
    double rms = 0.0;
};

Deviation deviation(const std::vector<double>& shifted, const std::vector<double>& reference)
{
    Deviation d;
    for (size_t i = 0; i < shifted.size(); ++i)
        d.level += (shifted[i] - reference[i]) / static_cast<double>(shifted.size());
    for (size_t i = 0; i < shifted.size(); ++i)
    {
        d.db.push_back(shifted[i] - reference[i] - d.level);
        d.rms += d.db.back() * d.db.back() / static_cast<double>(shifted.size());
    }
    d.rms = std::sqrt(d.rms);
    return d;
}
// Without correction the formants move with the pitch; with it they stay:
// within the correction's limits and 5 dB in every band, within `rmsBound`
// and far closer overall, and (with `level`) the level as a whole stays.
void expectEnvelopeKept(const Deviation& corrected, const Deviation& plain, const std::vector<Band>& within,
                        double rmsBound, bool level = true)
{
    const auto limits = QXVTimeStretcher::formantCorrectionSettings();
    EXPECT_GT(plain.rms, 3.5);
    for (size_t i = 0; i < within.size(); ++i)
    {
        const double centre = std::sqrt(within[i].low * within[i].high);
        EXPECT_LE(corrected.db[i], limitAt(centre, limits.lowBoostLimitDb, limits.highBoostLimitDb))
            << centre << " Hz";
        EXPECT_GE(corrected.db[i], -limitAt(centre, limits.lowCutLimitDb, limits.highCutLimitDb))
            << centre << " Hz";
        EXPECT_LT(std::abs(corrected.db[i]), 5.0) << centre << " Hz (without: " << plain.db[i] << ")";
    }
    EXPECT_LT(corrected.rms, rmsBound);
    EXPECT_LT(corrected.rms, 0.4 * plain.rms) << "without: " << plain.rms;
    if (level)
    {
        EXPECT_LT(std::abs(corrected.level), 2.0) << "without: " << plain.level;
    }
}
} // namespace

// A low and a high voice, each a fifth up and an octave down.
TEST(FlexFormantCorrection, AShiftKeepsTheEnvelopeOfTheUnshiftedSample)
{
    const int samples = static_cast<int>(2.6 * rate);
    const auto begin = static_cast<size_t>(0.4 * rate), end = static_cast<size_t>(2.5 * rate);
    const auto longTerm = [&](const std::shared_ptr<QXVInMemorySample>& sample, float note,
                              QXVTimeStretcher::FormantCorrection correction)
    { return longTermPower(play(sample, note, correction, samples), begin, end); };
    for (const double f0 : {140.0, 400.0})
    {
        const auto sample = vowelSample(f0);
        const auto within = bands(f0);
        const auto reference =
            envelopeDb(longTerm(sample, 60.0f, QXVTimeStretcher::withFormantCorrection), f0, within);
        for (const int semitones : {7, -12})
        {
            SCOPED_TRACE(testing::Message() << f0 << " Hz, " << semitones << " semitones");
            const double pitch = f0 * std::exp2(semitones / 12.0);
            const auto note = static_cast<float>(60 + semitones);
            const auto corrected = deviation(
                envelopeDb(longTerm(sample, note, QXVTimeStretcher::withFormantCorrection), pitch, within),
                reference);
            const auto plain = deviation(
                envelopeDb(longTerm(sample, note, QXVTimeStretcher::withoutFormantCorrection), pitch, within),
                reference);
            expectEnvelopeKept(corrected, plain, within, 1.25);
        }
    }
}

TEST(FlexFormantCorrection, AtTheSamplesOwnPitchTheOutputIsUntouched)
{
    const auto sample = vowelSample(140.0);
    const int samples = static_cast<int>(1.0 * rate);
    const auto with = play(sample, 60.0f, QXVTimeStretcher::withFormantCorrection, samples);
    const auto without = play(sample, 60.0f, QXVTimeStretcher::withoutFormantCorrection, samples);
    float level = 0.0f, difference = 0.0f;
    for (size_t i = 0; i < with.size(); ++i)
    {
        level = std::max(level, std::abs(with[i]));
        difference = std::max(difference, std::abs(with[i] - without[i]));
    }
    EXPECT_GT(level, 0.05f);
    EXPECT_EQ(difference, 0.0f);
}

// A sine or two partials have no envelope apart from themselves: shifted,
// they keep their level, sample for sample as without correction.
TEST(FlexFormantCorrection, ATonesFewPartialsAreLeftAsTheyAre)
{
    const std::vector<std::pair<double, double>> tones[] = {{{1000.0, 0.5}}, {{440.0, 0.4}, {1320.0, 0.2}}};
    const int samples = static_cast<int>(1.2 * rate);
    for (const auto& partials : tones)
    {
        const auto sample = toneSample(partials);
        for (const int semitones : {7, -12})
        {
            SCOPED_TRACE(testing::Message() << partials.size() << " partials, " << semitones << " semitones");
            const auto note = static_cast<float>(60 + semitones);
            const auto with = play(sample, note, QXVTimeStretcher::withFormantCorrection, samples);
            const auto without = play(sample, note, QXVTimeStretcher::withoutFormantCorrection, samples);
            float level = 0.0f, difference = 0.0f;
            for (size_t i = 0; i < with.size(); ++i)
            {
                level = std::max(level, std::abs(with[i]));
                difference = std::max(difference, std::abs(with[i] - without[i]));
            }
            EXPECT_GT(level, 0.2f);
            EXPECT_EQ(difference, 0.0f);
        }
    }
}

// The vowel played a fifth up and an octave down in each stretch type, at
// half and double speed, at 44.1 kHz and from a mono sample, as closely kept
// as in the test above; and a pulse train through four resonances, whose
// notches between the resonances the envelope follows less closely.
TEST(FlexFormantCorrection, EveryStretchTypeSpeedRateAndChannelCountKeepsTheEnvelope)
{
    struct Case
    {
        const char* name;
        bool pulses; // else the vowel
        int period;  // samples per period of the tone
        Playing playing;
        int channels;
    };
    const Case cases[] = {
        {"vowel, type 1", false, 343, {1, 1.0f, 48000.0}, 2},
        {"vowel, type 2", false, 343, {2, 1.0f, 48000.0}, 2},
        {"vowel, half speed", false, 343, {0, 0.5f, 48000.0}, 2},
        {"vowel, double speed", false, 343, {0, 2.0f, 48000.0}, 2},
        {"vowel, 44.1 kHz", false, 315, {0, 1.0f, 44100.0}, 2},
        {"vowel, mono sample", false, 343, {0, 1.0f, 48000.0}, 1},
        {"vowel at 400 Hz, type 1", false, 120, {1, 1.0f, 48000.0}, 2},
        {"pulses, type 0", true, 343, {0, 1.0f, 48000.0}, 2},
        {"pulses, type 1", true, 343, {1, 1.0f, 48000.0}, 2},
    };
    for (const auto& c : cases)
    {
        const double sr = c.playing.sampleRate;
        const double f0 = sr / c.period;
        const auto sample =
            sampleOf(c.pulses ? resonantPulses(c.period, sr, 6.0) : vowel(f0, sr, 6.0), sr, c.channels);
        const int samples = static_cast<int>(2.6 * sr);
        const auto begin = static_cast<size_t>(0.4 * sr), end = static_cast<size_t>(2.5 * sr);
        const auto within = bands(f0);
        bool rebuilt = false;
        const auto envelope = [&](float note, QXVTimeStretcher::FormantCorrection correction, double pitch)
        {
            const auto out = play(sample, note, correction, samples, c.playing, &rebuilt);
            return envelopeDb(longTermPower(out, begin, end), pitch, within, sr);
        };
        // At the sample's own pitch the correction changes no sample.
        const auto unshifted =
            play(sample, 60.0f, QXVTimeStretcher::withFormantCorrection, samples, c.playing);
        const auto unshiftedPlain =
            play(sample, 60.0f, QXVTimeStretcher::withoutFormantCorrection, samples, c.playing);
        float difference = 0.0f;
        for (size_t i = 0; i < unshifted.size(); ++i)
            difference = std::max(difference, std::abs(unshifted[i] - unshiftedPlain[i]));
        EXPECT_EQ(difference, 0.0f) << c.name;
        const auto reference = envelopeDb(longTermPower(unshifted, begin, end), f0, within, sr);
        for (const int semitones : {7, -12})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << semitones << " semitones");
            const double pitch = f0 * std::exp2(semitones / 12.0);
            const auto note = static_cast<float>(60 + semitones);
            const auto corrected =
                deviation(envelope(note, QXVTimeStretcher::withFormantCorrection, pitch), reference);
            EXPECT_TRUE(rebuilt) << "the stage corrected the shifted frames";
            const auto plain =
                deviation(envelope(note, QXVTimeStretcher::withoutFormantCorrection, pitch), reference);
            expectEnvelopeKept(corrected, plain, within, c.pulses ? 2.5 : 1.25);
        }
    }
}

// Noise has partials at no fixed spacing: shifted with correction, white
// noise keeps its flat long-term spectrum and its level as without (the
// correction colours nothing), and noise through one resonance keeps the
// resonance in place. (The vocoder itself changes the level of noise a
// little at some shifts, with or without the correction.)
TEST(FlexFormantCorrection, NoiseKeepsItsLongTermSpectrum)
{
    std::vector<double> white(static_cast<size_t>(3.0 * rate));
    juce::Random random(3);
    for (auto& v : white)
        v = 0.2 * (random.nextDouble() - 0.5);
    // Two poles at 1 kHz, 200 Hz wide.
    auto resonant = white;
    const double radius = std::exp(-3.14159265358979323846 * 200.0 / rate);
    const double b1 = 2.0 * radius * std::cos(twoPi * 1000.0 / rate), b2 = -radius * radius;
    double y1 = 0.0, y2 = 0.0;
    for (auto& v : resonant)
    {
        const double y = 0.05 * v + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        v = y;
    }
    const int samples = static_cast<int>(2.6 * rate);
    const auto begin = static_cast<size_t>(0.4 * rate), end = static_cast<size_t>(2.5 * rate);
    // Bands as for a tone of 140 Hz, the same for every note (noise has no harmonics to count).
    const auto within = bands(140.0);
    for (const bool flat : {true, false})
    {
        const auto sample = sampleOf(flat ? white : resonant);
        const auto envelope = [&](float note, QXVTimeStretcher::FormantCorrection correction) {
            return envelopeDb(longTermPower(play(sample, note, correction, samples), begin, end), 140.0,
                              within);
        };
        const auto reference = envelope(60.0f, QXVTimeStretcher::withFormantCorrection);
        for (const int semitones : {7, -12})
        {
            SCOPED_TRACE(testing::Message()
                         << (flat ? "white" : "resonant") << ", " << semitones << " semitones");
            const auto note = static_cast<float>(60 + semitones);
            const auto corrected =
                deviation(envelope(note, QXVTimeStretcher::withFormantCorrection), reference);
            const auto plain =
                deviation(envelope(note, QXVTimeStretcher::withoutFormantCorrection), reference);
            if (flat)
            {
                EXPECT_LT(corrected.rms, 0.5) << "without: " << plain.rms;
                EXPECT_NEAR(corrected.level, plain.level, 0.5);
            }
            else
            {
                expectEnvelopeKept(corrected, plain, within, 2.0, false);
            }
        }
    }
}
