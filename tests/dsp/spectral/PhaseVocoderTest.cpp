// The phase vocoder and time stretcher, driven by their frame protocol and
// measured: the configurations of the three stretch types, the input
// requirement against what the driver really consumes, identity at time ratio 1,
// duration, pitch and level of a stretched tone, the cutoff, silence, the
// stereo mid, reproducibility, the audio thread's allocations and outside input.

#include "PhaseVocoderDriver.h"
#include "dsp/spectral/QXVFormantEnvelope.h"
#include "dsp/spectral/QXVTimeStretcher.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/RandomValues.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using tessaly::test::PhaseVocoderDriver;

namespace
{
constexpr double pi = 3.14159265358979323846;

using Channels = std::vector<std::vector<float>>;

// A negative secondAmplitude means that channel 1 takes the common amplitude. The phase is
// computed afresh from the index for each sample, so no rounding error builds up over long
// signals.
Channels sine(int channels, int length, double frequency, double rate, double amplitude = 0.5,
              double phaseStep = 0.0, double secondAmplitude = -1.0)
{
    Channels out(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
    for (int c = 0; c < channels; ++c)
    {
        const double a = c == 1 && secondAmplitude >= 0.0 ? secondAmplitude : amplitude;
        for (int i = 0; i < length; ++i)
            out[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                static_cast<float>(a * std::sin(2.0 * pi * frequency * i / rate + c * phaseStep));
    }
    return out;
}

Channels silence(int channels, int length)
{
    return Channels(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length), 0.0f));
}

// Each call reads its input from the start through a new driver, but the vocoder keeps whatever
// state earlier calls left in it. The time ratio is input consumed per output sample: 0.5 doubles
// the duration. Past the end of the input the driver supplies zeros.
Channels render(QXVPhaseVocoderDoneRight& vocoder, const Channels& input, int length, double timeRatio = 1.0)
{
    PhaseVocoderDriver driver(vocoder, input);
    driver.timeRatio = timeRatio;
    Channels out = silence(vocoder.numChannels, length);
    driver.render(out, 0, length);
    return out;
}

// Magnitudes of a Blackman-Harris-windowed spectrum of signal[begin, begin + size), by FFTW in double.
std::vector<double> spectrum(const std::vector<float>& signal, size_t begin, int size)
{
    std::vector<double> in(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
    {
        const double t = 2.0 * pi * i / (size - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        in[static_cast<size_t>(i)] = w * signal[begin + static_cast<size_t>(i)];
    }
    std::vector<std::complex<double>> out(static_cast<size_t>(size / 2 + 1));
    // FFTW_ESTIMATE leaves the arrays untouched while planning. A measuring flag would overwrite
    // the input, which is already filled here.
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(size, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> magnitudes(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        magnitudes[k] = std::abs(out[k]);
    return magnitudes;
}

// The peak frequency of a spectrum by parabolic interpolation of the log magnitudes.
double peakFrequency(const std::vector<double>& magnitudes, int size, double rate)
{
    // The search leaves out the first and last bin, so the peak has a neighbour on both sides for
    // the interpolation.
    size_t peak = 1;
    for (size_t k = 1; k + 1 < magnitudes.size(); ++k)
        if (magnitudes[k] > magnitudes[peak])
            peak = k;
    const double a = std::log(magnitudes[peak - 1]), b = std::log(magnitudes[peak]),
                 c = std::log(magnitudes[peak + 1]);
    // The vertex of the parabola through three log magnitudes, in bins from the peak. For -2, 0
    // and -1 it is 0.5 * (-1) / (-3) = 0.17, towards the larger neighbour.
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (static_cast<double>(peak) + shift) * rate / size;
}

// The lag in [-range, range] that best aligns `got` with `want` over [begin, end).
int bestLag(const std::vector<float>& got, const std::vector<float>& want, size_t begin, size_t end,
            int range)
{
    int best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int lag = -range; lag <= range; ++lag)
    {
        double score = 0.0;
        for (size_t i = begin; i < end; ++i)
            score += static_cast<double>(got[i]) * want[static_cast<size_t>(static_cast<long>(i) - lag)];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Energy of the difference over the energy of `want`, after the same shift as in bestLag. An error
// a thousandth of the signal's amplitude gives -60 dB, and an exact match gives minus infinity,
// which passes an upper bound.
double errorDecibels(const std::vector<float>& got, const std::vector<float>& want, size_t begin, size_t end,
                     int lag)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = begin; i < end; ++i)
    {
        const double w = want[static_cast<size_t>(static_cast<long>(i) - lag)];
        error += (got[i] - w) * (got[i] - w);
        energy += w * w;
    }
    return 10.0 * std::log10(error / energy);
}

struct Prepared
{
    QXVTimeStretcher stretcher;

    Prepared(double rate, int channels, int type = 0)
    {
        // A fixed seed makes the random phases, and with them the measured figures, repeat from
        // run to run.
        stretcher.vocoder.setRandomSeed(1234u);
        EXPECT_TRUE(stretcher.prepare(rate, channels));
        // The type is chosen after prepare, which has already built the configurations of all
        // three types.
        stretcher.setStretchType(type);
    }
};

// Records what the hook is handed.
class RecordingVocoder : public QXVPhaseVocoderDoneRight
{
public:
    // Reads without changing the magnitudes. Each frame overwrites the fields, so a test sees what
    // the last frame handed over. Comparing addresses tells whether the vector is the vocoder's
    // own `magnitudes` or a channel's copy.
    void magnitudesHook(std::vector<float>& first, std::vector<float>& second) noexcept override
    {
        firstSize = first.size();
        secondSize = second.size();
        firstIsMid = &first == &magnitudes;
    }

    // 99 is a size no test expects, so a hook that was never called cannot pass, not even where
    // the second size should be 0.
    size_t firstSize = 99, secondSize = 99;
    bool firstIsMid = false;
};
} // namespace

TEST(PhaseVocoder, StretchTypesGiveTheirWindowHopAndFFTAtEveryRate)
{
    struct Case
    {
        int type;
        double rate;
        int windowLength, hop, fftSize;
    };
    // Types 0, 1 and 2 come to windows of 40, 20 and 80 ms, with a hop of a third, a third and a
    // quarter of the window. The FFT is the next power of two, doubled once more for type 1: 960
    // samples go to 1024, then 2048.
    for (const Case c : {Case{0, 44100, 1764, 588, 2048}, Case{0, 48000, 1920, 640, 2048},
                         Case{1, 48000, 960, 320, 2048}, Case{2, 48000, 3840, 960, 4096},
                         Case{0, 96000, 3840, 1280, 4096}, Case{2, 192000, 15360, 3840, 16384}})
    {
        Prepared p(c.rate, 2, c.type);
        const auto& v = p.stretcher.vocoder;
        EXPECT_EQ(v.windowLength, c.windowLength) << c.type << " " << c.rate;
        EXPECT_EQ(v.hop, c.hop) << c.type << " " << c.rate;
        EXPECT_EQ(v.fftSize, c.fftSize) << c.type << " " << c.rate;
        EXPECT_EQ(v.numBins, c.fftSize / 2 + 1);
        EXPECT_EQ(v.fft->getSize(), c.fftSize);
        EXPECT_EQ(v.preparedConfigurationCount(), 3);
        EXPECT_TRUE(v.parametersApplied);
    }
}

TEST(PhaseVocoder, OutputGainAndResamplingSpan)
{
    Prepared three(48000, 1, 0);
    // Both divisors are the overlap times 3/8: 3 * 3/8 = 1.125 here and 4 * 3/8 = 1.5 for type 2
    // below.
    EXPECT_FLOAT_EQ(three.stretcher.vocoder.outputGain, 1.0f / 1.125f);
    // The span, its copy and the length of the resampler's input buffer have to agree.
    EXPECT_EQ(three.stretcher.vocoder.resamplingSpan, 68);
    EXPECT_EQ(three.stretcher.vocoder.resamplingSpanCopy, 68);
    EXPECT_EQ(three.stretcher.resamplerInput.numSamples, 68);
    Prepared four(48000, 1, 2);
    EXPECT_FLOAT_EQ(four.stretcher.vocoder.outputGain, 1.0f / 1.5f);
    EXPECT_EQ(four.stretcher.vocoder.slotCount(), 4);
}

TEST(PhaseVocoder, InputRequirementAfterResetWhileDrainingAndWithOutputInHand)
{
    Prepared p(48000, 1, 0);
    auto& v = p.stretcher.vocoder;
    // After a reset the first hop needs a whole window of 1920 samples.
    const auto oneHop = v.getInputRequirement(640, 1.0);
    EXPECT_EQ(oneHop.samplesToAdd, 1920);
    EXPECT_EQ(oneHop.samplesToSkip, 0);
    // The query changes no state, so this one also counts from the reset: 1920 for the first
    // frame, then a hop of 640 at ratio 2 advances the input by 1280, 3200 in all.
    const auto twoHops = v.getInputRequirement(1280, 2.0);
    EXPECT_EQ(twoHops.samplesToAdd, 3200);
    EXPECT_EQ(twoHops.samplesToSkip, 0);
    v.draining = true;
    EXPECT_EQ(v.getInputRequirement(5000, 1.0).samplesToAdd, 0);
    v.draining = false;
    // After the first frame the slots hold a hop of output.
    const auto input = sine(1, 48000, 440.0, 48000.0);
    PhaseVocoderDriver driver(v, input);
    auto out = silence(1, 10);
    // Ten samples taken from a hop of 640 leave 630, enough for the 600 asked for next.
    driver.render(out, 0, 10);
    const auto inHand = v.getInputRequirement(600, 1.0);
    EXPECT_EQ(inHand.samplesToAdd, 0);
    EXPECT_EQ(inHand.samplesToSkip, 0);
}

TEST(PhaseVocoder, InputRequirementPredictsWhatTheFrameProtocolConsumes)
{
    // Type 2 has a hop of 960 and a window of 3840. Ratio 9 advances the input by 8640 per frame,
    // more than a window, so samples are skipped. Ratios 0.37 and 2.71 give 355.2 and 2601.6,
    // whose fractions must carry over from frame to frame in the same way in the prediction and
    // the protocol.
    for (double ratio : {0.37, 1.0, 2.71, 9.0})
    {
        Prepared p(48000, 1, 2);
        auto& v = p.stretcher.vocoder;
        const auto input = tessaly::test::randomFloats(2000000, 5);
        // The driver keeps a reference to its source, so the channels need a named object that
        // outlives it.
        const Channels source{input};
        PhaseVocoderDriver driver(v, source);
        driver.timeRatio = ratio;
        auto out = silence(1, 20000);
        size_t at = 0;
        // The requests mix less than a hop, a single sample, exactly a hop and several hops, so
        // they begin at varying points within a hop.
        for (int wanted : {700, 1, 960, 2500, 333, 4000})
        {
            // The requirement has to be read before rendering, which changes the state it is
            // computed from.
            const auto need = v.getInputRequirement(wanted, ratio);
            const long long before = driver.consumed;
            driver.render(out, at, wanted);
            at += static_cast<size_t>(wanted);
            EXPECT_EQ(driver.consumed - before, need.samplesToAdd + need.samplesToSkip)
                << "ratio " << ratio << " wanted " << wanted;
        }
    }
}

TEST(PhaseVocoder, TimeRatioOneReproducesASteadySineInMonoAndStereo)
{
    const double rate = 48000.0;
    const double frequency = 40.0 * rate / 2048.0; // bin 40 of 2048: 937.5 Hz
    for (int channels : {1, 2})
    {
        Prepared p(rate, channels, 0);
        auto& v = p.stretcher.vocoder;
        const int length = 48000;
        // In stereo the right channel is quieter and 60 degrees ahead.
        const auto input = sine(channels, length, frequency, rate, 0.5, pi / 3.0, 0.25);
        const auto out = render(v, input, length);
        // The ends are left out because the full number of frames does not overlap there: one
        // window at the start and two at the end.
        const size_t begin = static_cast<size_t>(v.windowLength),
                     end = static_cast<size_t>(length - 2 * v.windowLength);
        for (int c = 0; c < channels; ++c)
        {
            const auto& got = out[static_cast<size_t>(c)];
            const auto& want = input[static_cast<size_t>(c)];
            // Within half a period of the tone (51.2 samples): whole periods cannot be told apart.
            const int lag = bestLag(got, want, begin, end, 25);
            // Lag 0 means that the output lines up with the input without any delay to make up
            // for, in both channels.
            EXPECT_EQ(lag, 0) << channels << " " << c;
            EXPECT_LE(errorDecibels(got, want, begin, end, lag), -60.0) << channels << " " << c;
        }
    }
}

TEST(PhaseVocoder, AHighToneStaysPureAfterThousandsOfFrames)
{
    // Integrated phases kept within +-pi: unwrapped, a 10 kHz tone's phases pass
    // 10^6 rad within 20 s, where a float step is 0.06 rad.
    const double rate = 48000.0;
    Prepared p(rate, 1, 0);
    const int length = 20 * 48000;
    const auto input = sine(1, length, 10000.0, rate, 0.5);
    const auto out = render(p.stretcher.vocoder, input, length, 1.0);
    // Measured over 20,000 samples near the end, where phase errors have had nearly 20 s to grow.
    const size_t begin = static_cast<size_t>(length - 24000), end = static_cast<size_t>(length - 4000);
    const double tone = tessaly::test::measure::toneAmplitude(out[0], begin, end, 10000.0, rate);
    const double total = tessaly::test::measure::rms(out[0], begin, end);
    EXPECT_NEAR(20.0 * std::log10(tone / 0.5), 0.0, 0.2);
    // The power outside the tone, relative to it.
    const double rest = std::max(total * total - tone * tone / 2.0, 1e-20);
    EXPECT_LT(10.0 * std::log10(rest / (tone * tone / 2.0)), -40.0);
}

TEST(PhaseVocoder, StretchingByTwoDoublesTheDurationAndKeepsPitchAndLevel)
{
    const double rate = 48000.0;
    Prepared p(rate, 1, 0);
    auto& v = p.stretcher.vocoder;
    // A second of 440 Hz between stretches of silence.
    const int lead = 12000, tone = 48000;
    Channels input = silence(1, lead + tone + 24000);
    for (int i = 0; i < tone; ++i)
        input[0][static_cast<size_t>(lead + i)] =
            static_cast<float>(0.5 * std::sin(2.0 * pi * 440.0 * i / rate));
    // At ratio 0.5 the 84,000 input samples fill 168,000 output samples, with the tone expected
    // from 24,000 to 120,000.
    const auto out = render(v, input, 2 * static_cast<int>(input[0].size()), 0.5);
    // The envelope (RMS over 10 ms) crosses half the steady level at the onset and the offset.
    const auto& y = out[0];
    // Taken well inside the stretched tone, 54,000 to 94,000, away from both edges.
    const double steady = tessaly::test::measure::rms(y, static_cast<size_t>(2 * lead + 30000),
                                                      static_cast<size_t>(2 * lead + 70000));
    long onset = -1, offset = -1;
    for (size_t i = 0; i + 480 < y.size(); i += 48)
    {
        const double level = tessaly::test::measure::rms(y, i, i + 480);
        if (level >= 0.5 * steady)
        {
            if (onset < 0)
                onset = static_cast<long>(i + 240);
            // Overwritten at each loud window, so it ends up at the last one, while the onset
            // keeps the first. Both are window centres, 240 samples in, so that offset cancels in
            // the difference.
            offset = static_cast<long>(i + 240);
        }
    }
    ASSERT_GE(onset, 0);
    // The edges are smeared by the overlapping frames, hence a tolerance of one hop.
    EXPECT_NEAR(static_cast<double>(offset - onset), 2.0 * tone, v.hop);
    const int size = 32768;
    const auto magnitudes = spectrum(y, static_cast<size_t>(2 * lead + 30000), size);
    EXPECT_NEAR(peakFrequency(magnitudes, size, rate), 440.0, 440.0 * 0.005);
    EXPECT_NEAR(20.0 * std::log10(steady / (0.5 / std::sqrt(2.0))), 0.0, 1.0);
}

TEST(PhaseVocoder, SilenceStaysExactlySilentInEveryType)
{
    for (int type = 0; type < 3; ++type)
        for (int channels : {1, 2})
        {
            Prepared p(48000, channels, type);
            p.stretcher.vocoder.setCutoffForPitchRatio(type == 1 ? 3.0 : 1.0);
            const auto out =
                render(p.stretcher.vocoder, silence(channels, 20000), 20000, type == 2 ? 0.3 : 1.7);
            // The comparison is exact: whatever phase an empty bin is given, its magnitude of 0
            // must leave nothing behind.
            for (const auto& channel : out)
                for (float x : channel)
                    ASSERT_EQ(x, 0.0f) << type << " " << channels;
        }
}

TEST(PhaseVocoder, BinsAboveTheCutoffAreSilentInTheOutput)
{
    const double rate = 48000.0;
    Prepared p(rate, 1, 0);
    auto& v = p.stretcher.vocoder;
    v.setCutoffForPitchRatio(2.0);
    // Pitch ratio 2 halves the usable band: 24,000 / 2 = 12,000 Hz, which is 512 bins of 23.4375
    // Hz.
    ASSERT_EQ(v.cutoffBins, 512);
    ASSERT_FLOAT_EQ(v.cutoffHz, 12000.0f);
    const int length = 96000;
    auto input = sine(1, length, 1000.0, rate, 0.3);
    for (double f : {15000.0, 20000.0})
        for (int i = 0; i < length; ++i)
            input[0][static_cast<size_t>(i)] += static_cast<float>(0.3 * std::sin(2.0 * pi * f * i / rate));
    const auto out = render(v, input, length);
    const int size = 32768;
    const auto magnitudes = spectrum(out[0], 20000, size);
    const double peak = *std::max_element(magnitudes.begin(), magnitudes.end());
    // Four bins of margin leave room for the spread at the edge: (512 + 4) * 23.4375 = 12,094 Hz,
    // or bin 8256 of the measuring spectrum.
    const double above = (static_cast<double>(v.cutoffBins) + 4.0) * rate / static_cast<double>(v.fftSize);
    double worst = 0.0;
    for (size_t k = static_cast<size_t>(std::ceil(above * size / rate)); k < magnitudes.size(); ++k)
        worst = std::max(worst, magnitudes[k]);
    EXPECT_LT(20.0 * std::log10(worst / peak), -80.0);
    // The tone below the cutoff must survive, or an output without it could still pass the check
    // above.
    EXPECT_NEAR(peakFrequency(magnitudes, size, rate), 1000.0, 1.0);
}

TEST(PhaseVocoder, MonoHandsTheHookTheMidAndTwoEqualChannelsShareItsPhase)
{
    RecordingVocoder mono;
    ASSERT_TRUE(mono.prepareFor(48000, 1));
    render(mono, sine(1, 8000, 700.0, 48000.0), 8000, 1.3);
    // In mono the mid is the only channel, so the hook gets it directly and an empty second
    // vector.
    EXPECT_TRUE(mono.firstIsMid);
    EXPECT_EQ(mono.firstSize, static_cast<size_t>(mono.numBins));
    EXPECT_EQ(mono.secondSize, 0u);

    RecordingVocoder stereo;
    ASSERT_TRUE(stereo.prepareFor(48000, 2));
    const auto one = tessaly::test::randomFloats(20000, 3);
    // With identical channels the mid equals each of them, so the phase offsets must be exactly 0
    // and the two outputs must match bit for bit.
    const Channels twin{one, one};
    const auto out = render(stereo, twin, 20000, 0.8);
    EXPECT_FALSE(stereo.firstIsMid);
    EXPECT_EQ(stereo.firstSize, static_cast<size_t>(stereo.numBins));
    EXPECT_EQ(stereo.secondSize, static_cast<size_t>(stereo.numBins));
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < stereo.cutoffBins; ++k)
            ASSERT_EQ(stereo.phaseOffsets[static_cast<size_t>(c)][static_cast<size_t>(k)], 0.0f)
                << c << " " << k;
    EXPECT_EQ(out[0], out[1]);
}

TEST(PhaseVocoder, TheSameSeedGivesTheSameOutputBitForBit)
{
    // A tone over faint noise: many bins fall under the tolerance and take table phases.
    auto input = sine(2, 30000, 600.0, 48000.0);
    const auto noise = tessaly::test::randomFloats(30000, 11);
    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] += 1.0e-6f * noise[i];
    // Each run builds its own stretcher, because phases and output left over from an earlier run
    // would change the result even with the same seed.
    auto run = [&input](std::uint32_t seed)
    {
        QXVTimeStretcher stretcher;
        stretcher.prepare(48000, 2);
        stretcher.vocoder.setRandomSeed(seed);
        stretcher.vocoder.setCutoffForPitchRatio(1.7);
        return render(stretcher.vocoder, input, 30000, 0.7);
    };
    const auto first = run(42u), second = run(42u), other = run(43u);
    EXPECT_EQ(first, second);
    // A different seed has to change the output; otherwise the table phases were never used and
    // the equality above would prove nothing.
    EXPECT_NE(first, other);
}

TEST(PhaseVocoder, ProcessingAndTypeChangesAllocateNothing)
{
    const auto input = tessaly::test::randomFloats(200000, 17);
    for (int channels : {1, 2})
    {
        QXVTimeStretcher stretcher;
        ASSERT_TRUE(stretcher.prepare(48000, channels));
        // The FFT object each type uses at first. The checks below expect the same pointer after
        // each change, so a switch selects an existing object instead of building one.
        std::vector<const QXVFFT*> built;
        for (int type = 0; type < 3; ++type)
        {
            stretcher.setStretchType(type);
            built.push_back(stretcher.vocoder.fft);
        }
        const Channels source{input, input};
        auto out = silence(channels, 6 * 3840);
        for (int type : {2, 0, 1, 2})
            for (double pitch : {0.0156, 1.0, 64.0})
                for (double ratio : {0.25, 1.0, 512.0})
                {
                    PhaseVocoderDriver driver(stretcher.vocoder, source);
                    driver.timeRatio = ratio;
                    // The count takes in the type change and the cutoff as well as the rendering;
                    // the driver and the buffers are built before it.
                    const tessaly::test::ScopedAllocationCount allocations;
                    stretcher.setStretchType(type);
                    stretcher.vocoder.setCutoffForPitchRatio(pitch);
                    // One sample over five hops forces at least five frames, even with a hop less
                    // one sample left over: for type 2, 4801 - 959 = 3842, which is two samples
                    // more than four hops.
                    driver.render(out, 0, 5 * stretcher.vocoder.hop + 1);
                    EXPECT_EQ(allocations.count(), 0u)
                        << channels << " " << type << " " << pitch << " " << ratio;
                    EXPECT_GE(driver.framesProcessed, 5);
                    EXPECT_EQ(stretcher.vocoder.fft, built[static_cast<size_t>(type)]);
                    if (pitch > 1.0)
                    {
                        EXPECT_LT(stretcher.vocoder.cutoffBins, stretcher.vocoder.numBins);
                    }
                }
    }
}

TEST(PhaseVocoder, OutsideInputIsRefused)
{
    QXVPhaseVocoderDoneRight vocoder;
    // Valid settings that differ from the ones tried below, so a refused call that stored even one
    // of its three values would show.
    vocoder.setWindowParameters(0.05, 4, 1);
    for (const auto& bad : {std::make_pair(0.0, 3), std::make_pair(-1.0, 3),
                            std::make_pair(std::numeric_limits<double>::quiet_NaN(), 3),
                            std::make_pair(0.03, 1), std::make_pair(0.03, 9)})
    {
        vocoder.setWindowParameters(bad.first, bad.second, 0);
        EXPECT_EQ(vocoder.windowSeconds, 0.05);
        EXPECT_EQ(vocoder.overlap, 4);
        EXPECT_EQ(vocoder.zeroPadShift, 1);
    }
    for (const auto& bad : {std::make_pair(0.0, 1), std::make_pair(-48000.0, 2),
                            std::make_pair(std::numeric_limits<double>::quiet_NaN(), 1),
                            std::make_pair(48000.0, 0), std::make_pair(48000.0, 3)})
    {
        QXVTimeStretcher stretcher;
        EXPECT_FALSE(stretcher.prepare(bad.first, bad.second));
        EXPECT_FALSE(stretcher.isPrepared());
        QXVChannelBuffer frame;
        frame.setSize(2, 4000);
        std::fill(frame.data.begin(), frame.data.end(), 0.25f);
        // Without a successful prepare, processFrame must leave the caller's buffer as it was.
        stretcher.vocoder.processFrame(frame);
        EXPECT_EQ(frame.data, std::vector<float>(8000, 0.25f));
    }
    // A prepared stretcher prepared again with a bad rate is unprepared.
    QXVTimeStretcher stretcher;
    ASSERT_TRUE(stretcher.prepare(48000, 1));
    // The failed call must not leave the earlier configuration in force.
    EXPECT_FALSE(stretcher.prepare(-1.0, 1));
    EXPECT_FALSE(stretcher.isPrepared());
}

TEST(PhaseVocoder, AFrameHoldingNaNOrInfinityComesOutSilent)
{
    Prepared p(48000, 2, 0);
    auto& v = p.stretcher.vocoder;
    const auto input = sine(2, 40000, 500.0, 48000.0);
    // Fills the phase history first, so the bad frame arrives in the middle of a running signal.
    auto out = render(v, input, 4000);
    // 1e38 is itself finite, but its square exceeds the range of a float, so looking for NaN and
    // infinity in the samples alone would not be enough.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e38f})
    {
        auto& frame = v.frameScratch;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < v.windowLength; ++i)
                frame.getWritePointer(c)[i] = input[static_cast<size_t>(c)][static_cast<size_t>(i)];
        // Only the second channel is spoiled, yet both must come out silent, since they are
        // processed through a shared mid.
        frame.getWritePointer(1)[100] = bad;
        frame.getWritePointer(1)[101] = -bad;
        v.processFrame(frame);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < v.windowLength; ++i)
                ASSERT_EQ(frame.getReadPointer(c)[i], 0.0f) << bad << " " << c << " " << i;
        // The next frames are finite again.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < v.windowLength; ++i)
                frame.getWritePointer(c)[i] = input[static_cast<size_t>(c)][static_cast<size_t>(i + 640)];
        // A regular frame one hop further on shows that nothing non-finite stayed in the stored
        // phases.
        v.processFrame(frame);
        bool finite = true;
        for (float x : frame.data)
            finite = finite && std::isfinite(x);
        EXPECT_TRUE(finite) << bad;
    }
}

