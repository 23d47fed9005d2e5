// The filter node in the constructed engine: the note range of the cutoff,
// the modulator's silence from 10 kHz, the resonance range of old states, the
// mono low band of the split, the follower at rest, the modulator's phases on
// a jump and a reactivation, the requests of the view, the view's snapshot
// and its own curve, and an audio thread free of allocations.

#include "managers/modulation/QXVParameter.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;
using Node = QXVDorrelFilterNode;
using Row = Node::Row;

namespace
{
constexpr double rate = 48000.0;

struct FilterEngine : EffectEngine<Node>
{
    FilterEngine() : EffectEngine(58) {}
};

QXVParameter& parameterOf(Node& node, int row)
{
    return *node.parameterHandler->parameters[static_cast<size_t>(row)];
}
} // namespace

TEST(DorrelFilterNode, TheNoteRangeOfTheCutoffIsEqualTempered)
{
    EXPECT_FLOAT_EQ(Node::cutoffHz(69.0f, 1), 440.0f);
    EXPECT_NEAR(Node::cutoffHz(96.0f, 1), 2093.0f, 0.05f);
    EXPECT_FLOAT_EQ(Node::cutoffHz(2500.0f, 0), 2500.0f);

    FilterEngine e;
    auto& node = e.prepared();
    parameterOf(node, Row::cutoff).setTessalyMappingSkipModel(1);
    for (const float note : {69.0f, 96.0f})
    {
        setPlain(node, Row::cutoff, note);
        render(node, std::vector<float>(512, 0.0f));
        EXPECT_NEAR(node.getLastSettings().cutoff, 440.0 * std::pow(2.0, (note - 69.0) / 12.0), 0.01) << note;
    }
}

// From 10 kHz up the modulator is silent: (0.5 + 0) x blended twice by e gives
// the input back, so the output does not depend on AmpMod.
TEST(DorrelFilterNode, FromTenKilohertzTheModulatorLeavesTheSignalAlone)
{
    const auto in = randomNoise(9600, 11);
    for (const float cutoff : {10000.0f, 15000.0f})
    {
        SCOPED_TRACE(cutoff);
        std::vector<float> reference;
        for (const float amount : {0.0f, 0.3f, 1.0f})
        {
            FilterEngine e;
            auto& node = e.prepared();
            setPlain(node, Row::cutoff, cutoff);
            setPlain(node, Row::ampMod, amount);
            render(node, std::vector<float>(4096, 0.0f)); // the level and the blend settle
            const auto out = render(node, in);
            if (reference.empty())
            {
                reference = out.left;
                continue;
            }
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out.left[i], reference[i]) << amount << " " << i;
        }
    }
    // Below 625 Hz it modulates at full level.
    FilterEngine e;
    auto& node = e.prepared();
    setPlain(node, Row::cutoff, 400.0f);
    const auto plain = render(node, in);
    FilterEngine m;
    auto& modulated = m.prepared();
    setPlain(modulated, Row::cutoff, 400.0f);
    setPlain(modulated, Row::ampMod, 1.0f);
    const auto out = render(modulated, in);
    EXPECT_GT(measure::rms(out.left, 4800, 9600), 0.0);
    double difference = 0.0;
    for (size_t i = 4800; i < in.size(); ++i)
        difference = std::max(difference, static_cast<double>(std::abs(out.left[i] - plain.left[i])));
    EXPECT_GT(difference, 1e-3);
}

TEST(DorrelFilterNode, AnOldStateTakesTheResonanceRangeFromItsType)
{
    const juce::Identifier key("NormResonanceTessalyMapping");
    for (const auto& [mode, flag] : {std::pair{40, 1}, std::pair{18, 0}, std::pair{58, 1}, std::pair{37, 0}})
    {
        SCOPED_TRACE(mode);
        FilterEngine e;
        auto& node = e.effect();
        node.nodeState.removeProperty(key, nullptr);
        setState(node, "FilterMode", mode);
        node.applyStateTree(false);
        EXPECT_EQ(static_cast<int>(node.nodeState.getProperty(key)), flag);
        EXPECT_EQ(parameterOf(node, Row::normResonance).getActiveRangeIndex(), flag);
    }
    // A state that has the key keeps its choice.
    FilterEngine e;
    auto& node = e.effect();
    setState(node, "FilterMode", 40);
    node.nodeState.setProperty(key, 0, nullptr);
    node.applyStateTree(false);
    EXPECT_EQ(static_cast<int>(node.nodeState.getProperty(key)), 0);
    EXPECT_EQ(parameterOf(node, Row::normResonance).getActiveRangeIndex(), 0);
}

TEST(DorrelFilterNode, AMonoLowBandCarriesTheMeanOfBothChannels)
{
    FilterEngine e;
    auto& node = e.prepared();
    setState(node, "LowBandBypass", false);
    setState(node, "MonoLowBandActive", true);
    setPlain(node, Row::lowCrossoverFreq, 160.0f);
    setPlain(node, Row::dryWet, 1.0f);
    const auto out = render(node, sineWave(40.0, rate, 48000, 0.6), sineWave(40.0, rate, 48000, 0.2));
    for (const auto* channel : {&out.left, &out.right})
        EXPECT_NEAR(measure::toDecibels(measure::toneAmplitude(*channel, 24000, 48000, 40.0, rate) / 0.4),
                    0.0, 0.5);
    EXPECT_TRUE(node.takeSplitChanged());
    EXPECT_FALSE(node.takeSplitChanged());
}

