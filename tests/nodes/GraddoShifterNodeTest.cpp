// The shifter node in the constructed engine: its place in every slot, a
// shifted sine measured against its image, the three frequency mappings, the
// feedback laws, which changes keep the echoes, the oversampler's latency
// and the delayed dry path, the side-chain source, Mid/Side and the input
// meters, out-of-range settings, and the audio thread free of allocations
// while the message thread changes the modulation source.

#include "core/QXVRealtime.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;
using Row = QXVGraddoShifterNode::Row;

namespace
{
struct ShifterEngine : EffectEngine<QXVGraddoShifterNode>
{
    ShifterEngine() : EffectEngine(64) {}
};

void setMapping(QXVEngineNode& node, int row, int mapping)
{
    node.parameterHandler->parameters[static_cast<size_t>(row)]->setTessalyMappingSkipModel(mapping);
}

double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The second node's Hilbert anti-denormal offsets (drawn at random by each
// prepare) made the first one's, so that equal settings give equal samples.
void sameOffsets(QXVGraddoShifterNode& from, QXVGraddoShifterNode& to)
{
    to.getShifterForTesting().frequencyShifter.hilbert = from.getShifter().frequencyShifter.hilbert;
}

double energy(const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return sum;
}
} // namespace

TEST(GraddoShifterNode, EverySlotHoldsOneWithItsBuses)
{
    ShifterEngine e;
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.effect(slot);
        EXPECT_EQ(node.nodeType, 9);
        EXPECT_EQ(node.getTotalNumInputChannels(), 1790);
        EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 19);
        EXPECT_EQ(node.getNumLevelHistories(), 2);
    }
}

// A 1 kHz sine shifted by +250 Hz: the line at 1,250 Hz, the lower image at
// 750 Hz at least 60 dB under it, in both channels, at the base rates and above.
TEST(GraddoShifterNode, AShiftedSineLeavesItsImageFarBelow)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        ShifterEngine e;
        auto& node = e.prepared(0, rate, 512);
        setPlain(node, Row::dryWet, 1.0f);
        setPlain(node, Row::frequency, 250.0f);
        const int length = static_cast<int>(rate);
        const auto out = render(node, sineWave(1000.0, rate, length));
        ASSERT_TRUE(allFinite(out));
        const size_t begin = static_cast<size_t>(length / 2), end = static_cast<size_t>(length);
        for (const auto* channel : {&out.left, &out.right})
        {
            const double line = measure::toneAmplitude(*channel, begin, end, 1250.0, rate);
            const double image = measure::toneAmplitude(*channel, begin, end, 750.0, rate);
            const double input = measure::toneAmplitude(*channel, begin, end, 1000.0, rate);
            EXPECT_NEAR(line, 0.5, 0.05);
            EXPECT_LT(measure::toDecibels(image / line), -60.0);
            EXPECT_LT(measure::toDecibels(input / line), -60.0);
        }
    }
}

TEST(GraddoShifterNode, TheNoteAndTempoMappingsGiveTheirFrequencies)
{
    double top = 0.0;
    struct Case
    {
        float value;
        double hz;
    };
    for (const Case c : {Case{1.0f, noteHz(0.0)}, Case{-1.0f, -noteHz(0.0)}, Case{109.0f, noteHz(108.0)},
                         Case{-109.0f, -noteHz(108.0)}, Case{70.0f, noteHz(69.0)}, Case{0.0f, 0.0}})
    {
        EXPECT_NEAR(QXVGraddoShifterNode::centreFrequency(c.value, 1, 120.0, top), c.hz,
                    1e-3 * std::abs(c.hz))
            << c.value;
        EXPECT_NEAR(top, noteHz(108.0), 1e-3);
    }
    EXPECT_NEAR(QXVGraddoShifterNode::centreFrequency(1.0f, 1, 120.0, top), 8.18, 0.005);
    EXPECT_NEAR(QXVGraddoShifterNode::centreFrequency(-109.0f, 1, 120.0, top), -4186.0, 0.1);
    // Between -1 and 1 the shift scales towards 0 Hz.
    EXPECT_LT(std::abs(QXVGraddoShifterNode::centreFrequency(0.5f, 1, 120.0, top)), noteHz(0.0));

    // At 120 BPM 1/32 of a beat is 1/64 s.
    for (const Case c : {Case{56.0f, 64.0}, Case{28.0f, 0.0}, Case{0.0f, -64.0}})
    {
        EXPECT_NEAR(QXVGraddoShifterNode::centreFrequency(c.value, 3, 120.0, top), c.hz, 1e-9) << c.value;
        EXPECT_NEAR(top, 64.0, 1e-9);
    }
    // A tempo below 1 BPM counts as 1: the top never reaches 0.
    QXVGraddoShifterNode::centreFrequency(56.0f, 3, 0.0, top);
    EXPECT_NEAR(top, 32.0 / 60.0, 1e-9);
}

