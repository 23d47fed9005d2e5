// The simple comb measured with sines against the closed forms of the
// feedback and feed-forward comb, its limits and level, and the comb bank's
// configuration in the multi-model filter's comb modes.

#include "FilterModelMeasure.h"
#include "dsp/filters/QXVCombFilter.h"

#include <gtest/gtest.h>

using namespace tessaly::test::filters;

namespace
{
// A comb ready to run at `rate`; prepare sizes the delay line, so it has to come before any sample
// is processed.
std::unique_ptr<QXVSimpleCombFilter> preparedComb(float rate)
{
    auto comb = std::make_unique<QXVSimpleCombFilter>();
    comb->prepare(rate, 512.0f);
    return comb;
}

// The level trim in dB for a level and feedback, by the closed form: the full
// level at |fb| = 1, |fb|^(ln 0.01 / ln 0.5) of it for a positive feedback,
// |fb| of it for a negative one.
double levelTrimDecibels(double level, double feedback)
{
    // For a level of -15 dB, a feedback of 0.5 gives 0.5^6.64 = 0.01 of it, -0.15 dB, while -0.5
    // gives half, -7.5 dB. Feedback beyond 1 counts as 1, and 0 leaves no trim at all.
    const double size = std::min(1.0, std::abs(feedback));
    const double share = feedback >= 0.0 ? std::pow(size, std::log(0.01) / std::log(0.5)) : size;
    return level * share;
}

// Measures the left channel. The comb keeps its echoes afterwards, so a caller who measures twice
// has to reset it in between.
double sineGainOf(QXVSimpleCombFilter& comb, double f, double rate)
{
    return sineGain([&](float& l, float& r) { comb.processSample(l, r); }, f, rate).left;
}
} // namespace

TEST(SimpleCombFilter, DelayLineAndFrequencyLimits)
{
    // Each line lasts about 0.138 s, longer than the 0.122 s that one period of the lowest
    // frequency, 8.17 Hz, needs.
    const std::pair<float, int> lengths[] = {{44100.0f, 6073}, {48000.0f, 6610}, {96000.0f, 13220}};
    for (const auto& [rate, length] : lengths)
    {
        auto comb = preparedComb(rate);
        EXPECT_EQ(comb->delayLength, length) << rate;
        // Both channels share one buffer, the right half following the left.
        EXPECT_EQ(comb->delayLine.size(), static_cast<size_t>(2 * length));
    }
    auto comb = preparedComb(44100.0f);
    // 5 Hz and 30 kHz lie outside the range on either side, so the targets show both limits, the
    // upper one being half the sample rate.
    comb->setParameters(5.0f, 30000.0f, 0.5f, 0.0f, false, true);
    EXPECT_FLOAT_EQ(comb->parameters[0].getTargetValue(), 8.17f);
    EXPECT_FLOAT_EQ(comb->parameters[1].getTargetValue(), 22050.0f);
    float l = 0.0f, r = 0.0f;
    // The delays are worked out while processing, so one sample has to pass before they can be
    // read. The last argument of setParameters was true, and that one sample is enough to reach
    // the targets.
    comb->processSample(l, r);
    EXPECT_NEAR(comb->presentDelayLeft, 44100.0 / 8.17, 0.01);
    EXPECT_EQ(comb->presentDelayRight, 2.0f) << "a two-sample delay at Nyquist";
}

TEST(SimpleCombFilter, NoFeedbackPassesTheInputExactly)
{
    for (const bool flange : {false, true})
    {
        auto comb = preparedComb(48000.0f);
        // The delays, 48000 / 333 and 48000 / 1234.5, are not whole numbers, and the level is far
        // from 0 dB. Neither may leave a trace: zero feedback takes away the echo and the level
        // trim alike, so the comparison is exact.
        comb->setParameters(333.0f, 1234.5f, 0.0f, -15.0f, flange, true);
        const auto noise = ref::whiteNoise(20000, 11);
        for (const float x : noise)
        {
            // The right channel gets half the signal, so a mix-up of the channels would fail.
            float l = x, r = 0.5f * x;
            comb->processSample(l, r);
            ASSERT_EQ(l, x);
            ASSERT_EQ(r, 0.5f * x);
        }
    }
}

