// The sample oscillator: on its unison path playback regions from the phases,
// pitch against the note, the one-shot fade-out, the loop seam crossfade,
// unison detune peaks, empty samples, warp switching, wild settings and
// playing without allocation; on its flex path a burst time-stretched to the
// speed while its pitch follows the note, the end of the note with the output
// head, and a legato hand-over that takes the running vocoder.

#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/samples/QXVSampleOscillator.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace measure = tessaly::test::measure;
using namespace tessaly::test::spectrum;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

std::shared_ptr<QXVInMemorySample> sineSample(int length, double frequency)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, static_cast<float>(std::sin(twoPi * frequency * i / rate)));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

std::shared_ptr<QXVInMemorySample> constantSample(int length)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(audio.getWritePointer(c), 1.0f, length);
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

QXVSamplerModuleSettings baseSettings(std::shared_ptr<QXVSampleBase> sample)
{
    QXVSamplerModuleSettings s;
    s.sampleRootNote = 0;
    s.startPhaseSpray = 1.0f; // no time offsets between unison voices
    s.sample = std::move(sample);
    return s;
}

std::unique_ptr<QXVSampleOscillator> started(const QXVSamplerModuleSettings& settings, float note = 60.0f)
{
    auto osc = std::make_unique<QXVSampleOscillator>();
    osc->provideFlex(true);
    osc->prepare(static_cast<float>(rate), 512.0f);
    osc->setParameters(settings, true);
    osc->innerGain.setGain(0.0f, true);
    osc->setPitch(note);
    osc->noteOn(true, false);
    return osc;
}

std::vector<float> renderLeft(QXVSampleOscillator& osc, int samples)
{
    std::vector<float> out(static_cast<size_t>(samples));
    for (auto& v : out)
    {
        float right = 0.0f;
        v = 0.0f;
        osc.setPitch(osc.pitchNote);
        osc.processSample(v, right);
    }
    return out;
}

// Frequency from the first and last rising zero crossings (interpolated).
double zeroCrossingFrequency(const std::vector<float>& signal)
{
    double first = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = t;
            lastCrossing = t;
            ++crossings;
        }
    return (crossings - 1) / (lastCrossing - first) * rate;
}

// A second of a 1 kHz sine at half scale between silences of a quarter second
// before and 1.75 s after.
std::shared_ptr<QXVInMemorySample> burstSample()
{
    const int lead = 12000, burst = 48000, length = lead + burst + 84000;
    juce::AudioBuffer<float> audio(2, length);
    audio.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < burst; ++i)
            audio.setSample(c, lead + i, static_cast<float>(0.5 * std::sin(twoPi * 1000.0 * i / rate)));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

QXVSamplerModuleSettings flexSettings(std::shared_ptr<QXVSampleBase> sample, float flexRatio)
{
    QXVSamplerModuleSettings s;
    s.sampleRootNote = 0;
    s.startPhaseSpray = 0.0f;
    s.warpMode = 1;
    s.flexRatio = flexRatio;
    s.sample = std::move(sample);
    return s;
}

// Samples between the first and the last one above a fraction of the peak.
double burstDuration(const std::vector<float>& x, float fraction)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    const float threshold = peak * fraction;
    long first = -1, last = -1;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > threshold)
        {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    return static_cast<double>(last - first + 1);
}

double pitchOf(const std::vector<float>& x, size_t begin, size_t count)
{
    std::vector<double> signal(x.begin() + static_cast<long>(begin),
                               x.begin() + static_cast<long>(begin + count));
    const auto m = magnitudes(signal, true, 4);
    const double binHz = rate / static_cast<double>(m.size() * 2 - 2);
    return peakBetween(m, binHz, 100.0, 20000.0);
}
} // namespace