TEST(GraddoShifterNode, FeedbackGainsAndSaturationFollowTheirLaws)
{
    struct Case
    {
        float feedback;
        int mode;
        float gain;
        float saturation;
    };
    for (const Case c :
         {Case{0.0f, 0, 0.0f, 0.0f}, Case{1.0f, 0, 0.875f, 0.0f}, Case{1.0f, 1, 0.9375f, 0.0f},
          Case{1.0f, 2, 0.999999f, 0.0f}, Case{1.5f, 0, 0.875f, 1.0f}, Case{1.5f, 2, 0.999999f, 1.0f}})
    {
        EXPECT_NEAR(QXVGraddoShifterNode::feedbackGain(c.feedback, c.mode), c.gain, 1e-4)
            << c.feedback << " " << c.mode;
        EXPECT_NEAR(QXVGraddoShifterNode::saturationAmount(c.feedback), c.saturation, 1e-4) << c.feedback;
    }
    // Half the feedback: 6.02 dB less than full, 1 - (10^(0.5 x 6.0206 / 20) - 1).
    EXPECT_NEAR(QXVGraddoShifterNode::feedbackGain(0.5f, 2), 2.0 - std::pow(10.0, 0.5 * 6.0206 / 20.0), 1e-4);
    EXPECT_LT(QXVGraddoShifterNode::feedbackGain(std::nanf(""), 0), 1.0f);

    ShifterEngine e;
    auto& node = e.prepared(0);
    setPlain(node, Row::feedback, 0.0f);
    render(node, std::vector<float>(512, 0.1f));
    EXPECT_EQ(node.getDisplayGain(), 0.0f);
    EXPECT_EQ(node.getFeedbackGain(), 0.0f);
    setPlain(node, Row::feedback, 1.5f);
    render(node, std::vector<float>(512, 0.1f));
    EXPECT_NEAR(node.getDisplayGain(), 1.0f, 1e-6f);
    EXPECT_NEAR(node.getSaturationAmount(), 1.0f, 1e-4f);
}

// An impulse into a 50 ms feedback delay; after its first echo a setting
// changes and the echoes that follow are still there, or gone.
TEST(GraddoShifterNode, AModeChangeKeepsTheEchoesAndACrossFeedbackChangeClearsThem)
{
    struct Case
    {
        const char* key;
        juce::var value;
        bool kept;
    };
    for (const Case& c : {Case{"ShiftMode", 1, true}, Case{"SoftSyncActive", true, true},
                          Case{"CrossFeedbackActive", true, false}})
    {
        SCOPED_TRACE(c.key);
        ShifterEngine e;
        auto& node = e.prepared(0, 96000.0, 512);
        setPlain(node, Row::dryWet, 1.0f);
        setPlain(node, Row::frequency, 100.0f);
        setPlain(node, Row::feedback, 1.0f);
        setPlain(node, Row::delayTime, 0.05f);
        setPlain(node, Row::feedbackFilterBandWidth, 1.0f);
        std::vector<float> in(9600, 0.0f);
        in[10] = 1.0f;
        render(node, in);
        setState(node, c.key, c.value);
        const auto out = render(node, std::vector<float>(4 * 9600, 0.0f));
        ASSERT_TRUE(allFinite(out));
        const double tail = energy(out.left, 0, out.left.size()) + energy(out.right, 0, out.right.size());
        if (c.kept)
        {
            EXPECT_GT(tail, 1e-4);
        }
        else
            EXPECT_LT(tail, 1e-12);
    }
}

