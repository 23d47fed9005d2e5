// The compressor node in the constructed engine: the band layout from the
// crossovers, the static curves measured on DC, a sine through the default
// bands, the all-pass sum of a neutral split against its aligned dry path,
// mid/side, solo and bypass, the scaled ratios, the adaptive times and the
// tilt, stored counts out of range, the view's snapshot and an audio thread
// free of allocations.

#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace tessaly::test;
using Node = QXVQuillaneCompressorNode;
using Row = Node::Row;

namespace
{
constexpr double rate = 48000.0;

struct CompressorEngine : EffectEngine<Node>
{
    CompressorEngine() : EffectEngine(63) {}
};

void setBandState(Node& node, const char* stem, int band, const juce::var& value)
{
    setState(node, (juce::String(stem) + "_" + juce::String(band)).toRawUTF8(), value);
}

// Both ratios 1 and the band gains at 0 dB in every band: the split alone.
void neutralBands(Node& node)
{
    for (int k = 0; k < Node::maxBands; ++k)
    {
        setBandState(node, "TopRatio", k, 1.0);
        setBandState(node, "BottomRatio", k, 1.0);
        setBandState(node, "OutputGain", k, 0.0);
    }
}

// Renders silence until the band update has run and the band gains have settled.
void update(Node& node)
{
    render(node, std::vector<float>(4096, 0.0f), 512);
}

// |H(f)| of a response, as a plain DFT in double.
double magnitudeAt(const std::vector<float>& response, double frequency)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * juce::MathConstants<double>::pi * frequency / rate;
    for (size_t i = 0; i < response.size(); ++i)
        sum += static_cast<double>(response[i]) * std::polar(1.0, w * static_cast<double>(i));
    return std::abs(sum);
}
} // namespace

TEST(QuillaneCompressorNode, TheDefaultStateSplitsIntoThreeBands)
{
    CompressorEngine e;
    auto& node = e.prepared();
    update(node);
    ASSERT_EQ(node.getNumBands(), 3);
    EXPECT_FLOAT_EQ(node.getBandInfo(0).upperEdge, 100.0f);
    EXPECT_FLOAT_EQ(node.getBandInfo(1).upperEdge, 2500.0f);
    EXPECT_EQ(node.getCompressor().splitter.numActiveCrossovers, 2);
    // 20-100, 100-2500 and 2500-20000 Hz on the view's axis.
    const double pos100 = std::log10(80.0 / 19980.0 * 999.0 + 1.0) / 3.0;
    const double pos2500 = std::log10(2480.0 / 19980.0 * 999.0 + 1.0) / 3.0;
    EXPECT_NEAR(node.getBandInfo(0).width, pos100, 1e-6);
    EXPECT_NEAR(node.getBandInfo(1).centre, 0.5 * (pos100 + pos2500), 1e-6);
    EXPECT_NEAR(node.getBandInfo(2).width, 1.0 - pos2500, 1e-6);
}

TEST(QuillaneCompressorNode, NoCrossoverGivesOneWholeBand)
{
    CompressorEngine e;
    auto& node = e.prepared();
    setState(node, "NumberOfCrossovers", 0);
    setPlain(node, Row::thresholdTiltDB, 12.0f);
    update(node);
    ASSERT_EQ(node.getNumBands(), 1);
    const auto& band = node.getBandInfo(0);
    EXPECT_FLOAT_EQ(band.centre, 0.5f);
    EXPECT_FLOAT_EQ(band.width, 1.0f);
    EXPECT_FLOAT_EQ(band.tilt, 0.0f);
    EXPECT_FLOAT_EQ(band.timeMultiplier, 1.0f);
    EXPECT_EQ(node.getCompressor().splitter.numBands, 1);
    EXPECT_EQ(node.getCompressor().splitter.numActiveCrossovers, 0);
}