TEST(SimpleCombFilter, TheLevelComesInWithTheFeedback)
{
    // levelGainFor depends on its arguments here, so the comb needs no prepare.
    QXVSimpleCombFilter comb;
    const std::pair<float, double> cases[] = {
        {0.5f, -0.15}, {-0.5f, -7.5}, {1.0f, -15.0}, {-1.0f, -15.0}, {0.0f, 0.0}};
    for (const auto& [feedback, trim] : cases)
        EXPECT_NEAR(decibels(comb.levelGainFor(-15.0f, feedback)), trim, 1.0e-4) << feedback;
    // A quarter of +6 dB: the law holds for a boost as it does for a cut.
    EXPECT_NEAR(decibels(comb.levelGainFor(6.0f, -0.25f)), 1.5, 1.0e-4);
    // A level of 0 dB must give exactly 1, whatever the feedback.
    EXPECT_EQ(comb.levelGainFor(0.0f, 0.9f), 1.0f);
}

// y(n) = g x(n) + fb y(n - D): g / (1 - fb) at multiples of fs / D, g / (1 + fb)
// half-way between; the feed-forward comb g (1 + fb) and g (1 - fb).
TEST(SimpleCombFilter, FeedbackAndFeedForwardCombsMatchTheirClosedForms)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
        for (const bool flange : {false, true})
        {
            const double fb = 0.7, level = -6.0;
            // The trim is -6 * 0.7^6.64 = -0.56 dB, a factor of 0.937. The feedback comb then runs
            // from 0.937 / 0.3, about +9.9 dB, down to 0.937 / 1.7, about -5.2 dB; the
            // feed-forward one from +4.0 dB to -11.0 dB.
            const double g = std::pow(10.0, levelTrimDecibels(level, fb) / 20.0);
            const double peak = flange ? g * (1.0 + fb) : g / (1.0 - fb);
            const double trough = flange ? g * (1.0 - fb) : g / (1.0 + fb);
            // Makes the delay exactly 100 samples at every rate, so no interpolation between
            // samples colours the result. The highest frequency measured, 44.5 spacings, is 0.445
            // of the rate and stays below Nyquist.
            const double spacing = rate / 100.0;
            for (const double k : {1.0, 3.0, 17.0, 44.0})
            {
                auto comb = preparedComb(rate);
                comb->setParameters(static_cast<float>(spacing), static_cast<float>(spacing),
                                    static_cast<float>(fb), static_cast<float>(level), flange, true);
                EXPECT_NEAR(decibels(sineGainOf(*comb, k * spacing, rate)), decibels(peak), 0.05)
                    << rate << (flange ? " flange" : " comb") << " peak " << k;
                // Clears the echoes of the peak measurement. The parameters are not set again, so
                // the reset has to keep them.
                comb->reset();
                EXPECT_NEAR(decibels(sineGainOf(*comb, (k + 0.5) * spacing, rate)), decibels(trough), 0.05)
                    << rate << (flange ? " flange" : " comb") << " trough " << k;
            }
        }
}

