// The sample oscillator's flex path: a burst time-stretched to the speed while
// its pitch follows the note, the end of the note with the output head, the
// processing modes, and a legato hand-over that takes the running vocoder.

#include "dsp/QXVInMemorySample.h"
#include "dsp/QXVSampleOscillator.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tessaly::test::spectrum;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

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

std::unique_ptr<QXVSampleOscillator> startedFlex(const QXVSamplerModuleSettings& settings, float note)
{
    auto osc = std::make_unique<QXVSampleOscillator>();
    osc->prepare(static_cast<float>(rate), 512.0f);
    osc->setParameters(settings, true);
    osc->innerGain.setGain(0.0f, true);
    osc->setPitch(note);
    osc->noteOn(true, false);
    return osc;
}

std::vector<float> render(QXVSampleOscillator& osc, int samples)
{
    std::vector<float> out(static_cast<size_t>(samples), 0.0f);
    for (auto& v : out)
    {
        float right = 0.0f;
        osc.setPitch(osc.pitchNote);
        if (osc.playing)
            osc.processSample(v, right);
    }
    return out;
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
        auto osc = startedFlex(settings, c.note);
        const auto out = render(*osc, static_cast<int>(rate * (c.seconds + 1.0)));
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
    auto osc = startedFlex(settings, 60.0f);
    const int length = osc->settings.sample->getLengthInFrames();
    render(*osc, length / 2 - 10);
    EXPECT_TRUE(osc->playing);
    render(*osc, 20);
    EXPECT_FALSE(osc->playing);
}

// A legato hand-over moves the running vocoder to the new voice: it goes on
// where the old voice was, sample for sample as a voice that never handed over.
TEST(SampleFlexHandOver, TheNewVoiceTakesTheRunningVocoder)
{
    auto settings = flexSettings(burstSample(), 1.0f);
    auto reference = startedFlex(settings, 60.0f);
    auto old = startedFlex(settings, 60.0f);
    // The vocoders' phase draws alike, so that the two voices sound alike.
    reference->flexProcessor->vocoder.setRandomSeed(1);
    old->flexProcessor->vocoder.setRandomSeed(1);
    render(*reference, 30000);
    render(*old, 30000);
    const auto* running = old->flexProcessor.get();

    auto next = std::make_unique<QXVSampleOscillator>();
    next->prepare(static_cast<float>(rate), 512.0f);
    next->setParameters(settings, true);
    next->innerGain.setGain(0.0f, true);
    next->copyRunningStateFrom(*old);
    EXPECT_EQ(next->flexProcessor.get(), running);
    EXPECT_NE(old->flexProcessor.get(), running);
    EXPECT_TRUE(next->playing);

    const auto a = render(*reference, 4800);
    const auto b = render(*next, 4800);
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
    auto osc = startedFlex(settings, 60.0f);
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
}