TEST(SampleOscillator, RegionsFollowThePhasesWithTheirCuts)
{
    const int length = 10000;
    struct RegionCase
    {
        const char* name;
        float start, end, loop;
        bool sync;
        int mode;
        float crossfade, fadeIn, fadeOut;
        int expectStart, expectEnd, expectLoop, expectCrossfade, expectFadeIn, expectFadeOut;
    };
    const RegionCase cases[] = {
        {"start = end", 0.5f, 0.5f, 0.2f, false, 0, 0.0f, 0.0f, 0.0f, 5000, 5002, 2000, 0, 0, 0},
        {"loop after the start", 0.1f, 0.9f, 0.5f, false, 0, 0.0f, 0.0f, 0.0f, 1000, 9000, 5000, 0, 0, 0},
        {"synced phases", 0.3f, 0.9f, 0.7f, true, 0, 0.0f, 0.0f, 0.0f, 3000, 9000, 3000, 0, 0, 0},
        {"crossfade over the loop", 0.0f, 1.0f, 0.9f, false, 0, 0.9f, 0.0f, 0.0f, 0, 10000, 9000, 1000, 0, 0},
        {"crossfade in loop mode", 0.0f, 0.5f, 0.05f, false, 1, 0.9f, 0.0f, 0.0f, 0, 5000, 500, 500, 0, 0},
        {"fades within the span", 0.0f, 1.0f, 0.0f, false, 0, 0.0f, 0.7f, 0.7f, 0, 10000, 0, 0, 7000, 3000},
    };
    for (const auto& c : cases)
    {
        auto settings = baseSettings(constantSample(length));
        settings.startPhase = c.start;
        settings.endPhase = c.end;
        settings.loopStartPhase = c.loop;
        settings.syncStandardAndLoopPhases = c.sync;
        settings.playbackMode = c.mode;
        settings.crossfade = c.crossfade;
        settings.fadeIn = c.fadeIn;
        settings.fadeOut = c.fadeOut;
        auto osc = started(settings);
        const auto& head = osc->playheads[0];
        EXPECT_EQ(head.startSample, c.expectStart) << c.name;
        EXPECT_EQ(head.endSample, c.expectEnd) << c.name;
        EXPECT_EQ(head.loopStartSample, c.expectLoop) << c.name;
        EXPECT_EQ(head.crossfadeLength, c.expectCrossfade) << c.name;
        EXPECT_EQ(head.fadeInLength, c.expectFadeIn) << c.name;
        EXPECT_EQ(head.fadeOutLength, c.expectFadeOut) << c.name;
        EXPECT_EQ(head.position, c.expectStart) << c.name;
    }
}

TEST(SampleOscillator, PitchFollowsTheNoteAgainstTheRoot)
{
    for (const float note : {60.0f, 72.0f})
    {
        auto settings = baseSettings(sineSample(96000, 1000.0));
        settings.playbackMode = 1;
        auto osc = started(settings, note);
        const auto out = renderLeft(*osc, 24000);
        const double expected = 1000.0 * std::pow(2.0, (note - 60.0) / 12.0);
        EXPECT_NEAR(1200.0 * std::log2(zeroCrossingFrequency(out) / expected), 0.0, 0.1) << note;
    }
}

TEST(SampleOscillator, OneShotFadeOutFallsLinearlyToTheEnd)
{
    const int length = 4800;
    auto settings = baseSettings(constantSample(length));
    settings.fadeOut = 0.25f; // 1200 frames
    auto osc = started(settings);
    const auto out = renderLeft(*osc, length);
    const int fade = 1200;
    for (int i = 0; i < length - 1; ++i)
    {
        const double expected = i > length - fade ? static_cast<double>(length - i) / fade : 1.0;
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1.0e-5) << i;
    }
    EXPECT_FALSE(osc->playing) << "the one-shot has run out";
}