TEST(SimpleCombFilter, ACopyOfAnotherLengthTakesTheMostRecentSamples)
{
    // 13220 samples against 6073. The 20000 samples of noise wrap the longer line, so its write
    // position is somewhere in the middle when the copy is made.
    auto longer = preparedComb(96000.0f);
    auto shorter = preparedComb(44100.0f);
    longer->setParameters(1000.0f, 1000.0f, 0.5f, 0.0f, false, true);
    const auto noise = ref::whiteNoise(20000, 5);
    for (const float x : noise)
    {
        // The right channel is inverted, so that swapped halves of the buffer would be noticed.
        float l = x, r = -x;
        longer->processSample(l, r);
    }
    const int before = shorter->delayLength;
    shorter->copyStateFrom(*longer);
    EXPECT_EQ(shorter->delayLength, before) << "a copy never resizes the line";
    EXPECT_EQ(shorter->delayLine.size(), static_cast<size_t>(2 * before));
    // The sample k places behind the write position is the source's.
    for (int k = 1; k <= before; k += 97)
    {
        const auto at = [](const QXVSimpleCombFilter& c, int channel, int back)
        {
            // Adding the length before the remainder keeps the index from going negative. `back`
            // may be at most delayLength, where it meets the write position itself, the oldest
            // sample.
            const int i = (c.writePosition - back + c.delayLength) % c.delayLength;
            return c.delayLine[static_cast<size_t>(channel * c.delayLength + i)];
        };
        ASSERT_EQ(at(*shorter, 0, k), at(*longer, 0, k)) << k;
        ASSERT_EQ(at(*shorter, 1, k), at(*longer, 1, k)) << k;
    }
    // The rate comes over with the state although the line keeps its own length, so the two no
    // longer belong together.
    EXPECT_EQ(shorter->sampleRate, 96000.0f);
    // A 96 kHz delay longer than this line is read from inside it.
    shorter->setParameters(8.17f, 8.17f, 0.9f, 0.0f, false, true);
    for (int i = 0; i < 30000; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        shorter->processSample(l, r);
        ASSERT_TRUE(std::isfinite(l) && std::abs(l) <= 10.0f);
    }
}

//==============================================================================
namespace
{
struct CombTargets
{
    float left, right;
};

// Reads the targets, not the smoothed values, so the tests that use it need not run any samples.
CombTargets combFrequencies(const QXVSimpleCombFilter& comb)
{
    return {comb.parameters[0].getTargetValue(), comb.parameters[1].getTargetValue()};
}
} // namespace

TEST(CombModes, CombAndFlangeMinusDoubleTheSpreadFrequenciesAndFlangeMinusRunsWithoutTheHighPass)
{
    struct Case
    {
        int mode;
        float factor;
        bool dcBlocker;
    };
    // With a spread of 0.5 around 1000 Hz the left runs at 750 Hz and the right at 2000 Hz; modes
    // 39 and 41 double that to 1500 and 4000 Hz. Mode 41 is the one without the DC blocker.
    const Case cases[] = {{38, 1.0f, true}, {39, 2.0f, true}, {40, 1.0f, true}, {41, 2.0f, false}};
    for (const auto& c : cases)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(c.mode, 1000.0f, 0.5f, 0.0f, 0.5f));
        const auto& bank = filter->combBank;
        EXPECT_EQ(bank.dcBlockerOn, c.dcBlocker) << c.mode;
        EXPECT_EQ(bank.bankMode, 0) << c.mode;
        // Both combs of the bank get the same pair of frequencies.
        for (const auto* comb : {&bank.combA, &bank.combB})
        {
            EXPECT_FLOAT_EQ(combFrequencies(*comb).left, 750.0f * c.factor) << c.mode;
            EXPECT_FLOAT_EQ(combFrequencies(*comb).right, 2000.0f * c.factor) << c.mode;
        }
    }
}