TEST(GraddoShifterNode, ASyncedDelayOfIndexZeroIsOneSample)
{
    ShifterEngine e;
    auto& node = e.prepared(0, 96000.0, 512);
    setMapping(node, Row::delayTime, 1);
    setPlain(node, Row::delayTime, 0.0f);
    render(node, std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(node.getDelaySeconds(), 1.0f / 96000.0f);
}

// At 44.1 and 48 kHz the 2x oversampler's whole-sample latency is reported and
// the dry path lags by exactly as much; from 88.2 kHz on there is none.
TEST(GraddoShifterNode, TheDryPathLagsByTheReportedLatency)
{
    struct Case
    {
        double rate;
        int factor;
    };
    for (const Case c : {Case{44100.0, 2}, Case{48000.0, 2}, Case{96000.0, 1}, Case{22050.0, 4}})
    {
        SCOPED_TRACE(c.rate);
        ShifterEngine e;
        auto& node = e.prepared(0, c.rate, 256);
        EXPECT_EQ(node.getOversampler().getOversamplingFactor(), c.factor);
        const int latency = node.getLatencySamples();
        EXPECT_EQ(latency, node.getLatency());
        if (c.factor == 1)
        {
            EXPECT_EQ(latency, 0);
        }
        else
            EXPECT_GT(latency, 0);
        setPlain(node, Row::dryWet, 0.0f);
        const auto in = randomNoise(2000, 3);
        const auto out = render(node, in, 256);
        // The output stage's soft clip leaves the dry samples within a hair.
        for (size_t i = 0; i + static_cast<size_t>(latency) < in.size(); ++i)
            ASSERT_NEAR(out.left[i + static_cast<size_t>(latency)], in[i], 1e-4f) << i;
    }
}

// The side-chain source with nothing on inputs 2 and 3 modulates by silence:
// the output is that of no modulation at all.
TEST(GraddoShifterNode, ASilentSideChainModulatesBySilence)
{
    ShifterEngine e;
    auto& a = e.prepared(0);
    auto& b = e.prepared(1);
    for (auto* node : {&a, &b})
    {
        setPlain(*node, Row::dryWet, 1.0f);
        setPlain(*node, Row::frequency, 300.0f);
        setState(*node, "FMSource", 6);
    }
    setPlain(a, Row::fmAmount, 2.0f);
    setPlain(b, Row::fmAmount, 0.0f);
    sameOffsets(a, b);
    const auto in = sineWave(700.0, 48000.0, 8192);
    const auto outA = render(a, in);
    const auto outB = render(b, in);
    EXPECT_EQ(outA.left, outB.left);
    EXPECT_EQ(outA.right, outB.right);
    EXPECT_EQ(a.getOversampler().upChannels, 4);
}

// With Mid/Side on the input meters read mid and side: a mono sine shows its
// peak on the first and nothing on the second, a sine on the left alone half
// on each. What comes out is the shift of the mid/side pair turned back into
// left and right: the node without Mid/Side fed that pair gives it, decoded.
TEST(GraddoShifterNode, WithMidSideTheInputMetersShowMidAndSide)
{
    ShifterEngine e;
    auto& a = e.prepared(0);
    auto& b = e.prepared(1);
    for (auto* node : {&a, &b})
    {
        setPlain(*node, Row::dryWet, 0.7f);
        setPlain(*node, Row::frequency, 300.0f);
        setPlain(*node, Row::inputGain, -6.0f);
        setPlain(*node, Row::feedback, 0.8f);
    }
    setState(a, "MidSideActive", true);
    sameOffsets(a, b);
    const auto sine = sineWave(700.0, 48000.0, 9600, 0.5);
    const auto other = sineWave(1100.0, 48000.0, 9600, 0.3);

    // A stereo pair through a, and its mid and side through b, then back to
    // left and right.
    std::vector<float> mid(sine.size()), side(sine.size());
    for (size_t i = 0; i < sine.size(); ++i)
    {
        mid[i] = (sine[i] + other[i]) * 0.5f;
        side[i] = (sine[i] - other[i]) * 0.5f;
    }
    const auto stereo = render(a, sine, other);
    const auto coded = render(b, mid, side);
    float largest = 0.0f;
    for (size_t i = 0; i < sine.size(); ++i)
    {
        largest = std::max(largest, std::abs(stereo.left[i] - (coded.left[i] + coded.right[i])));
        largest = std::max(largest, std::abs(stereo.right[i] - (coded.left[i] - coded.right[i])));
    }
    EXPECT_LT(largest, 1.0e-5f);
    EXPECT_GT(measure::rms(stereo.left, 4800, sine.size()), 0.05);
    EXPECT_GT(measure::rms(coded.right, 4800, sine.size()), 0.02) << "the side carries a signal";

    // The meters after the input gain.
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    render(a, sine, sine);
    EXPECT_NEAR(a.getAmplitude("INPUT_AMP_LEFT"), 0.5f * gain, 2.0e-3f);
    EXPECT_EQ(a.getAmplitude("INPUT_AMP_RIGHT"), 0.0f);
    render(a, sine, std::vector<float>(sine.size(), 0.0f));
    EXPECT_NEAR(a.getAmplitude("INPUT_AMP_LEFT"), 0.25f * gain, 2.0e-3f);
    EXPECT_NEAR(a.getAmplitude("INPUT_AMP_RIGHT"), 0.25f * gain, 2.0e-3f);
    // Off again: left and right.
    setState(a, "MidSideActive", false);
    render(a, sine, std::vector<float>(sine.size(), 0.0f));
    EXPECT_NEAR(a.getAmplitude("INPUT_AMP_LEFT"), 0.5f * gain, 2.0e-3f);
    EXPECT_EQ(a.getAmplitude("INPUT_AMP_RIGHT"), 0.0f);
}

TEST(GraddoShifterNode, DepthHasNoEffect)
{
    ShifterEngine e;
    auto& a = e.prepared(0);
    auto& b = e.prepared(1);
    for (auto* node : {&a, &b})
    {
        setPlain(*node, Row::dryWet, 1.0f);
        setPlain(*node, Row::frequency, -120.0f);
        setPlain(*node, Row::feedback, 0.7f);
        setPlain(*node, Row::delayTime, 0.01f);
    }
    setPlain(a, Row::depth, 0.0f);
    setPlain(b, Row::depth, 1.0f);
    const auto in = sineWave(500.0, 48000.0, 8192);
    sameOffsets(a, b);
    EXPECT_EQ(render(a, in).left, render(b, in).left);
}

// Switching stereo randomize on parts the two LFOs at once: within the first
// cycle after the switch, the left and right modulation values differ.
TEST(GraddoShifterNode, StereoRandomizePartsTheLfosWithinTheFirstCycle)
{
    ShifterEngine e;
    auto& node = e.prepared(0);
    setPlain(node, Row::dryWet, 1.0f);
    setPlain(node, Row::modDepth, 1.0f);
    setPlain(node, Row::modRate, 1.0f);
    setPlain(node, Row::modRandomize, 1.0f);
    setPlain(node, Row::modPhaseOffset, 0.0f);
    const auto in = sineWave(500.0, 48000.0, 512);
    render(node, in);
    EXPECT_FLOAT_EQ(node.getLfoLeft(), node.getLfoRight()) << "shared values while off";

    setState(node, "StereoRandomizeActive", true);
    float widest = 0.0f;
    for (int block = 0; block < 48000 / 512; ++block) // one cycle at 1 Hz
    {
        render(node, in);
        widest = std::max(widest, std::abs(node.getLfoLeft() - node.getLfoRight()));
    }
    // Shared values are equal to the bit; two random draws may lie as close
    // as a few ten-thousandths (1 run in 80 came within 0.01).
    EXPECT_GT(widest, 0.0f);
}

// Stored settings outside their menus run as their clamped neighbours.
TEST(GraddoShifterNode, OutOfRangeSettingsStayFinite)
{
    ShifterEngine e;
    auto& node = e.prepared(0);
    setState(node, "ShiftMode", 9);
    setState(node, "FMSource", -1);
    setPlain(node, Row::fmAmount, 2.0f);
    setPlain(node, Row::feedback, 1.5f);
    setPlain(node, Row::frequency, 5000.0f);
    const auto out = render(node, randomNoise(48000, 9));
    EXPECT_TRUE(allFinite(out));
    QXVGraddoShifterNode::ViewState view;
    EXPECT_GT(node.getViewSnapshot().read(view), 0u);
    EXPECT_EQ(view.shiftMode, 2);
    EXPECT_FLOAT_EQ(view.axisHalfWidth, 7500.0f);
}

//==============================================================================
// Nine shifters on an audio thread of their own at three rates while the
// message thread flips the modulation source to and from the side-chain,
// switches modes and mappings: nothing allocates.
TEST(GraddoShifterNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        ShifterEngine e;
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
        {
            auto& node = e.prepared(slot, rate, 4096);
            setPlain(node, Row::fmAmount, 1.0f);
            setPlain(node, Row::feedback, 1.2f);
            nodes.push_back(&node);
        }
        const auto run =
            renderWhileChanging(nodes, realtimeBlockLengths(static_cast<juce::int64>(rate)),
                                [&](int round)
                                {
                                    auto& node = *nodes[static_cast<size_t>(round % 9)];
                                    setState(node, "FMSource", round % 2 == 0 ? 6 : round % 7);
                                    setState(node, "ShiftMode", round % 3);
                                    setState(node, "CrossFeedbackActive", round % 5 == 0);
                                    setMapping(node, Row::frequency, round % 4);
                                    node.setTransportPlaying(round % 4 == 0 ? 1 : round % 4 == 2 ? 0 : -1);
                                });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
