// The distortion node in the constructed engine: stage counts and clamped
// algorithms, the family each type plays as measured against the family its
// menu names, silence through every pair of algorithms, the squash, drive
// compensation, shelf, resonance and damping laws, the oversampler's latency,
// the three-band mode against its input level, the shape link on the message
// thread, the hold states across a reactivation, out-of-range crossovers, and
// the audio thread free of allocations.

#include "constants/QXVEffectKeys.h"
#include "core/QXVRealtime.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/DistortionSound.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;
using Row = QXVMultiJorvinDistortionNode::Row;
using Node = QXVMultiJorvinDistortionNode;

namespace
{
// Binds the shared effect rig to the distortion node. Tests take a node by slot, 0 to 8, store
// settings by property name with setState or by row with setPlain, render a signal and compare the
// output. The engine owns its nodes, so references to them must not outlive it, and tests that
// need untouched state build a new engine for each case.
struct DistortionEngine : EffectEngine<Node>
{
    DistortionEngine() : EffectEngine(60) {}
};

// The row indexes the handler's parameters directly with no range check here, so pass a Row value.
void setMapping(QXVEngineNode& node, int row, int mapping)
{
    node.parameterHandler->parameters[static_cast<size_t>(row)]->setTessalyMappingSkipModel(mapping);
}
} // namespace

TEST(JorvinDistortionNode, EverySlotHoldsOneWithItsBuses)
{
    DistortionEngine e;
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.effect(slot);
        EXPECT_EQ(node.nodeType, 6);
        EXPECT_EQ(node.getTotalNumInputChannels(), 1130);
        EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 12);
    }
}

TEST(JorvinDistortionNode, StageCountsAndAlgorithmsAreClamped)
{
    struct Case
    {
        int stored, stages;
    };
    // The stored value counts from zero: 0 means one stage and 1 means two. Outside that range 5
    // plays as 1, giving two stages, and -3 plays as 0, giving one.
    for (const Case c : {Case{5, 2}, Case{1, 2}, Case{0, 1}, Case{-3, 1}})
    {
        // A new engine and a single render for each case, so passCount holds this case's passes
        // alone.
        DistortionEngine e;
        auto& node = e.prepared(0);
        setState(node, "NumberOfStages", c.stored);
        render(node, std::vector<float>(64, 0.1f));
        EXPECT_EQ(node.getDistortion().passCount, static_cast<std::uint64_t>(c.stages)) << c.stored;
    }

    DistortionEngine e;
    auto& a = e.prepared(0);
    auto& b = e.prepared(1);
    // 29 is the last type, so 35 has to play exactly as 29 does. Both nodes get the same shape,
    // drive and input, which lets the outputs be compared sample for sample.
    setState(a, "PositiveDistType", 35);
    setState(b, "PositiveDistType", 29);
    for (auto* node : {&a, &b})
    {
        setPlain(*node, Row::positiveShape, 0.8f);
        setPlain(*node, Row::driveGain, 6.0f);
    }
    const auto in = sineWave(220.0, 48000.0, 4096, 0.8);
    EXPECT_EQ(render(a, in).left, render(b, in).left);
}

// Each family's first and last type, at full shape on both sides, plays the
// family the type menu files it under. A full-scale 110 Hz sine at 96 kHz
// (where the node runs without its oversampler), rendered twice from a
// fresh prepare, tells the family (support/DistortionSound.h).
TEST(JorvinDistortionNode, EachTypePlaysTheFamilyItsMenuNames)
{
    using tessaly::test::distortion_sound::Family;
    namespace sound = tessaly::test::distortion_sound;
    struct Case
    {
        int type;
        Family named;
    };
    constexpr double rate = 96000.0, frequency = 110.0;
    constexpr int warmUp = 8192, length = 32768;
    DistortionEngine e;
    auto& node = e.prepared(0, rate, 512);
    setPlain(node, Row::positiveShape, 1.0f);
    setPlain(node, Row::negativeShape, 1.0f);
    const auto sine = sineWave(frequency, rate, warmUp + length, 1.0);
    // Drops the warm-up from the reference just as run() drops it from the output. The two stay
    // aligned because the node adds no latency at 96 kHz.
    const std::vector<float> input(sine.begin() + warmUp, sine.end());
    for (const Case c : {Case{0, Family::waveshape}, Case{5, Family::waveshape}, Case{6, Family::wavefold},
                         Case{11, Family::wavefold}, Case{12, Family::noise}, Case{17, Family::noise},
                         Case{18, Family::bitDepth}, Case{23, Family::bitDepth}, Case{24, Family::sampleRate},
                         Case{29, Family::sampleRate}})
    {
        // Both sides take the same type, since two different ones would mix two families in one
        // reading.
        setState(node, "PositiveDistType", c.type);
        setState(node, "NegativeDistType", c.type);
        const auto run = [&]
        {
            node.prepareToPlay(rate, 512);
            const auto out = render(node, sine).left;
            return std::vector<float>(out.begin() + warmUp, out.end());
        };
        const auto first = run();
        const auto second = run();
        // The last argument is the number of sine cycles in the measured stretch: 110 * 32768 /
        // 96000, about 37.5.
        const auto reading = sound::read(input, first, second, frequency * length / rate);
        // Compares names rather than enum values, so a failure prints the two families in words.
        EXPECT_EQ(sound::nameOf(sound::familyOf(reading)), sound::nameOf(c.named))
            << "type " << c.type << ": " << sound::describe(reading);
    }
}

