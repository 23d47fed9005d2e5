// The phaser node in the constructed engine: the stage count, notches and
// peaks of the modes measured in the impulse response, the centre spread and
// the bend, the drawn curve against the measured response, the clears on a
// mode change, the LFO pair in the history channels, cross feedback, and an
// audio thread free of allocations while the view polls its curve.

#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>

using namespace tessaly::test;
using Node = QXVPardunePhaserNode;
using Row = Node::Row;

namespace
{
constexpr double rate = 48000.0;

struct PhaserEngine : EffectEngine<Node>
{
    PhaserEngine() : EffectEngine(61) {}
};

// No LFO, no feedback, wet only, `stages` stages at `centre` Hz without bend or spread.
Node& staticPhaser(PhaserEngine& e, int mode, int stages, float centre = 1000.0f, double sampleRate = rate)
{
    auto& node = e.prepared(0, sampleRate, 512);
    setState(node, "ModBypass", true);
    setState(node, "PhaserMode", mode);
    setState(node, "NumberOfNotches", stages);
    setPlain(node, Row::feedback, 0.0f);
    setPlain(node, Row::dryWet, 1.0f);
    setPlain(node, Row::centerFreq, centre);
    // The stages and the band filters glide to their settings.
    render(node, std::vector<float>(4096, 0.0f));
    return node;
}

std::vector<float> impulseResponse(Node& node, size_t length, int channel = 0)
{
    std::vector<float> impulse(length, 0.0f);
    impulse[0] = 0.5f;
    auto out = render(node, impulse);
    auto& chosen = channel == 0 ? out.left : out.right;
    for (auto& v : chosen)
        v *= 2.0f;
    return chosen;
}

double magnitudeAt(const std::vector<float>& response, double frequency, double sampleRate = rate)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    for (size_t i = 0; i < response.size(); ++i)
        sum += static_cast<double>(response[i]) * std::polar(1.0, w * static_cast<double>(i));
    return std::abs(sum);
}

const double probeFrequencies[] = {20.0,   50.0,   120.0,  300.0,  600.0,   900.0,   1000.0,
                                   1300.0, 2000.0, 4000.0, 7000.0, 11000.0, 16000.0, 21000.0};
} // namespace

TEST(PardunePhaserNode, NotchCountsAreClamped)
{
    for (const auto& [stored, used] :
         {std::pair{0, 1}, std::pair{30, 24}, std::pair{-2, 24}, std::pair{6, 6}})
    {
        PhaserEngine e;
        auto& node = staticPhaser(e, 0, stored);
        EXPECT_EQ(node.getPhaser().stageCount, used) << stored;
    }
}

TEST(PardunePhaserNode, ModeSixIsAFlatAllPass)
{
    PhaserEngine e;
    auto& node = staticPhaser(e, 6, 6);
    const auto response = impulseResponse(node, 1 << 15);
    for (const double f : probeFrequencies)
        EXPECT_NEAR(measure::toDecibels(magnitudeAt(response, f)), 0.0, 0.01) << f;
}

// Five identical stages at 1 kHz turn the phase by 5 pi there and by 10 pi at
// Nyquist: averaged with the input, five notches (the first at 1 kHz).
TEST(PardunePhaserNode, ModeZeroNotchesWhereTheChainTurnsByOddMultiplesOfPi)
{
    PhaserEngine e;
    auto& node = staticPhaser(e, 0, 5);
    const auto out = render(node, sineWave(1000.0, rate, 24000, 0.5));
    EXPECT_LT(measure::toDecibels(measure::toneAmplitude(out.left, 12000, 24000, 1000.0, rate) / 0.5), -40.0);

    PhaserEngine fresh;
    auto& measured = staticPhaser(fresh, 0, 5);
    constexpr int order = 18;
    std::vector<float> data(2u << order, 0.0f);
    const auto response = impulseResponse(measured, 1u << order);
    std::copy(response.begin(), response.end(), data.begin());
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(data.data());
    int notches = 0;
    bool inside = false;
    for (size_t bin = 1; bin < (1u << (order - 1)); ++bin)
    {
        const bool deep = data[bin] < 0.1f; // -20 dB
        notches += deep && !inside ? 1 : 0;
        inside = deep;
    }
    EXPECT_EQ(notches, 5);
}