TEST(SampleOscillator, LoopSeamCrossfadeAvoidsTheStep)
{
    // A loop of 4345 frames of a 1 kHz sine: 90.52 periods.
    const double maxSlope = twoPi * 1000.0 / rate;
    for (const float crossfade : {0.0f, 0.1f})
    {
        auto settings = baseSettings(sineSample(10000, 1000.0));
        settings.playbackMode = 1;
        settings.loopStartPhase = 0.5655f;
        settings.crossfade = crossfade;
        auto osc = started(settings);
        const auto out = renderLeft(*osc, 30000);
        double largest = 0.0;
        for (size_t i = 1; i < out.size(); ++i)
            largest = std::max(largest, std::abs(static_cast<double>(out[i]) - out[i - 1]));
        if (crossfade == 0.0f)
        {
            EXPECT_GT(largest, 3.0 * maxSlope) << "without a crossfade the seam steps";
        }
        else
            EXPECT_LT(largest, 1.5 * maxSlope) << "the crossfaded seam is no steeper than the sine";
    }
}

TEST(SampleOscillator, UnisonVoicesSoundAtTheirDetunedPitches)
{
    auto settings = baseSettings(sineSample(96000, 1000.0));
    settings.playbackMode = 1;
    settings.unisonCount = 4;
    settings.unisonDetune = 0.5f;
    auto osc = started(settings);
    const auto out = renderLeft(*osc, 48000);
    for (const double t : {1.0, 1.0 / 3.0})
        for (const double sign : {1.0, -1.0})
        {
            const double f = 1000.0 * std::pow(2.0, sign * std::pow(t, 4.0 / 3.0) * 0.5 / 12.0);
            EXPECT_GT(measure::toneAmplitude(out, 0, out.size(), f, rate), 0.1) << f;
        }
    EXPECT_LT(measure::toneAmplitude(out, 0, out.size(), 1000.0, rate), 0.05)
        << "no voice at the note itself";
}

