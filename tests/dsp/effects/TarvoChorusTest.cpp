// The 24-voice chorus on its own: its line length, voice weights, scales,
// start phases and rest positions against the formulas in double; levels of
// a sine through it; the shared line's tap; ramps; re-phasing; clears that
// return what a memset line would; and no allocation once prepared.

#include "dsp/effects/motion/QXVTarvoChorus.h"
#include "dsp/filters/FilterReference.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

namespace ref = tessaly::test::reference;
using namespace tessaly::test;

namespace
{
constexpr int voiceCounts[] = {2, 4, 8, 12, 16, 24};

std::unique_ptr<QXVTarvoChorus> preparedChorus(float rate = 48000.0f)
{
    auto chorus = std::make_unique<QXVTarvoChorus>();
    chorus->prepare(rate, 512.0f);
    return chorus;
}

QXVTarvoChorus::Settings settingsFor(int voices, int mode)
{
    QXVTarvoChorus::Settings s;
    s.voiceCount = voices;
    s.mode = mode;
    s.rateHz = 0.7f;
    s.timeNorm = 0.5f;
    s.modDepth = 0.5f;
    s.width = 1.0f;
    s.feedback = 0.0f;
    return s;
}

double frac(double x)
{
    return x - std::floor(x);
}

// The start phases and rest positions of voice v of n, from the formulas.
struct VoiceStart
{
    double phaseLeft, phaseRight, restLeft, restRight;
};

VoiceStart voiceStart(int v, int n)
{
    const double eighth = 1.0 / (8.0 * n);
    VoiceStart s{};
    s.phaseLeft = std::min(frac(static_cast<double>(v) / n + eighth), 0.99999988);
    s.phaseRight = std::min(frac((2.0 * v + 1.0) / (2.0 * n) - eighth), 0.99999988);
    s.restLeft = (std::sin((s.phaseLeft + static_cast<double>(v) / n) * ref::pi) * 0.5 + 0.5) * 0.5;
    s.restRight = (std::cos((s.phaseRight + static_cast<double>(v) / n) * ref::pi) * 0.5 + 0.5) * 0.5;
    return s;
}

double curve(double p)
{
    double c = 2.0 * p - 1.0;
    c = c == 0.0 ? 0.0 : (c > 0.0 ? c * c : -c * c);
    return (c + 1.0) / 2.0;
}

// A stereo block of a sine, the same on both channels.
std::vector<float> sine(double frequency, double rate, int length, double amplitude = 0.5)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * ref::pi * frequency * i / rate));
    return out;
}

// Runs `input` through the chorus in blocks of 512 with the settings updated
// before each block; returns the left output.
std::vector<float> runBlocks(QXVTarvoChorus& chorus, const QXVTarvoChorus::Settings& s,
                             const std::vector<float>& input)
{
    std::vector<float> out(input.size());
    std::vector<float> right(input.size());
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = static_cast<int>(std::min<size_t>(512, input.size() - start));
        chorus.update(s, n, false);
        for (int i = 0; i < n; ++i)
        {
            out[start + static_cast<size_t>(i)] = input[start + static_cast<size_t>(i)];
            right[start + static_cast<size_t>(i)] = input[start + static_cast<size_t>(i)];
        }
        chorus.process(out.data() + start, right.data() + start, n);
    }
    return out;
}
} // namespace

TEST(TarvoChorus, LinesHoldTheLongestDelayOfEveryVoiceCount)
{
    const std::pair<float, int> lengths[] = {{48000.0f, 42049}, {44100.0f, 38632}, {96000.0f, 84097}};
    for (const auto& [rate, length] : lengths)
    {
        const auto chorus = preparedChorus(rate);
        EXPECT_EQ(chorus->getLineLength(), length) << rate;
        EXPECT_EQ(chorus->voices[23].line.getLength(), length);
        EXPECT_EQ(chorus->tapLine.getLength(), length);
        EXPECT_EQ(chorus->getVoiceCount(), 0) << "unconfigured until the first update";
    }

    // 24 voices at full depth and the slowest shape: every delay stays below
    // sqrt(12) x 0.073 + 0.002 s, which lies inside the line.
    const auto chorus = preparedChorus();
    auto s = settingsFor(24, QXVTarvoChorus::voiceFeedback);
    s.modDepth = 1.0f;
    s.timeNorm = 1.0f;
    s.rateHz = 3.0f;
    const double longest = std::sqrt(12.0) * 0.073 + 0.002;
    chorus->update(s, 0, true);
    EXPECT_NEAR(chorus->getMaximumDelay(), longest, 1.0e-6);
    EXPECT_LT(longest * 48000.0, chorus->getLineLength());
    double largest = 0.0;
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    for (int block = 0; block < 1500; ++block)
    {
        chorus->update(s, 64, false);
        chorus->process(l.data(), r.data(), 64);
        for (int v = 0; v < 24; ++v)
            largest =
                std::max({largest, static_cast<double>(chorus->voices[static_cast<size_t>(v)].delayLeft),
                          static_cast<double>(chorus->voices[static_cast<size_t>(v)].delayRight)});
    }
    EXPECT_LE(largest, longest + 1.0e-6);
    EXPECT_GT(largest, 0.9 * longest) << "the sweep reaches near the top";
}