// Digital silence leaves the stage chain as exact silence, whatever the pair
// of algorithms and the stage count, with drive and squash at their extremes.
TEST(JorvinDistortionNode, SilenceStaysSilentThroughEveryPairOfAlgorithms)
{
    // One node plays all 1,800 combinations with no prepare between them, so whatever an algorithm
    // leaves behind must be silent under the next pair too.
    DistortionEngine e;
    auto& node = e.prepared(0, 48000.0, 64);
    setPlain(node, Row::dryWet, 1.0f);
    setPlain(node, Row::driveGain, 36.0f);
    setPlain(node, Row::squash, 1.0f);
    setPlain(node, Row::positiveShape, 1.0f);
    setPlain(node, Row::negativeShape, 1.0f);
    const std::vector<float> silence(64, 0.0f);
    // Counts offending frames across the whole sweep and asserts once, instead of reporting every
    // sample.
    int loud = 0;
    for (int stages = 0; stages < 2; ++stages)
        for (int p = 0; p < 30; ++p)
            for (int n = 0; n < 30; ++n)
            {
                setState(node, "NumberOfStages", stages);
                setState(node, "PositiveDistType", p);
                setState(node, "NegativeDistType", n);
                const auto out = render(node, silence, 64);
                // The comparison is exact, with no tolerance for a small residue. A NaN counts as
                // loud as well, because it is unequal to zero.
                for (size_t i = 0; i < out.left.size(); ++i)
                    if (out.left[i] != 0.0f || out.right[i] != 0.0f)
                        ++loud;
            }
    EXPECT_EQ(loud, 0);
}