TEST(PardunePhaserNode, InvertedOrEvenChainsPeakAtTheCentre)
{
    for (const auto& [mode, stages] : {std::pair{1, 5}, std::pair{0, 6}})
    {
        SCOPED_TRACE(mode);
        PhaserEngine e;
        auto& node = staticPhaser(e, mode, stages);
        const auto out = render(node, sineWave(1000.0, rate, 24000, 0.5));
        EXPECT_NEAR(measure::toDecibels(measure::toneAmplitude(out.left, 12000, 24000, 1000.0, rate) / 0.5),
                    0.0, 0.05);
    }
}

TEST(PardunePhaserNode, CentreSpreadAndBendPlaceTheStages)
{
    PhaserEngine e;
    auto& node = staticPhaser(e, 0, 6, 650.0f);
    setPlain(node, Row::centerSpread, 1.0f);
    render(node, std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(node.getChannelCentre(0), 325.0f);
    EXPECT_FLOAT_EQ(node.getChannelCentre(1), 1950.0f);

    for (const double sampleRate : {48000.0, 36000.0})
    {
        SCOPED_TRACE(sampleRate);
        PhaserEngine bent;
        auto& phaser = staticPhaser(bent, 0, 6, 650.0f, sampleRate);
        setPlain(phaser, Row::bend, 1.0f);
        render(phaser, std::vector<float>(512, 0.0f));
        for (int i = 0; i < 6; ++i)
        {
            const double expected = std::min(650.0 * std::pow(2.0, i), 0.4999 * sampleRate);
            EXPECT_NEAR(phaser.getStageCutoff(0, i), expected, expected * 1e-5) << i;
            EXPECT_NEAR(phaser.getStageCutoff(1, i), expected, expected * 1e-5) << i;
        }
    }
}

TEST(PardunePhaserNode, TheDrawnCurveMatchesTheMeasuredResponseWithoutFeedback)
{
    for (const int mode : {0, 1, 2, 3, 4, 5, 6})
    {
        SCOPED_TRACE(mode);
        PhaserEngine e;
        auto& node = staticPhaser(e, mode, 4, 800.0f);
        setPlain(node, Row::spread, 0.4f);
        setPlain(node, Row::bend, 0.5f);
        render(node, std::vector<float>(4096, 0.0f));
        const auto response = impulseResponse(node, 1 << 15);
        for (const double f : probeFrequencies)
        {
            float left = 0.0f;
            node.getMagnitudeResponse(static_cast<float>(f), left);
            const double measured = measure::toDecibels(magnitudeAt(response, f));
            if (measured > -40.0)
            {
                EXPECT_NEAR(measure::toDecibels(left), measured, 0.1) << f;
            }
        }
    }

    PhaserEngine e;
    auto& dry = staticPhaser(e, 0, 6);
    setPlain(dry, Row::dryWet, 0.0f);
    setPlain(dry, Row::feedback, 0.9f);
    render(dry, std::vector<float>(512, 0.0f));
    for (const double f : probeFrequencies)
    {
        float left = 0.0f;
        EXPECT_FLOAT_EQ(dry.getMagnitudeResponse(static_cast<float>(f), left), 1.0f);
        EXPECT_FLOAT_EQ(left, 1.0f);
    }
}

// A mode change clears the feedback loop and the band filters, not the stages:
// after it, silence in gives only the stages' own ringing (simulated here from
// their states), and every band filter starts from rest.
TEST(PardunePhaserNode, AModeChangeClearsTheLoopAndTheBandFilters)
{
    for (const bool change : {false, true})
    {
        SCOPED_TRACE(change);
        PhaserEngine e;
        auto& node = staticPhaser(e, change ? 2 : 6, 3, 2000.0f);
        setPlain(node, Row::feedback, 0.9f);
        render(node, std::vector<float>(4096, 0.0f));
        render(node, randomNoise(4800, 5));
        ASSERT_NE(node.getFeedbackMemory(0), 0.0f);
        // The stages' answer to a zero input from where they stand (mode 6: no average, no filters).
        float ring = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const auto& stage = node.getPhaser().leftStages[static_cast<size_t>(i)];
            float s1 = stage.s1, s2 = stage.s2;
            ring = stage.coefficients->process(ring, s1, s2);
        }
        setState(node, "PhaserMode", 6);
        const auto out = render(node, std::vector<float>(1, 0.0f), 1);
        if (change)
        {
            EXPECT_NEAR(out.left[0], ring, 1e-6f);
            for (const auto& filter : node.getPhaser().filters)
                for (const auto& section : filter.sections)
                {
                    EXPECT_EQ(section.z1, 0.0);
                    EXPECT_EQ(section.z2, 0.0);
                }
        }
        else
        {
            // Without a change the loop feeds back.
            EXPECT_GT(std::abs(out.left[0] - ring), 1e-4f);
        }
    }
}