TEST(SampleOscillator, EmptySamplesAreSilent)
{
    auto empty = std::make_shared<QXVInMemorySample>(nullptr);
    for (const auto& sample : {std::shared_ptr<QXVInMemorySample>{}, empty})
    {
        auto osc = started(baseSettings(sample));
        EXPECT_FALSE(osc->playing);
        float left = 0.0f, right = 0.0f;
        osc->processSample(left, right);
        EXPECT_EQ(left, 0.0f);
        EXPECT_FALSE(osc->playing);
    }
    // One frame: the reads stay inside it.
    auto osc = started(baseSettings(constantSample(1)));
    const auto out = renderLeft(*osc, 10);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(SampleOscillator, WarpSwitchStartsOnTheNextWholeFrame)
{
    auto settings = baseSettings(sineSample(48000, 1000.0));
    auto osc = started(settings, 61.0f);
    renderLeft(*osc, 333);
    const double position = osc->playheads[0].position;
    ASSERT_NE(position, std::floor(position));
    settings.warpMode = 1;
    osc->setParameters(settings, false);
    EXPECT_EQ(osc->flexReadPlayhead.position, std::ceil(position));
    EXPECT_EQ(osc->flexOutputPlayhead.position, std::ceil(position));

    settings.pitchRatio = 1.0e-6f;
    osc->setParameters(settings, false);
    EXPECT_EQ(osc->flexPitchRatio, QXVSampleOscillator::minFlexPitchRatio);
    settings.pitchRatio = 1.0e6f;
    settings.flexRatio = 1.0e9f;
    osc->setParameters(settings, false);
    EXPECT_EQ(osc->flexPitchRatio, QXVSampleOscillator::maxFlexPitchRatio);
    EXPECT_EQ(osc->flexRatio, QXVSampleOscillator::maxFlexSpeed);
}

TEST(SampleOscillator, WildSettingsStayFiniteWithoutAllocating)
{
    auto settings = baseSettings(sineSample(4800, 440.0));
    settings.playbackMode = 2;
    settings.unisonCount = 16;
    settings.unisonDetune = 1.0f;
    settings.startPhaseSpray = 0.0f;
    settings.crossfade = 0.3f;
    settings.modAmount = 1.0f;
    auto osc = started(settings);
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 48000; ++i)
    {
        if (i % 4800 == 0)
        {
            settings.sampleRootNote = (i / 4800) % 2 == 0 ? 127 : -127;
            settings.pitchRatio = (i / 4800) % 3 == 0 ? 1.0e9f : 1.0f;
            settings.modType = (i / 4800) % 2;
            settings.warpMode = (i / 9600) % 2;
            osc->setParameters(settings, false);
            osc->setPitch((i / 4800) % 2 == 0 ? 1060.0f : -940.0f);
            osc->noteOn((i / 4800) % 3 == 0, true);
        }
        osc->modInputLeft[0] = std::sin(static_cast<float>(i));
        float left = 0.0f, right = 0.0f;
        osc->processSample(left, right);
        ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << i;
    }
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(SampleOscillator, FilterModesMapToTheirTypes)
{
    const int expected[] = {2, 2, 0, 7, 3};
    for (int mode = 0; mode < 5; ++mode)
    {
        auto settings = baseSettings(constantSample(100));
        settings.filterMode = mode;
        auto osc = started(settings);
        EXPECT_EQ(osc->filter.filterType, expected[mode]) << mode;
    }
}

//==============================================================================
struct FlexCase
{
    float flexRatio;
    float note;
    double seconds;
    double hz;
    double tolerance; // of the duration, relative
};

class SampleFlex : public ::testing::TestWithParam<FlexCase>
{
};

// The speed sets the duration, the note the pitch; each on its own. The
// vocoder's window spreads both edges of the burst alike, so the duration is
// taken between the half-amplitude points; at -40 dB it is longer, by about
// one to two windows.
TEST_P(SampleFlex, StretchesTimeToTheSpeedAndPitchToTheNote)
{
    const auto c = GetParam();
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        auto settings = flexSettings(burstSample(), c.flexRatio);
        settings.flexProcessingMode = mode;
        auto osc = started(settings, c.note);
        const auto out = renderLeft(*osc, static_cast<int>(rate * (c.seconds + 1.0)));
        EXPECT_NEAR(burstDuration(out, 0.5f) / rate, c.seconds, c.seconds * c.tolerance);
        const double window = QXVPhaseVocoderDoneRight::stretchTypes[mode].windowSeconds;
        const double pitch = std::exp2((c.note - 60.0) / 12.0);
        EXPECT_GE(burstDuration(out, 0.01f) / rate, c.seconds);
        EXPECT_LE(burstDuration(out, 0.01f) / rate, c.seconds + 2.2 * window / std::min(pitch, 1.0));
        const auto middle = static_cast<size_t>(rate * (0.25 / c.flexRatio + 0.5 * c.seconds)) - 8192;
        EXPECT_NEAR(cents(pitchOf(out, middle, 16384), c.hz), 0.0, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleFlex,
                         ::testing::Values(FlexCase{1.0f, 72.0f, 1.0, 2000.0, 0.01},
                                           FlexCase{0.5f, 72.0f, 2.0, 2000.0, 0.01},
                                           FlexCase{0.5f, 60.0f, 2.0, 1000.0, 0.01},
                                           FlexCase{2.0f, 48.0f, 0.5, 500.0, 0.02}));

// The output head ends the note where the region ends, at the speed.
TEST(SampleFlexEnd, TheOutputHeadEndsTheNote)
{
    auto settings = flexSettings(burstSample(), 2.0f);
    auto osc = started(settings, 60.0f);
    const int length = osc->settings.sample->getLengthInFrames();
    renderLeft(*osc, length / 2 - 10);
    EXPECT_TRUE(osc->playing);
    renderLeft(*osc, 20);
    EXPECT_FALSE(osc->playing);
}

// A legato hand-over moves the running vocoder to the new voice: it goes on
// where the old voice was, sample for sample as a voice that never handed over.
TEST(SampleFlexHandOver, TheNewVoiceTakesTheRunningVocoder)
{
    auto settings = flexSettings(burstSample(), 1.0f);
    auto reference = started(settings, 60.0f);
    auto old = started(settings, 60.0f);
    // The vocoders' phase draws alike, so that the two voices sound alike.
    reference->flexProcessor->vocoder.setRandomSeed(1);
    old->flexProcessor->vocoder.setRandomSeed(1);
    renderLeft(*reference, 30000);
    renderLeft(*old, 30000);
    const auto* running = old->flexProcessor.get();

    auto next = std::make_unique<QXVSampleOscillator>();
    next->provideFlex(true);
    next->prepare(static_cast<float>(rate), 512.0f);
    next->setParameters(settings, true);
    next->innerGain.setGain(0.0f, true);
    next->copyRunningStateFrom(*old);
    EXPECT_EQ(next->flexProcessor.get(), running);
    EXPECT_NE(old->flexProcessor.get(), running);
    EXPECT_TRUE(next->playing);

    const auto a = renderLeft(*reference, 4800);
    const auto b = renderLeft(*next, 4800);
    double difference = 0.0, level = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        difference = std::max(difference, static_cast<double>(std::abs(a[i] - b[i])));
        level = std::max(level, static_cast<double>(std::abs(a[i])));
    }
    EXPECT_GT(level, 0.1);
    EXPECT_LT(difference, 1e-3 * level);
}

// Mode switches every block and speed and pitch at their limits: finite, no allocation.
TEST(SampleFlexLimits, ModeSwitchesAndExtremeRatiosAllocateNothing)
{
    auto settings = flexSettings(burstSample(), 8.001f);
    auto osc = started(settings, 60.0f);
    const float notes[] = {-200.0f, 60.0f, 300.0f, 72.0f};
    const float ratios[] = {1.0e9f, 0.0f, 0.5f, 8.001f};
    tessaly::test::ScopedAllocationCount allocations;
    for (int block = 0; block < 200; ++block)
    {
        settings.flexProcessingMode = block % 3;
        settings.flexRatio = ratios[block % 4];
        osc->setParameters(settings, false);
        osc->setPitch(notes[(block / 4) % 4]);
        if (!osc->playing)
            osc->noteOn(true, true);
        for (int i = 0; i < 64; ++i)
        {
            float left = 0.0f, right = 0.0f;
            osc->processSample(left, right);
            ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << block;
        }
    }
    EXPECT_EQ(allocations.count(), 0u);

    // One frame: the flex path's reads stay inside it.
    auto single = started(flexSettings(constantSample(1), 1.0f), 60.0f);
    for (const float value : renderLeft(*single, 4800))
        ASSERT_TRUE(std::isfinite(value) && std::abs(value) <= 2.0f);
}

namespace
{
// A looped 1 kHz tone switched on and off every half period: rising edges at
// every whole period of the input.
std::shared_ptr<QXVInMemorySample> gatedToneSample(int period, int periods)
{
    const int length = period * periods;
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i,
                            i % period < period / 2
                                ? static_cast<float>(0.5 * std::sin(twoPi * 1000.0 * i / rate))
                                : 0.0f);
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

// Where the level rises through half its peak after it was below a quarter:
// the 8 ms moving mean of |x|.
std::vector<double> risingEdges(const std::vector<float>& x)
{
    const size_t width = 384;
    std::vector<double> level(x.size(), 0.0);
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum += std::abs(x[i]);
        if (i >= width)
            sum -= std::abs(x[i - width]);
        level[i] = sum / static_cast<double>(width);
    }
    const double half = 0.5 * *std::max_element(level.begin(), level.end());
    std::vector<double> edges;
    bool armed = true;
    for (size_t i = 1; i < level.size(); ++i)
    {
        if (level[i] < 0.5 * half)
            armed = true;
        if (armed && level[i - 1] < half && level[i] >= half)
        {
            armed = false;
            edges.push_back(static_cast<double>(i - 1) + (half - level[i - 1]) / (level[i] - level[i - 1]) -
                            0.5 * width);
        }
    }
    return edges;
}

struct InStepCase
{
    float flexRatio;
    float lowNote, highNote; // a sawtooth glide between the two, one input period a cycle
};
} // namespace