TEST(CombModes, FeedbackAndFlangeWiringFollowTheMode)
{
    const float resonance = 0.64f;
    // 0.8 is the square root of the resonance 0.64, and the factor in front keeps the feedback
    // just below 1.
    const float fb = 0.99999f * 0.8f;
    struct Case
    {
        int mode;
        float feedbackA, feedbackB;
        bool flangeA;
        float outputGain;
    };
    // Where comb A is feed-forward it runs at full strength, 1 or -1, whatever the resonance, and
    // comb B alone carries the resonance. A feed-forward comb at full strength peaks at twice its
    // input; modes 40, 41 and 46 halve the output, modes 45 and 48 do not. Elsewhere both combs
    // feed back with 0.98 * 0.799992 = 0.783992, negative in modes 39 and 49.
    const Case cases[] = {{38, 0.98f * fb, 0.98f * fb, false, 1.0f},
                          {39, -0.98f * fb, -0.98f * fb, false, 1.0f},
                          {40, 1.0f, fb, true, 0.5f},
                          {41, -1.0f, -fb, true, 0.5f},
                          {44, 0.98f * fb, 0.98f * fb, false, 1.0f},
                          {45, 1.0f, fb, true, 1.0f},
                          {46, 1.0f, fb, true, 0.5f},
                          {48, -1.0f, -fb, true, 1.0f},
                          {49, -0.98f * fb, -0.98f * fb, false, 1.0f}};
    for (const auto& c : cases)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(c.mode, 1000.0f, resonance));
        const auto& bank = filter->combBank;
        EXPECT_NEAR(bank.combA.parameters[2].getTargetValue(), c.feedbackA, 1.0e-6) << c.mode;
        EXPECT_NEAR(bank.combB.parameters[2].getTargetValue(), c.feedbackB, 1.0e-6) << c.mode;
        EXPECT_EQ(bank.combA.flange, c.flangeA) << c.mode;
        EXPECT_FALSE(bank.combB.flange) << c.mode;
        EXPECT_EQ(bank.outputGain, c.outputGain) << c.mode;
    }
}

TEST(CombModes, LowHighAndBandCombsMoveDownWithTheMorph)
{
    // At morph 1 the low-pass combs run at a sixth of the cutoff, the high- and
    // band-pass combs at a third (a sixth of the doubled cutoff); LP Aura too.
    const std::pair<int, float> cases[] = {{44, 1.0f / 6.0f}, {45, 1.0f / 6.0f}, {46, 1.0f / 6.0f},
                                           {47, 2.0f / 6.0f}, {48, 2.0f / 6.0f}, {49, 2.0f / 6.0f},
                                           {50, 2.0f / 6.0f}, {42, 1.0f},        {43, 1.0f}};
    for (const auto& [mode, factor] : cases)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(mode, 3000.0f, 0.3f, 1.0f));
        EXPECT_NEAR(combFrequencies(filter->combBank.combA).left, 3000.0f * factor, 3000.0f * factor * 1.0e-5)
            << mode;
    }
    // Low-pass and high-pass modes share bank mode numbers: 44 and 47 both use 3, 46 and 49 both
    // use 4.
    const std::pair<int, int> bankModes[] = {{42, 2}, {44, 3}, {46, 4}, {47, 3}, {49, 4}};
    for (const auto& [mode, bankMode] : bankModes)
        EXPECT_EQ(configuredFilter(48000.0f, settingsFor(mode, 3000.0f))->combBank.bankMode, bankMode)
            << mode;
}

TEST(CombModes, AModeChangeClearsTheDelayLines)
{
    auto filter = configuredFilter(48000.0f, settingsFor(38, 300.0f, 0.8f));
    const auto noise = ref::whiteNoise(5000, 9);
    for (const float x : noise)
    {
        float l = x, r = x;
        filter->processSample(l, r);
    }
    // True when the whole buffer, and so both channels, is exactly zero.
    const auto silent = [](const QXVSimpleCombFilter& comb)
    { return std::all_of(comb.delayLine.begin(), comb.delayLine.end(), [](float v) { return v == 0.0f; }); };
    // Without something in the line the check after the mode change would pass for no reason.
    ASSERT_FALSE(silent(filter->combBank.combA));
    filter->updateSettings(settingsFor(38, 900.0f, 0.8f), false);
    EXPECT_FALSE(silent(filter->combBank.combA)) << "a new cutoff keeps the echo";
    // Cutoff and resonance stay as they were, so the mode is the one thing that can have cleared
    // the lines.
    filter->updateSettings(settingsFor(42, 900.0f, 0.8f), false);
    EXPECT_TRUE(silent(filter->combBank.combA));
    EXPECT_TRUE(silent(filter->combBank.combB));
    // Nothing of the old mode comes back.
    for (int i = 0; i < 5000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        filter->processSample(l, r);
        ASSERT_EQ(l, 0.0f);
    }
}