TEST(PardunePhaserNode, TheHistoryChannelsShowTheLfosAQuarterCycleApart)
{
    PhaserEngine e;
    auto& node = e.prepared(0, rate, 480);
    setState(node, "ModBypass", false);
    setPlain(node, Row::modPhaseOffset, 0.25f);
    setPlain(node, Row::modDepth, 1.0f);
    node.parameterHandler->parameters[Row::modRate]->setTessalyMappingSkipModel(0); // in Hz
    setPlain(node, Row::modRate, 1.0f);
    render(node, std::vector<float>(480 * 200, 0.0f), 480);
    // One value per 480-sample block: 100 per cycle, a quarter cycle is 25 values.
    auto* left = node.getLevelHistory(0);
    auto* right = node.getLevelHistory(1);
    ASSERT_GE(left->getWrittenCount(), 100);
    float swing = 0.0f;
    for (int i = 25; i < 100; ++i)
    {
        EXPECT_NEAR(right->getEntry(i), left->getEntry(i - 25), 2e-3f) << i;
        swing = std::max(swing, std::abs(left->getEntry(i) - 0.5f));
    }
    EXPECT_GT(swing, 0.4f);
}

TEST(PardunePhaserNode, CrossFeedbackCarriesTheOtherChannel)
{
    for (const bool crossed : {false, true})
    {
        SCOPED_TRACE(crossed);
        PhaserEngine e;
        auto& node = staticPhaser(e, 0, 6);
        setState(node, "CrossFeedbackActive", crossed);
        setPlain(node, Row::feedback, 0.9f);
        const auto out = render(node, sineWave(700.0, rate, 9600, 0.5), std::vector<float>(9600, 0.0f));
        const double level = measure::rms(out.right, 4800, 9600);
        if (crossed)
        {
            EXPECT_GT(measure::toDecibels(level), -30.0);
        }
        else
            EXPECT_EQ(level, 0.0);
    }
}

// Nine phasers on an audio thread of their own at three rates while the view
// polls its curve and the settings change: nothing allocates.
TEST(PardunePhaserNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(sampleRate);
        PhaserEngine e;
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
            nodes.push_back(&e.prepared(slot, sampleRate, 4096));
        float sink = 0.0f;
        const auto run = renderWhileChanging(
            nodes, realtimeBlockLengths(static_cast<juce::int64>(sampleRate)),
            [&](int round)
            {
                auto& node = *static_cast<Node*>(nodes[static_cast<size_t>(round % 9)]);
                setState(node, "NumberOfNotches", round % 26);
                setState(node, "PhaserMode", round % 7);
                setState(node, "ModBypass", round % 5 == 0);
                setState(node, "CrossFeedbackActive", round % 3 == 0);
                setState(node, "StereoRandomizeActive", round % 4 == 0);
                for (int k = 0; k < 32; ++k)
                {
                    float left = 0.0f;
                    sink += node.getMagnitudeResponse(20.0f * std::pow(1.2f, static_cast<float>(k)), left);
                }
            });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        EXPECT_TRUE(std::isfinite(sink));
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