class SampleFlexInStep : public ::testing::TestWithParam<InStepCase>
{
};

// Over a long looped note the heard input stays where the set speed puts it:
// the input's edges come at one period over the speed apart with no drift,
// also while the pitch glides (the frames then carry old time ratios that the
// position correction takes back), and the output head moves at the speed.
// Nothing allocates.
TEST_P(SampleFlexInStep, TheHeardPositionKeepsToTheSpeed)
{
    const auto c = GetParam();
    const double outputPeriod = 0.5 * rate;
    const int period = static_cast<int>(std::lround(outputPeriod * c.flexRatio));
    auto settings = flexSettings(gatedToneSample(period, 4), c.flexRatio);
    settings.playbackMode = QXVSamplePlayhead::loop;
    auto osc = started(settings, c.lowNote);
    osc->flexProcessor->vocoder.setRandomSeed(3);
    const int samples = static_cast<int>(20.0 * rate);
    std::vector<float> out(static_cast<size_t>(samples));
    double headTravel = 0.0, lastHead = osc->flexOutputPlayhead.position;
    const double loopLength = static_cast<double>(period) * 4.0;
    const int cycle = static_cast<int>(outputPeriod);
    {
        tessaly::test::ScopedAllocationCount allocations;
        for (int i = 0; i < samples; ++i)
        {
            const float glide = static_cast<float>(i % cycle) / static_cast<float>(cycle);
            osc->setPitch(c.lowNote + (c.highNote - c.lowNote) * glide);
            float left = 0.0f, right = 0.0f;
            osc->processSample(left, right);
            out[static_cast<size_t>(i)] = left;
            double step = osc->flexOutputPlayhead.position - lastHead;
            if (step < -0.5 * loopLength)
                step += loopLength;
            headTravel += step;
            lastHead = osc->flexOutputPlayhead.position;
        }
        EXPECT_EQ(allocations.count(), 0u);
    }
    ASSERT_TRUE(osc->playing);
    // The head's travel against the set speed, within 10 ms.
    EXPECT_NEAR(headTravel / c.flexRatio, static_cast<double>(samples), 0.01 * rate);

    // The edges after the note's onset against their places at the speed; the
    // first edge of each period counts. Drift: the last quarter's mean lateness
    // against the first quarter's.
    const auto edges = risingEdges(out);
    ASSERT_GE(edges.size(), 36u);
    std::vector<double> lateness;
    long counted = 0;
    for (const double e : edges)
    {
        const long n = std::lround((e - edges[0]) / outputPeriod);
        if (n < 1 || n <= counted)
            continue;
        counted = n;
        lateness.push_back(e - static_cast<double>(n) * outputPeriod);
    }
    ASSERT_GE(lateness.size(), 36u);
    const size_t quarter = lateness.size() / 4;
    double early = 0.0, late = 0.0;
    for (size_t n = 0; n < quarter; ++n)
    {
        early += lateness[n];
        late += lateness[lateness.size() - 1 - n];
    }
    early /= static_cast<double>(quarter);
    late /= static_cast<double>(quarter);
    // The vocoder places each edge to within a few of its output hops.
    const double hop = 640.0 / std::exp2((std::min(c.lowNote, c.highNote) - 60.0) / 12.0);
    EXPECT_NEAR((late - early) / rate, 0.0, 0.004) << "drift over the note";
    for (const double l : lateness)
        EXPECT_NEAR(l - early, 0.0, 2.5 * hop);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleFlexInStep,
                         ::testing::Values(InStepCase{0.5f, 60.0f, 60.0f}, InStepCase{1.0f, 84.0f, 84.0f},
                                           InStepCase{2.0f, 36.0f, 36.0f}, InStepCase{8.001f, 60.0f, 60.0f},
                                           InStepCase{1.0f, 48.0f, 72.0f}, InStepCase{0.5f, 54.0f, 78.0f},
                                           InStepCase{2.0f, 42.0f, 66.0f}));