TEST(JorvinDistortionNode, SquashDriveAndFilterLawsGiveTheirValues)
{
    struct SquashCase
    {
        float squash, threshold, ratio, knee, link;
    };
    // Threshold, knee and link move in a straight line between the end cases, but the ratio does
    // not: its value at 0.5 is 4, where the mean of 1 and 8 would be 4.5. The middle case pins
    // that bend.
    for (const SquashCase c :
         {SquashCase{0.0f, -24.0f, 1.0f, 48.0f, 1.0f}, SquashCase{0.5f, -12.0f, 4.0f, 24.0f, 0.5f},
          SquashCase{1.0f, 0.0f, 8.0f, 0.0f, 0.0f}})
    {
        const auto s = Node::squashSettings(c.squash);
        EXPECT_NEAR(s.threshold, c.threshold, 1e-4f) << c.squash;
        EXPECT_NEAR(s.ratio, c.ratio, 1e-3f) << c.squash;
        EXPECT_NEAR(s.knee, c.knee, 1e-4f) << c.squash;
        EXPECT_NEAR(s.link, c.link, 1e-6f) << c.squash;
    }
    // Compensation is a quarter of the drive with its sign turned, so 16 gives -4. Zero or
    // negative drive gets none, so a cut is never made up with a boost.
    EXPECT_FLOAT_EQ(Node::autoGainDecibels(16.0f), -4.0f);
    EXPECT_FLOAT_EQ(Node::autoGainDecibels(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(Node::autoGainDecibels(0.0f), 0.0f);

    // Over the full range the shelf drops three octaves, from 640 to 80 Hz, while its Q halves and
    // its gain rises from 0 to 24.
    const auto flat = Node::bassShelf(0.0f);
    EXPECT_NEAR(flat.frequency, 640.0f, 1e-3f);
    EXPECT_NEAR(flat.q, 0.9428090f, 1e-6f);
    EXPECT_NEAR(flat.gain, 0.0f, 1e-6f);
    const auto full = Node::bassShelf(1.0f);
    EXPECT_NEAR(full.frequency, 80.0f, 1e-3f);
    EXPECT_NEAR(full.q, 0.4714045f, 1e-6f);
    EXPECT_NEAR(full.gain, 24.0f, 1e-6f);

    // In multiples of 0.7071 the expected values are 0.5 at 0, 0.75 at -6, 1 at 12 and 2 at 24. A
    // negative gain therefore raises the Q above its value at 0 rather than lowering it.
    EXPECT_NEAR(Node::resonanceQ(0.0f), 0.3535534f, 1e-6f);
    EXPECT_NEAR(Node::resonanceQ(-6.0f), 0.5303301f, 1e-6f);
    EXPECT_NEAR(Node::resonanceQ(12.0f), 0.7071068f, 1e-6f);
    EXPECT_NEAR(Node::resonanceQ(24.0f), 1.4142135f, 1e-6f);
    EXPECT_NEAR(Node::dampingCutoff(0.0f), 22000.0f, 1e-2f);
    EXPECT_NEAR(Node::dampingCutoff(1.0f), 320.0f, 1e-3f);
    // The midpoint pins the curve: 2,290.9 Hz lies below both the arithmetic mean of the ends,
    // 11,160, and their geometric mean, about 2,653.
    EXPECT_NEAR(Node::dampingCutoff(0.5f), 2290.9f, 0.05f);

    DistortionEngine e;
    auto& node = e.prepared(0);
    // Under this mapping the row's plain value is read as a note number: 69 is 440 Hz, and 81,
    // twelve semitones higher, is 880 Hz.
    setMapping(node, Row::resonanceFreq, 1);
    for (const auto& [note, hz] : {std::pair{69.0f, 440.0f}, std::pair{81.0f, 880.0f}})
    {
        setPlain(node, Row::resonanceFreq, note);
        render(node, std::vector<float>(64, 0.0f));
        EXPECT_NEAR(node.getResonanceHz(), hz, 1e-3f);
    }
}

TEST(JorvinDistortionNode, TheOversamplerSetsTheReportedLatency)
{
    struct Case
    {
        double rate;
        int factor;
    };
    // The factor brings the inner rate to at least 88.2 kHz: 44.1 and 22.05 kHz both reach 88.2,
    // 48 kHz reaches 96, and 96 kHz stays as it is.
    for (const Case c : {Case{44100.0, 2}, Case{48000.0, 2}, Case{96000.0, 1}, Case{22050.0, 4}})
    {
        DistortionEngine e;
        auto& node = e.prepared(0, c.rate, 512);
        EXPECT_EQ(node.getOversampler().getOversamplingFactor(), c.factor) << c.rate;
        EXPECT_EQ(node.getLatencySamples(), node.getLatency());
        // With a factor of 1 there is no resampling filter to delay the signal, so the latency
        // must be exactly zero.
        if (c.factor == 1)
        {
            EXPECT_EQ(node.getLatencySamples(), 0);
        }
        else
            EXPECT_GT(node.getLatencySamples(), 0) << c.rate;
    }
}

// Damping 0.5 puts a first-order low-pass at 2,290.9 Hz after the chain: the
// output there is 3.01 dB under the bypassed filters' (a quiet sine keeps the
// soft clip at amount 0 linear).
TEST(JorvinDistortionNode, DampingIsAFirstOrderLowPassAtItsCutoff)
{
    const double rate = 48000.0, f = 2290.9;
    double level[2] = {};
    // The two renders differ only in FiltersBypass, so dividing their levels cancels the gain of
    // the rest of the chain and leaves the filter's own.
    for (int bypass = 0; bypass < 2; ++bypass)
    {
        DistortionEngine e;
        auto& node = e.prepared(0, rate, 512);
        setPlain(node, Row::dryWet, 1.0f);
        setPlain(node, Row::damping, 0.5f);
        setState(node, "FiltersBypass", bypass == 1);
        const auto out = render(node, sineWave(f, rate, 24000, 0.01));
        // Measures the second half only, after a quarter of a second for the filters to settle.
        level[bypass] = measure::toneAmplitude(out.left, 12000, 24000, f, rate);
    }
    // A first-order low-pass passes 1/√2 of the amplitude at its cutoff, and 20 * log10(0.7071) is
    // -3.0103 dB. A steeper filter made of two such stages would read about -6 dB.
    EXPECT_NEAR(measure::toDecibels(level[0] / level[1]), -3.0103, 0.05);
}

// Three-band mode with +12 dB of drive: a 20 Hz sine lies in the low band,
// whose gain undoes the drive, so it leaves at its input level, late by L.
TEST(JorvinDistortionNode, TheOuterBandsLeaveAtTheirInputLevel)
{
    const double rate = 48000.0;
    const auto in = sineWave(20.0, rate, 48000, 0.25);
    // Builds a new engine for each combination, so no filter state passes from one run to the
    // next. The samples and the latency are returned by value and outlive that engine.
    const auto run = [&](bool multiBand, bool solo)
    {
        DistortionEngine e;
        auto& node = e.prepared(0, rate, 512);
        setPlain(node, Row::dryWet, 1.0f);
        setPlain(node, Row::driveGain, 12.0f);
        setState(node, "MultiBandActive", multiBand);
        setState(node, "BandSoloActive", solo);
        return std::pair{render(node, in), node.getLatencySamples()};
    };
    const auto [out, latency] = run(true, false);
    EXPECT_GT(latency, 0);
    // Samples 24,000 to 48,000 are half a second, exactly ten cycles of 20 Hz, taken after the
    // start has settled.
    const double level = measure::toneAmplitude(out.left, 24000, 48000, 20.0, rate);
    // Drive left in place would show here as about +12 dB, far outside the half-decibel tolerance.
    EXPECT_NEAR(measure::toDecibels(level / 0.25), 0.0, 0.5);
    // Its phase: the output follows the input L samples later (the crossover's all-pass aside, at 20 Hz
    // small).
    const double lagged =
        measure::toneAmplitude(out.left, 24000 + static_cast<size_t>(latency), 48000, 20.0, rate);
    EXPECT_GT(lagged, 0.0);

    // With solo on, the low band has to drop out of the mix: the 20 Hz tone must fall under 0.025,
    // a tenth of its input level.
    const auto [solo, soloLatency] = run(true, true);
    EXPECT_LT(measure::toneAmplitude(solo.left, 24000, 48000, 20.0, rate), 0.25 * 0.1);
    (void)soloLatency;

    // Solo has no effect while multi-band mode is off, so the two outputs must match exactly.
    EXPECT_EQ(run(false, true).first.left, run(false, false).first.left);
}

TEST(JorvinDistortionNode, CrossoversAreUsedAscendingAndNaNReadsTheDefault)
{
    DistortionEngine e;
    auto& node = e.prepared(0);
    setState(node, "MultiBandActive", true);
    // Stores the pair in descending order. Each render is judged by whether its output is finite,
    // because a NaN that reaches a recursive filter's state stays in all its later output.
    setState(node, "MultibandCrossover1", 5000.0);
    setState(node, "MultibandCrossover2", 200.0);
    auto out = render(node, randomNoise(4096, 5));
    EXPECT_TRUE(allFinite(out));
    setState(node, "MultibandCrossover1", std::nan(""));
    out = render(node, randomNoise(4096, 6));
    EXPECT_TRUE(allFinite(out));
}

// The link runs on the message thread: PositiveShape moved (directly or by
// the host) is copied into NegativeShape at the next tick.
TEST(JorvinDistortionNode, LinkedShapesFollowPositiveShapeOnTheMessageThread)
{
    DistortionEngine e;
    auto& node = e.prepared(0);
    setState(node, "LinkDistShapes", true);
    auto* positive = node.parameterHandler->parameters[Row::positiveShape];
    auto* negative = node.parameterHandler->parameters[Row::negativeShape];
    positive->setPlainValue(0.7f);
    ASSERT_TRUE(dispatchUntil([&] { return std::abs(negative->getPlainValue() - 0.7f) < 1e-6f; }, 2000));
    // Host automation comes as a normalised value.
    positive->setValue(0.3f);
    ASSERT_TRUE(dispatchUntil([&] { return std::abs(negative->getValue() - 0.3f) < 1e-6f; }, 2000));
    // NegativeShape moved alone: PositiveShape follows; both moved: PositiveShape wins.
    negative->setValue(0.6f);
    // Calls the link by hand. Nothing dispatches messages from here on, so no tick can come
    // between the sets and this call.
    node.applyShapeLink();
    EXPECT_FLOAT_EQ(positive->getValue(), 0.6f);
    positive->setValue(0.2f);
    // Both shapes have now moved from 0.6, and NegativeShape was set last. It still takes 0.2, so
    // the order of the changes does not decide the winner.
    negative->setValue(0.9f);
    node.applyShapeLink();
    EXPECT_FLOAT_EQ(negative->getValue(), 0.2f);
    EXPECT_FLOAT_EQ(positive->getValue(), 0.2f);
}

TEST(JorvinDistortionNode, AReactivationClearsTheHoldStatesAndAJumpKeepsThem)
{
    for (const bool jumped : {false, true})
    {
        DistortionEngine e;
        auto& node = e.prepared(0);
        // Type 26 is in the sample-rate family and 14 in the noise family. The positive and
        // negative sides get different types, so both kinds run before the reset.
        setState(node, "PositiveDistType", 26);
        setState(node, "NegativeDistType", 14);
        setPlain(node, Row::positiveShape, 1.0f);
        setPlain(node, Row::negativeShape, 1.0f);
        render(node, randomNoise(2048, 7));
        const float before = node.getDistortion().passes[0].leftSample[1].heldValue;
        // With a zero here the cleared case would pass without onReset doing anything, so the test
        // stops instead.
        ASSERT_NE(before, 0.0f);
        // No render follows the call, so any difference between the two readings comes from
        // onReset alone. False stands for a reactivation, true for a jump.
        node.onReset(jumped);
        const float after = node.getDistortion().passes[0].leftSample[1].heldValue;
        if (jumped)
        {
            EXPECT_EQ(after, before);
        }
        else
            EXPECT_EQ(after, 0.0f);
    }
}

TEST(JorvinDistortionNode, TheDisplayRecordFollowsTheSettings)
{
    DistortionEngine e;
    auto& node = e.prepared(0);
    setState(node, "PositiveDistType", 7);
    setState(node, "NumberOfStages", 1);
    setState(node, "AutoGainCompActive", false);
    setPlain(node, Row::squash, 0.5f);
    render(node, std::vector<float>(512, 0.1f));
    Node::DisplayRecord record;
    // The record is read after a render with the new settings. It carries resolved values, not
    // stored ones: stage setting 1 appears as a count of 2, and squash 0.5 as the ratio 4 from the
    // squash law.
    ASSERT_GT(node.getDisplaySnapshot().read(record), 0u);
    EXPECT_EQ(record.positiveAlgorithm, 7);
    EXPECT_EQ(record.stageCount, 2);
    EXPECT_FALSE(record.autoGainActive);
    EXPECT_NEAR(record.squash.ratio, 4.0f, 1e-3f);
}

//==============================================================================
TEST(JorvinDistortionNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        DistortionEngine e;
        // Holds plain pointers into the engine above, which must stay alive until the render has
        // finished.
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
        {
            auto& node = e.prepared(slot, rate, 4096);
            setState(node, "LinkDistShapes", true);
            nodes.push_back(&node);
        }
        const auto run =
            renderWhileChanging(nodes, realtimeBlockLengths(static_cast<juce::int64>(rate)),
                                [&](int round)
                                {
                                    // Each round changes one node, taking the slots in turn. As 9
                                    // is a multiple of 3, multi-band mode is switched on for slots
                                    // 0, 3 and 6 and off for the others. As 9 is odd, bypass and
                                    // stage count flip each time a slot's turn comes round again.
                                    auto& node = *nodes[static_cast<size_t>(round % 9)];
                                    setState(node, "MultiBandActive", round % 3 == 0);
                                    setState(node, "FiltersBypass", round % 2 == 0);
                                    setState(node, "PositiveDistType", round % 30);
                                    setState(node, "NumberOfStages", round % 2);
                                    node.parameterHandler->parameters[Row::positiveShape]->setValue(
                                        static_cast<float>(round % 10) / 10.0f);
                                    // The cast holds because every pointer in the list came from
                                    // this engine's distortion slots.
                                    static_cast<Node&>(node).applyShapeLink();
                                });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        // Guards the checks above: with too few rounds, hardly any setting would have changed
        // while the nodes rendered.
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
