// The sampler's time stretch with formant correction: a vowel-like sample
// played a fifth up and an octave down keeps the long-term spectral envelope
// of the sample played at its own pitch (within the correction's cut and
// boost limits, and far closer than without correction); at its own pitch the
// correction changes no sample of the output, nor at any pitch for a tone of
// one or two partials, which shows no envelope to keep.

#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/samples/QXVSampleOscillator.h"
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

std::shared_ptr<QXVInMemorySample> sampleOf(const std::vector<double>& x)
{
    const auto length = static_cast<int>(x.size());
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, static_cast<float>(x[static_cast<size_t>(i)]));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

// Three seconds of the harmonics of f0 up to 20 kHz, each at the envelope's
// level, in both channels.
std::shared_ptr<QXVInMemorySample> vowelSample(double f0)
{
    std::vector<double> x(static_cast<size_t>(3.0 * rate), 0.0);
    for (int h = 1; h * f0 < 20000.0; ++h)
    {
        const double a = 0.05 * vowelEnvelope(h * f0), phase = 0.7 * h * h;
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += a * std::sin(twoPi * h * f0 * static_cast<double>(i) / rate + phase);
    }
    return sampleOf(x);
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

// The note played through the flex path at speed 1 (the sample's root is
// note 60), with or without the formant stage, the vocoder's phase draws
// seeded alike.
std::vector<float> play(const std::shared_ptr<QXVInMemorySample>& sample, float note,
                        QXVTimeStretcher::FormantCorrection correction, int samples)
{
    QXVSamplerModuleSettings s;
    s.sampleRootNote = 0;
    s.startPhaseSpray = 0.0f;
    s.warpMode = 1;
    s.flexRatio = 1.0f;
    s.sample = sample;
    auto osc = std::make_unique<QXVSampleOscillator>();
    osc->flexProcessor = std::make_unique<QXVTimeStretcher>(correction);
    osc->provideFlex(true);
    osc->prepare(static_cast<float>(rate), 512.0f);
    osc->setParameters(s, true);
    osc->innerGain.setGain(0.0f, true);
    osc->setPitch(note);
    osc->noteOn(true, false);
    EXPECT_EQ(osc->flexProcessor->hasFormantCorrection(),
              correction == QXVTimeStretcher::withFormantCorrection);
    osc->flexProcessor->vocoder.setRandomSeed(5);
    std::vector<float> out(static_cast<size_t>(samples));
    for (auto& v : out)
    {
        float right = 0.0f;
        v = 0.0f;
        osc->setPitch(note);
        osc->processSample(v, right);
    }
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
                               const std::vector<Band>& within)
{
    const double binHz = rate / static_cast<double>(2 * (power.size() - 1));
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
} // namespace

// A low and a high voice, each a fifth up and an octave down.
TEST(FlexFormantCorrection, AShiftKeepsTheEnvelopeOfTheUnshiftedSample)
{
    const int samples = static_cast<int>(2.6 * rate);
    const auto begin = static_cast<size_t>(0.4 * rate), end = static_cast<size_t>(2.5 * rate);
    const auto limits = QXVTimeStretcher::formantCorrectionSettings();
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
            // Without correction the formants move with the pitch.
            EXPECT_GT(plain.rms, 3.5);
            // With it they stay: within the limits in every band, and far closer overall.
            for (size_t i = 0; i < within.size(); ++i)
            {
                const double centre = std::sqrt(within[i].low * within[i].high);
                EXPECT_LE(corrected.db[i], limitAt(centre, limits.lowBoostLimitDb, limits.highBoostLimitDb))
                    << centre << " Hz";
                EXPECT_GE(corrected.db[i], -limitAt(centre, limits.lowCutLimitDb, limits.highCutLimitDb))
                    << centre << " Hz";
                EXPECT_LT(std::abs(corrected.db[i]), 5.0) << centre << " Hz (without: " << plain.db[i] << ")";
            }
            EXPECT_LT(corrected.rms, 2.0);
            EXPECT_LT(corrected.rms, 0.4 * plain.rms);
            EXPECT_LT(std::abs(corrected.level), 2.0)
                << "the level as a whole stays (without: " << plain.level << ")";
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