TEST(TarvoChorus, VoiceTableScalesPhasesAndRestsFollowTheFormulas)
{
    for (const int n : voiceCounts)
    {
        SCOPED_TRACE(n);
        std::vector<float> table;
        QXVTarvoChorus::buildVoiceTable(n, table);
        ASSERT_EQ(table.size(), static_cast<size_t>(n));
        EXPECT_EQ(table[0], 1.0f);
        EXPECT_EQ(table[1], 0.0f);
        for (int i = 1; i < n / 2; ++i)
        {
            EXPECT_EQ(table[static_cast<size_t>(2 * i)], static_cast<float>(std::cos(i * ref::pi / n)));
            EXPECT_EQ(table[static_cast<size_t>(2 * i + 1)], static_cast<float>(std::sin(i * ref::pi / n)));
        }

        for (const int mode : {QXVTarvoChorus::voiceFeedback, QXVTarvoChorus::sharedLine})
        {
            const auto chorus = preparedChorus();
            auto s = settingsFor(n, mode);
            s.modDepth = 0.0f; // the voices sit at their rest positions
            chorus->update(s, 0, true);
            const double x = mode == QXVTarvoChorus::voiceFeedback ? n : n / 0.70710677;
            EXPECT_NEAR(chorus->getOutputScale(), 1.0 / std::sqrt((x + 1.0) * 0.5), 1.0e-6);
            EXPECT_NEAR(chorus->getTimeScale(), std::sqrt(0.5 * n), 1.0e-6);
            const double base = (0.5 * 0.071 + 0.002) * std::sqrt(0.5 * n);
            for (int v = 0; v < n; ++v)
            {
                const auto expected = voiceStart(v, n);
                const auto& voice = chorus->voices[static_cast<size_t>(v)];
                EXPECT_NEAR(voice.phaseLeft, expected.phaseLeft, 1.0e-6) << v;
                EXPECT_NEAR(voice.phaseRight, expected.phaseRight, 1.0e-6) << v;
                EXPECT_NEAR(voice.restLeft, expected.restLeft, 1.0e-6) << v;
                EXPECT_NEAR(voice.restRight, expected.restRight, 1.0e-6) << v;
                // Width 1 keeps each side's position; the voice-feedback mode reshapes it.
                const auto shaped = [mode](double p)
                { return mode == QXVTarvoChorus::voiceFeedback ? curve(p) : p; };
                EXPECT_NEAR(voice.leftDelay.getCurrentValue(), shaped(expected.restLeft) * base + 0.002,
                            1.0e-6);
                EXPECT_NEAR(voice.rightDelay.getCurrentValue(), shaped(expected.restRight) * base + 0.002,
                            1.0e-6);
            }
        }
    }
    EXPECT_EQ(QXVTarvoChorus::voiceCountForOption(-1), 2);
    EXPECT_EQ(QXVTarvoChorus::voiceCountForOption(3), 12);
    EXPECT_EQ(QXVTarvoChorus::voiceCountForOption(7), 24);
    for (const double p : {0.0, 0.5, 1.0})
        EXPECT_EQ(QXVTarvoChorus::positionCurve(static_cast<float>(p)), static_cast<float>(p));
}

// Two voices in the voice-feedback mode: voice 1 is computed but weighs 0, so
// the output is voice 0 alone times 1 / sqrt(1.5); a 1 kHz sine leaves at the
// input high-pass's gain times the linear read's gain at voice 0's delay.
TEST(TarvoChorus, TwoVoicesInTheFeedbackModeAreVoiceZeroAlone)
{
    const double rate = 48000.0;
    const auto chorus = preparedChorus(static_cast<float>(rate));
    auto s = settingsFor(2, QXVTarvoChorus::voiceFeedback);
    s.modDepth = 0.0f;
    chorus->update(s, 0, true);
    const double scale = 1.0 / std::sqrt(1.5);

    const auto input = sine(1000.0, rate, 24000);
    std::vector<float> out(input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        float l = input[i], r = input[i];
        chorus->processSample(l, r);
        out[i] = l;
        ASSERT_NEAR(l, chorus->voices[0].lastLeft * scale, 1.0e-7) << i;
    }
    EXPECT_NE(chorus->voices[1].lastLeft, 0.0f) << "voice 1 runs";

    const double delaySamples = (curve(voiceStart(0, 2).restLeft) * (0.5 * 0.071 + 0.002) + 0.002) * rate;
    const double fraction = delaySamples - std::floor(delaySamples);
    const double w = 2.0 * ref::pi * 1000.0 / rate;
    const double readGain =
        std::abs(std::complex<double>(1.0 - fraction, 0.0) + fraction * std::polar(1.0, -w));
    const double highPass =
        std::abs(ref::cookbook(10, rate, 1.0 / (0.5 * 0.071 + 0.002), 0.70710677).response(1000.0, rate));
    EXPECT_NEAR(measure::toneAmplitude(out, 4800, 24000, 1000.0, rate), 0.5 * scale * readGain * highPass,
                2.0e-4);
}