TEST(DorrelFilterNode, WithoutFollowTheFollowerRestsAndTheValuesPass)
{
    FilterEngine e;
    auto& node = e.prepared();
    setPlain(node, Row::cutoff, 1234.0f);
    setPlain(node, Row::morph, 0.3f);
    render(node, randomNoise(4096, 2));
    EXPECT_FALSE(node.wasFollowerAdvanced());
    EXPECT_FLOAT_EQ(node.getLastSettings().cutoff, 1234.0f);
    EXPECT_FLOAT_EQ(node.getLastSettings().morph, 0.3f);

    // A follow amount moves the cutoff up with the level, within 8.17 Hz .. 20 kHz.
    setPlain(node, Row::cutoffFollow, 2.0f);
    render(node, std::vector<float>(48000, 0.9f));
    EXPECT_TRUE(node.wasFollowerAdvanced());
    EXPECT_GT(node.getLastSettings().cutoff, 1234.0f);
    EXPECT_LE(node.getLastSettings().cutoff, 20000.0f);
    EXPECT_NEAR(Node::followedCutoff(20000.0f, 0.0f, 0.0f), 20000.0f, 0.05f);
    EXPECT_NEAR(Node::followedCutoff(8.17f, -2.0f, 1.0f), 8.17f, 1e-4f);
}

TEST(DorrelFilterNode, AJumpKeepsTheModulatorPhasesAReactivationAlignsThem)
{
    FilterEngine e;
    auto& node = e.prepared();
    setPlain(node, Row::cutoff, 3000.0f);
    render(node, std::vector<float>(1000, 0.0f), 100);
    const double before = node.getModulator().oscillators[0].phase;
    node.onReset(true);
    EXPECT_EQ(node.getModulator().oscillators[0].phase, before);
    // Without a play head the host position is 0: the phase is the reference phase.
    node.onReset(false);
    const double reference = node.getModulator().referencePhase;
    EXPECT_NEAR(node.getModulator().oscillators[0].phase, reference - std::floor(reference), 1e-12);
    EXPECT_NE(before, node.getModulator().oscillators[0].phase);
}

TEST(DorrelFilterNode, TheViewsRequestsAndSnapshot)
{
    FilterEngine e;
    auto& node = e.prepared();
    setPlain(node, Row::morph, 0.7f);
    setState(node, "FilterMode", 40);
    node.requestMorphReset();
    node.requestResonance(-0.6f);
    render(node, std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(parameterOf(node, Row::morph).getPlainValue(), 0.0f);
    EXPECT_NEAR(parameterOf(node, Row::normResonance).getPlainValue(), 0.6f, 1e-6f);

    Node::ViewState state;
    ASSERT_GT(node.getViewSnapshot().read(state), 0u);
    EXPECT_EQ(state.settings.filterMode, 40);
    EXPECT_EQ(state.modelFamily, QXVDorrelFilter::familyOf(40));
    EXPECT_FALSE(state.splitActive);

    // The view's own curve: a low-pass (type 0 is a biquad low-pass family member) passes low and cuts high.
    setState(node, "FilterMode", 0);
    setPlain(node, Row::cutoff, 1000.0f);
    render(node, std::vector<float>(512, 0.0f));
    ASSERT_GT(node.getViewSnapshot().read(state), 0u);
    Node::ViewCurve curve;
    curve.prepare(static_cast<float>(rate));
    curve.update(state);
    float low = 0.0f, lowRight = 0.0f, high = 0.0f, highRight = 0.0f;
    curve.getMagnitude(50.0f, low, lowRight);
    curve.getMagnitude(15000.0f, high, highRight);
    EXPECT_GT(low, 10.0f * high);
}

// Nine filters on an audio thread of their own at three rates while the view
// polls the snapshot, draws its own curve and sends requests: nothing allocates.
TEST(DorrelFilterNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(sampleRate);
        FilterEngine e;
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
            nodes.push_back(&e.prepared(slot, sampleRate, 4096));
        Node::ViewCurve curve;
        curve.prepare(static_cast<float>(sampleRate));
        float sink = 0.0f;
        const auto run =
            renderWhileChanging(nodes, realtimeBlockLengths(static_cast<juce::int64>(sampleRate)),
                                [&](int round)
                                {
                                    auto& node = *static_cast<Node*>(nodes[static_cast<size_t>(round % 9)]);
                                    setState(node, "FilterMode", (round * 7) % 59);
                                    setState(node, "LowBandBypass", round % 3 != 0);
                                    setState(node, "MonoLowBandActive", round % 2 == 0);
                                    if (round % 4 == 0)
                                        node.requestMorphReset();
                                    if (round % 5 == 0)
                                        node.requestResonance(0.1f * static_cast<float>(round % 10));
                                    Node::ViewState state;
                                    if (node.getViewSnapshot().read(state) > 0)
                                    {
                                        curve.update(state);
                                        float l = 0.0f, r = 0.0f;
                                        curve.getMagnitude(1000.0f, l, r);
                                        sink += l;
                                    }
                                });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