TEST(PhaseVocoder, AnAttachedFormantStageAtShiftOneChangesNothing)
{
    const auto noise = tessaly::test::randomFloats(20000, 23);
    const Channels input{noise, tessaly::test::randomFloats(20000, 24)};
    auto run = [&input](bool attach, bool shifted)
    {
        QXVPhaseVocoderDoneRight vocoder;
        // The same seed in each run gives the same table phases, which the exact comparison below
        // depends on.
        vocoder.setRandomSeed(5u);
        if (attach)
        {
            auto stage = std::make_unique<QXVFormantEnvelope>();
            // The settings are made before the stage is moved into the vocoder, after which this
            // pointer is empty.
            stage->settings.shiftRatio = shifted ? 2.0 : 1.0;
            stage->settings.force = shifted;
            vocoder.attachFormantStage(std::move(stage));
        }
        EXPECT_TRUE(vocoder.prepareFor(48000, 2));
        return render(vocoder, input, 20000, 0.9);
    };
    const auto plain = run(false, false);
    EXPECT_EQ(run(true, false), plain);
    const auto shifted = run(true, true);
    // Shows that the attached stage really takes part, so the equality at ratio 1 is not that of a
    // stage left out.
    EXPECT_NE(shifted, plain);
    for (const auto& channel : shifted)
        for (float x : channel)
            ASSERT_TRUE(std::isfinite(x));
}