// Feedback 0 in the shared-line mode: the tap feeds nothing back, so the
// output is the voice sum less the tap read a of that sum, times 0.70710677.
TEST(TarvoChorus, SharedLineWithoutFeedbackTakesTheTapReadOffTheVoiceSum)
{
    const double rate = 48000.0;
    const auto chorus = preparedChorus(static_cast<float>(rate));
    auto s = settingsFor(8, QXVTarvoChorus::sharedLine);
    chorus->update(s, 0, true);
    const double scale = chorus->getOutputScale();
    const double tapSamples = chorus->getTapDelay() * rate;

    const auto input = sine(200.0, rate, 6000);
    std::vector<double> sums;
    for (size_t i = 0; i < input.size(); ++i)
    {
        float l = input[i], r = -input[i];
        chorus->processSample(l, r);
        double sum = 0.0;
        for (int v = 0; v < 8; ++v)
            sum += chorus->voices[static_cast<size_t>(v)].lastLeft;
        sums.push_back(sum);
        // The tap reads the stored sums tapSamples back with a linear read.
        const double back = static_cast<double>(i) - tapSamples;
        double tap = 0.0;
        if (back >= 0.0)
        {
            const auto k = static_cast<size_t>(std::floor(back));
            const double f = back - std::floor(back);
            tap = (1.0 - f) * sums[k] + (k + 1 < sums.size() ? f * sums[k + 1] : 0.0);
        }
        // The line's read position is a float near L: a few thousandths of a sample.
        ASSERT_NEAR(l, (sum - tap * 0.70710677) * scale, 5.0e-4) << i;
        ASSERT_EQ(chorus->tapMemory[0], 0.0f);
    }
}

TEST(TarvoChorus, TheTapDelayRampsTwiceAsFastOnTheSharedLine)
{
    for (const int mode : {QXVTarvoChorus::sharedLine, QXVTarvoChorus::voiceFeedback})
    {
        const auto chorus = preparedChorus(48000.0f);
        auto s = settingsFor(4, mode);
        chorus->update(s, 0, true);
        s.modDepth = 1.0f; // the tap moves from T / 4 to T / 2 (+ 2 ms)
        chorus->update(s, 0, false);
        const float target = (0.5f * 0.071f + 0.002f) * std::sqrt(2.0f) * 0.5f + 0.002f;
        int steps = 0;
        float l = 0.0f, r = 0.0f;
        while (chorus->getTapDelay() != target && steps < 10000)
        {
            chorus->processSample(l, r);
            ++steps;
        }
        // floor(0.05 x 48000) = 2400 steps, two per sample on the shared line.
        EXPECT_EQ(steps, mode == QXVTarvoChorus::sharedLine ? 1200 : 2400) << mode;
        EXPECT_NEAR(chorus->getTapDelay(), target, 1.0e-7);
    }

    // The feedback ramps over the standard floor(0.0058049886 x rate) samples, x 0.95 with voice feedback.
    const auto chorus = preparedChorus(48000.0f);
    auto s = settingsFor(4, QXVTarvoChorus::voiceFeedback);
    chorus->update(s, 0, true);
    s.feedback = 0.8f;
    chorus->update(s, 0, false);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 277; ++i)
        chorus->processSample(l, r);
    EXPECT_NE(chorus->getFeedback(), 0.8f * 0.95f);
    chorus->processSample(l, r);
    EXPECT_EQ(chorus->getFeedback(), 0.8f * 0.95f);
}