// The default band (bottom -40 dB ratio 4 upward, top -18 dB ratio 4 downward,
// +3 dB band gain) on a DC level: the textbook curves outside the 6 dB knee,
// and the quadratic knee y = x + (1/R - 1)(x - T + W/2)^2 / (2W) inside it.
TEST(QuillaneCompressorNode, DCLevelsFollowTheStaticCurves)
{
    const struct
    {
        double in, out;
    } cases[] = {{-60.0, -42.0}, {-50.0, -39.5}, {-30.0, -27.0}, {-18.0, -15.5625},
                 {-12.0, -13.5}, {-6.0, -12.0},  {0.0, -10.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        CompressorEngine e;
        auto& node = e.prepared();
        setState(node, "NumberOfCrossovers", 0);
        const auto level = static_cast<float>(std::pow(10.0, c.in / 20.0));
        const auto out = render(node, std::vector<float>(static_cast<size_t>(rate / 2), level));
        EXPECT_NEAR(measure::toDecibels(std::abs(out.left.back())), c.out, 0.05);
        EXPECT_NEAR(measure::toDecibels(std::abs(out.right.back())), c.out, 0.05);
    }
}

TEST(QuillaneCompressorNode, ASineThroughTheDefaultBandsSettlesAtTheCurve)
{
    CompressorEngine e;
    auto& node = e.prepared();
    const auto out = render(node, sineWave(1000.0, rate, 48000, std::pow(10.0, -6.0 / 20.0)));
    EXPECT_NEAR(measure::toDecibels(measure::peak(out.left, 36000)), -12.0, 1.0);
}

// With both ratios 1 and 0 dB band gains the bands sum to the crossovers'
// all-passes, and the dry path runs through the same ones: flat at any mix.
TEST(QuillaneCompressorNode, ANeutralSplitIsFlatAtAnyMix)
{
    for (const float mix : {1.0f, 0.5f})
    {
        SCOPED_TRACE(mix);
        CompressorEngine e;
        auto& node = e.prepared();
        neutralBands(node);
        setPlain(node, Row::dryWet, mix);
        update(node);
        std::vector<float> impulse(1 << 15, 0.0f);
        impulse[0] = 0.5f;
        const auto out = render(node, impulse);
        for (const double f : {20.0, 40.0, 100.0, 300.0, 1000.0, 2500.0, 5000.0, 10000.0, 20000.0})
        {
            SCOPED_TRACE(f);
            EXPECT_NEAR(measure::toDecibels(magnitudeAt(out.left, f) / 0.5), 0.0, 0.1);
        }
    }
}

TEST(QuillaneCompressorNode, MidSideAtUnityReturnsTheInput)
{
    CompressorEngine e;
    auto& node = e.prepared();
    setState(node, "NumberOfCrossovers", 0);
    setState(node, "MidSideActive", true);
    neutralBands(node);
    update(node);
    const auto left = sineWave(440.0, rate, 4096, 0.7);
    const auto right = randomNoise(4096, 3);
    const auto out = render(node, left, right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(out.left[i], left[i], 1e-6);
        ASSERT_NEAR(out.right[i], right[i], 1e-6);
    }
}

TEST(QuillaneCompressorNode, ASoloSilencesTheOtherBands)
{
    CompressorEngine e;
    auto& node = e.prepared();
    neutralBands(node);
    setBandState(node, "BandSolo", 1, true);
    update(node);
    for (const int k : {0, 2})
    {
        EXPECT_EQ(node.getBandInfo(k).settings.bypassed, 1);
        EXPECT_FLOAT_EQ(node.getBandInfo(k).settings.makeupDecibels, -72.0f);
    }
    EXPECT_EQ(node.getBandInfo(1).settings.bypassed, 0);
    // 20 Hz lies in band 0: what is left is band 1's fourth-order high-pass at 100 Hz (-56 dB);
    // 1 kHz lies in band 1 and passes.
    const auto low = render(node, sineWave(20.0, rate, 48000, 0.5));
    EXPECT_LT(measure::toDecibels(measure::toneAmplitude(low.left, 24000, 48000, 20.0, rate) / 0.5), -50.0);
    const auto mid = render(node, sineWave(1000.0, rate, 24000, 0.5));
    EXPECT_NEAR(measure::toDecibels(measure::toneAmplitude(mid.left, 12000, 24000, 1000.0, rate) / 0.5), 0.0,
                0.5);

    // Soloed and bypassed: the band passes at 0 dB.
    CompressorEngine one;
    auto& single = one.prepared();
    setState(single, "NumberOfCrossovers", 0);
    setBandState(single, "BandSolo", 0, true);
    setBandState(single, "BandBypass", 0, true);
    update(single);
    const auto in = sineWave(1000.0, rate, 4096, 0.5);
    const auto passed = render(single, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(passed.left[i], in[i], 1e-6);
}

TEST(QuillaneCompressorNode, RatioScalars)
{
    const struct
    {
        float scalar, stored, expected;
    } cases[] = {{0.0f, 20.0f, 1.0f},  {0.5f, 20.0f, 10.5f}, {1.0f, 20.0f, 20.0f},
                 {2.0f, 20.0f, 64.0f}, {2.0f, 4.0f, 16.0f},  {1.5f, 1.0f, 2.25f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Node::scaleRatio(c.scalar, c.stored), c.expected) << c.scalar << " " << c.stored;

    CompressorEngine e;
    auto& node = e.prepared();
    setBandState(node, "BottomRatio", 0, 20.0);
    setBandState(node, "TopRatio", 0, 20.0);
    setPlain(node, Row::upwardRatioScalar, 0.0f);
    setPlain(node, Row::downwardRatioScalar, 2.0f);
    update(node);
    EXPECT_FLOAT_EQ(node.getBandInfo(0).settings.upwardRatio, 1.0f);
    EXPECT_FLOAT_EQ(node.getBandInfo(0).settings.downwardRatio, 64.0f);
}

TEST(QuillaneCompressorNode, AdaptiveTimesAndTiltFollowTheBandCentre)
{
    EXPECT_FLOAT_EQ(Node::adaptiveTimeMultiplier(0.5f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(Node::adaptiveTimeMultiplier(0.5f, 1.0f), 0.6f);
    EXPECT_FLOAT_EQ(Node::adaptiveTimeMultiplier(0.5f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(Node::adaptiveTimeMultiplier(-0.5f, 0.0f), 0.6f);
    EXPECT_FLOAT_EQ(Node::adaptiveTimeMultiplier(-0.5f, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(Node::adaptiveTimeMultiplier(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Node::thresholdTilt(12.0f, 0.0f), -60.0f);
    EXPECT_FLOAT_EQ(Node::thresholdTilt(12.0f, 1.0f), 60.0f);

    // A first crossover at 20 Hz puts band 0 at the axis' bottom: three times the times, the tilt -60 dB.
    CompressorEngine e;
    auto& node = e.prepared();
    setState(node, "NumberOfCrossovers", 1);
    setState(node, "CrossoverFreq_0", 20.0);
    setPlain(node, Row::thresholdTiltDB, 12.0f);
    update(node);
    const auto& band = node.getBandInfo(0);
    EXPECT_FLOAT_EQ(band.centre, 0.0f);
    EXPECT_FLOAT_EQ(band.timeMultiplier, 3.0f);
    EXPECT_NEAR(band.settings.attackTime, 0.003f, 1e-6f);
    EXPECT_NEAR(band.settings.releaseTime, 0.15f, 1e-6f);
    // The tilt is added after the clamp.
    EXPECT_FLOAT_EQ(band.settings.downwardThreshold, -18.0f - 60.0f);
}

TEST(QuillaneCompressorNode, StoredCrossoverCountsOutOfRangeAreClamped)
{
    for (const auto& [stored, bands] : {std::pair{99, 6}, std::pair{-3, 1}, std::pair{5, 6}})
    {
        SCOPED_TRACE(stored);
        CompressorEngine e;
        auto& node = e.prepared();
        setState(node, "NumberOfCrossovers", stored);
        const auto out = render(node, randomNoise(4096, stored + 100));
        EXPECT_EQ(node.getNumBands(), bands);
        EXPECT_TRUE(allFinite(out));
    }
}

TEST(QuillaneCompressorNode, TheViewSnapshotFollowsWithinABlock)
{
    CompressorEngine e;
    auto& node = e.prepared();
    setBandState(node, "BandBypass", 2, true);
    setState(node, "NumberOfCrossovers", 3);
    update(node);
    Node::ViewState state;
    ASSERT_GT(node.getViewSnapshot().read(state), 0u);
    EXPECT_EQ(state.numBands, 4);
    EXPECT_TRUE(state.bypass[2]);
    EXPECT_FALSE(state.bypass[1]);
    EXPECT_FLOAT_EQ(state.crossovers[2], 5000.0f);
}

// Nine compressors on an audio thread of their own at three rates, in blocks
// of 1, 64, 512 and 4096 samples and 1,000 random lengths, while the message
// thread writes band properties and reads the view's snapshot: nothing allocates.
TEST(QuillaneCompressorNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(sampleRate);
        CompressorEngine e;
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
            nodes.push_back(&e.prepared(slot, sampleRate, 4096));
        const auto run = renderWhileChanging(
            nodes, realtimeBlockLengths(static_cast<juce::int64>(sampleRate)),
            [&](int round)
            {
                auto& node = *static_cast<Node*>(nodes[static_cast<size_t>(round % 9)]);
                setState(node, "NumberOfCrossovers", round % 6);
                setBandState(node, "CrossoverFreq", round % 5, 50.0 + 300.0 * (round % 17));
                setBandState(node, "BandSolo", round % 6, round % 3 == 0);
                setBandState(node, "BandBypass", (round + 1) % 6, round % 2 == 0);
                setBandState(node, "TopThreshold", round % 6, -30.0 + round % 20);
                setState(node, "MidSideActive", round % 4 == 1);
                Node::ViewState state;
                node.getViewSnapshot().read(state);
            });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