TEST(TarvoChorus, AlignPhasesPutsEveryLfoOnTheHostPosition)
{
    const double rate = 48000.0;
    const auto chorus = preparedChorus(static_cast<float>(rate));
    auto s = settingsFor(8, QXVTarvoChorus::voiceFeedback);
    s.rateHz = 0.9f;
    chorus->update(s, 0, true);
    std::vector<float> l(512, 0.2f), r(512, 0.2f);
    for (int b = 0; b < 20; ++b)
    {
        chorus->update(s, 512, false);
        chorus->process(l.data(), r.data(), 512);
    }

    chorus->alignPhases(0.0);
    for (const auto& voice : chorus->voices)
    {
        EXPECT_EQ(voice.leftLFO.phase, 0.0);
        EXPECT_EQ(voice.rightLFO.phase, 0.0);
        EXPECT_EQ(voice.leftLFO.phaseOffset, static_cast<double>(voice.phaseLeft)) << "the spread stays";
    }
    EXPECT_EQ(chorus->displayLeft.phase, 0.0);
    EXPECT_EQ(chorus->displayRight.phase, 0.0);

    // Each voice LFO runs at 2 x rate / N: one period is rate x N / (2 x 0.9) samples.
    const double position = 1234567.0;
    const double period = rate * 8.0 / (2.0 * static_cast<double>(0.9f));
    const double expected = frac(position / period);
    chorus->alignPhases(position);
    for (const auto& voice : chorus->voices)
    {
        EXPECT_NEAR(voice.leftLFO.phase, expected, 1.0e-9);
        EXPECT_NEAR(voice.rightLFO.phase, expected, 1.0e-9);
    }
    EXPECT_NEAR(chorus->displayLeft.phase, expected, 1.0e-9);
    EXPECT_NEAR(chorus->displayRight.phase, expected, 1.0e-9);
}

// 4 -> 8 -> 4 voices ends where a chorus configured for 4 at once starts, and
// so does a reset after a run: the clears cost nothing yet read as zeroed lines.
TEST(TarvoChorus, ReconfiguringAndClearingMatchAFreshChorusBitForBit)
{
    const auto input = randomFloats(9000, 11);
    auto s = settingsFor(4, QXVTarvoChorus::voiceFeedback);
    s.feedback = 0.6f;

    // Configured, re-phased, and the delays set at once from the new phases.
    const auto start = [](QXVTarvoChorus& chorus, const QXVTarvoChorus::Settings& settings, double position)
    {
        chorus.update(settings, 0, true);
        chorus.alignPhases(position);
        chorus.update(settings, 0, true);
    };
    const auto reference = [&]
    {
        auto fresh = preparedChorus();
        start(*fresh, s, 5000.0);
        return runBlocks(*fresh, s, input);
    }();

    {
        const auto chorus = preparedChorus();
        runBlocks(*chorus, s, input);
        auto eight = s;
        eight.voiceCount = 8;
        runBlocks(*chorus, eight, input);
        start(*chorus, s, 5000.0);
        EXPECT_EQ(chorus->getVoiceTable().size(), 4u);
        const auto out = runBlocks(*chorus, s, input);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << i;
    }

    for (const int mode : {QXVTarvoChorus::voiceFeedback, QXVTarvoChorus::sharedLine})
    {
        auto m = s;
        m.mode = mode;
        auto fresh = preparedChorus();
        start(*fresh, m, 777.0);
        const auto expected = runBlocks(*fresh, m, input);

        const auto chorus = preparedChorus();
        chorus->update(m, 0, true);
        runBlocks(*chorus, m, input);
        {
            const ScopedAllocationCount allocations;
            chorus->reset();
            EXPECT_EQ(allocations.count(), 0u);
        }
        // The memory still holds the old signal; only the count says it is gone.
        int stored = 0;
        for (int i = 0; i < 1000; ++i)
            stored += chorus->voices[0].line.channelData(0)[i] != 0.0f ? 1 : 0;
        EXPECT_GT(stored, 900);
        start(*chorus, m, 777.0);
        const auto out = runBlocks(*chorus, m, input);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << mode << " " << i;
    }
}

TEST(TarvoChorus, NothingAllocatesOncePrepared)
{
    const auto chorus = preparedChorus();
    std::vector<float> l(512, 0.3f), r(512, -0.3f);
    auto s = settingsFor(24, QXVTarvoChorus::sharedLine);
    chorus->update(s, 0, true);
    const ScopedAllocationCount allocations;
    for (int b = 0; b < 40; ++b)
    {
        s.voiceCount = voiceCounts[b % 6];
        s.mode = b % 3 == 0 ? QXVTarvoChorus::voiceFeedback : QXVTarvoChorus::sharedLine;
        s.randomize = 0.5f;
        chorus->update(s, 512, b % 5 == 0);
        chorus->process(l.data(), r.data(), 512);
        if (b % 7 == 0)
            chorus->reset();
        chorus->alignPhases(b * 1000.0);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(allocations.frees(), 0u);
    for (const float v : l)
        ASSERT_TRUE(std::isfinite(v));
}
