// The drawn-curve modulator: its three trigger modes seen from the voices
// (restarts, legato, one pass per note, free running from the host position),
// its rate in Hz and tempo-synced, and its curve in the node state (round
// trip, stale indexes, bad input from presets).

#include "SlotModulatorRig.h"

#include "nodes/QXVSynthClickableEnvelopeNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;

namespace
{
using Node = QXVSynthClickableEnvelopeNode;
using Curve = QXVClickableWavetable;
constexpr double rate = 48000.0;

struct CurveRig : SlotModulatorRig<Node>
{
    CurveRig() : SlotModulatorRig<Node>(10, slotRow(1, 13), rate) {}

    void setMode(int mode) { node.nodeState.setProperty("TriggerMode", mode, nullptr); }
    void setHz(float hz)
    {
        set(Node::rateRow, hz, 0);
        for (int i = 0; i < 20; ++i) // past the parameter's smoothing
            block();
    }
    // The rate the curves play at (the parameter's value of the rate set).
    double hz() { return node.getCurve().settings.rate; }
    double voicePhase(int v) { return node.voiceCurveOf(v)->phase; }
    Curve& curve() { return node.getCurve(); }
};

Curve::Points somePoints(int n, juce::Random& random)
{
    Curve::Points points;
    for (int i = 0; i < n; ++i)
        points.add({static_cast<float>(i) / static_cast<float>(n - 1), random.nextFloat(), random.nextFloat(),
                    random.nextFloat(), 0});
    return points;
}
} // namespace

TEST(DrawnCurveNode, RetriggeredNotesRestartVoiceAndGlobalCurveButLegatoKeepsThePhase)
{
    CurveRig rig;
    rig.setMode(Node::retriggered);
    rig.setHz(3.0f);
    rig.noteOn(0);
    EXPECT_EQ(rig.voicePhase(0), 0.0);
    EXPECT_EQ(rig.curve().phase, 0.0);
    rig.block();
    rig.advance(0, 100);
    const double global = rig.curve().phase;
    const double voice = rig.voicePhase(0);
    EXPECT_NEAR(rig.hz(), 3.0, 1e-5);
    EXPECT_NEAR(global, 512.0 * rig.hz() / rate, 1e-12);
    EXPECT_NEAR(voice, 6400.0 * rig.hz() / rate, 1e-12);

    rig.noteOn(1); // a fresh note
    EXPECT_EQ(rig.voicePhase(1), 0.0);
    EXPECT_EQ(rig.curve().phase, 0.0);
    EXPECT_NEAR(rig.mods().voiceStartValues[1], 0.0f, 1e-6);

    rig.advance(1, 50);
    const double carried = rig.voicePhase(1);
    rig.block();
    const double globalBefore = rig.curve().phase;
    rig.noteOn(2, false, 1); // legato from voice 1
    EXPECT_EQ(rig.voicePhase(2), carried);
    EXPECT_EQ(rig.curve().phase, globalBefore);
}

TEST(DrawnCurveNode, OneShotHoldsTheLastEntryScaledByTheLevelOneSecondAfterTheNote)
{
    CurveRig rig;
    rig.setMode(Node::oneShotPerNote);
    rig.set(Node::levelRow, 0.5f);
    rig.setHz(1.0f);
    rig.noteOn(0);
    const float last = rig.curve().getLiveTable()[2047];
    ASSERT_NEAR(last, 1.0f / 1024.0f, 1e-6);
    ASSERT_NEAR(rig.hz(), 1.0, 1e-5);
    const float mid = rig.advance(0, 375); // half a second: the top of the triangle
    EXPECT_NEAR(mid, 0.5f * (1.0f - 2.0f * std::abs(static_cast<float>(rig.voicePhase(0)) - 0.5f)), 1e-6);
    EXPECT_NEAR(mid, 0.5f, 1e-4);
    EXPECT_EQ(rig.advance(0, 375), last * 0.5f); // one second
    EXPECT_EQ(rig.advance(0, 100), last * 0.5f);
    EXPECT_EQ(rig.voicePhase(0), 1.0);
}

TEST(DrawnCurveNode, FreeRunningFollowsTheHostAndNewVoicesTakeTheGlobalPhase)
{
    CurveRig rig;
    rig.setMode(Node::freeRunning);
    rig.setHz(1.0f);
    for (int i = 0; i < 10; ++i)
        rig.block();
    rig.noteOn(3);
    EXPECT_EQ(rig.voicePhase(3), rig.curve().phase);

    // A relocation: the phase is (position mod samples per cycle) / samples per
    // cycle, and the block moves it on by its length.
    for (const juce::int64 position : {juce::int64{100000}, juce::int64{0}, juce::int64{48000 * 7 + 1234}})
    {
        rig.playHead.timeInSamples = position;
        rig.node.reset();
        rig.block(256);
        const double cycle = rate / rig.hz();
        const double synced = std::fmod(static_cast<double>(position), cycle) / cycle;
        EXPECT_NEAR(rig.curve().phase, synced + 256.0 / cycle, 1e-12) << position;
        EXPECT_NEAR(rig.voicePhase(3), synced, 1e-12);
    }

    // Retriggered mode keeps its phase at a relocation.
    rig.setMode(Node::retriggered);
    const double before = rig.curve().phase;
    rig.playHead.timeInSamples = 5000;
    rig.node.reset();
    rig.block(256);
    EXPECT_NEAR(rig.curve().phase, before + 256.0 * rig.hz() / rate, 1e-12);
}

TEST(DrawnCurveNode, OutputIsTheGlobalCurveForTheWholeBlock)
{
    CurveRig rig;
    rig.setHz(2.0f);
    for (int i = 0; i < 5; ++i)
    {
        rig.block(300);
        const float* out = rig.audio.getReadPointer(0);
        const float expected =
            Curve::applyLevel(Curve::valueAt(rig.curve().getLiveTable(), rig.curve().phase), 1.0f);
        for (int s = 0; s < 300; ++s)
            ASSERT_EQ(out[s], expected) << s;
    }
    EXPECT_EQ(rig.mods().voiceValues[0], rig.mods().idleValue);
}

TEST(DrawnCurveNode, TempoSyncedIndexThirtyRunsFourThousandTimesFasterThanIndexZero)
{
    const double slow = Node::rateInHz(0.0f, true, rate, 120.0);
    const double fast = Node::rateInHz(30.0f, true, rate, 120.0);
    EXPECT_NEAR(slow, 1.0 / 64.0, 1e-12); // 32 bars at 120 BPM: 64 s
    EXPECT_NEAR(fast / slow, 4096.0, 1e-9);
    EXPECT_EQ(Node::rateInHz(2.5f, false, rate, 120.0), 2.5);
    EXPECT_EQ(Node::rateInHz(std::numeric_limits<float>::quiet_NaN(), false, rate, 120.0), 0.0);

    // Through the parameter: the default synced "1 Bar" (index 9 counted from 32 bars) at 120 BPM.
    CurveRig rig;
    rig.setMode(Node::retriggered);
    rig.block();
    rig.noteOn(0);
    rig.advance(0, 375);
    EXPECT_NEAR(rig.voicePhase(0), 24000.0 / (2.0 * rate), 1e-12);
}

TEST(DrawnCurveNode, CurveRoundTripsThroughTheNodeStateAndStaleIndexesAreIgnored)
{
    juce::Random random(37);
    CurveRig first;
    const auto five = somePoints(5, random);
    ASSERT_TRUE(first.curve().setPoints(five));
    first.curve().setHorizontalGridDivisions(24);
    first.curve().setVerticalGridDivisions(5);
    first.node.nodeState.setProperty("EnvelopeName", "Wobble", nullptr);
    first.node.writeStateToTree();
    EXPECT_EQ(static_cast<int>(first.node.nodeState.getProperty("NUM_CURVES")), 5);

    CurveRig second;
    second.node.nodeState.copyPropertiesFrom(first.node.nodeState, nullptr);
    second.node.applyStateTree(false);
    EXPECT_TRUE(second.curve().getPoints() == five);
    EXPECT_EQ(second.curve().getHorizontalGridDivisions(), 24);
    EXPECT_EQ(second.curve().getVerticalGridDivisions(), 5);
    second.block();
    EXPECT_EQ(second.curve().getLiveTable(), first.curve().getBuiltTable());

    // Three points saved after five: indexes 3 and 4 stay in the tree, unread.
    const auto three = somePoints(3, random);
    ASSERT_TRUE(first.curve().setPoints(three));
    first.node.writeStateToTree();
    EXPECT_TRUE(first.node.nodeState.hasProperty("END_POINT_X_4"));
    second.node.nodeState.copyPropertiesFrom(first.node.nodeState, nullptr);
    second.node.applyStateTree(false);
    EXPECT_TRUE(second.curve().getPoints() == three);

    // A curve preset tree of its own.
    juce::ValueTree preset("CurvePreset");
    first.node.saveCurveToTree(preset);
    EXPECT_EQ(preset.getProperty("EnvelopeName").toString(), "Wobble");
    EXPECT_EQ(static_cast<int>(preset.getProperty("NUM_CURVES")), 3);
}

TEST(DrawnCurveNode, StoredCurvesFromOutsideAreCheckedAndRepaired)
{
    const auto defaults = Curve::defaultPoints();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Counts that give the default curve, which is written back.
    for (const double count : {1.0, 0.0, 1e9, -5.0, 300.0, nan})
    {
        CurveRig rig;
        juce::Random random(1);
        rig.curve().setPoints(somePoints(4, random));
        rig.node.nodeState.setProperty("NUM_CURVES", count, nullptr);
        rig.node.applyStateTree(false);
        EXPECT_TRUE(rig.curve().getPoints() == defaults) << count;
        EXPECT_EQ(static_cast<int>(rig.node.nodeState.getProperty("NUM_CURVES")), 3) << count;
    }

    // A point coordinate that is no number.
    for (const double bad : {nan, inf, -inf})
    {
        CurveRig rig;
        rig.node.writeStateToTree();
        rig.node.nodeState.setProperty("CONTROL_POINT_Y_1", bad, nullptr);
        rig.node.applyStateTree(false);
        EXPECT_TRUE(rig.curve().getPoints() == defaults);
    }

    // Finite coordinates outside 0..1 are limited; missing ones read 0.
    CurveRig rig;
    rig.node.nodeState.setProperty("NUM_CURVES", 2, nullptr);
    rig.node.nodeState.setProperty("END_POINT_Y_0", -4.0, nullptr);
    rig.node.nodeState.setProperty("END_POINT_X_1", 3.5, nullptr);
    rig.node.nodeState.setProperty("END_POINT_Y_1", 0.25, nullptr);
    rig.node.applyStateTree(false);
    const auto points = rig.curve().getPoints();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].endY, 0.0f);
    EXPECT_EQ(points[0].endX, 0.0f);
    EXPECT_EQ(points[1].endX, 1.0f);
    EXPECT_EQ(points[1].endY, 0.25f);

    // Grid counts, missing and out of range.
    for (const auto& [stored, held] : {std::pair{0.0, 1}, {-1.0, 1}, {10000.0, 64}, {1e300, 64}, {nan, 16}})
    {
        rig.node.nodeState.setProperty("HORIZONTAL_GRID_COUNT", stored, nullptr);
        rig.node.nodeState.removeProperty("VERTICAL_GRID_COUNT", nullptr);
        rig.node.applyStateTree(false);
        EXPECT_EQ(rig.curve().getHorizontalGridDivisions(), held) << stored;
        EXPECT_EQ(rig.curve().getVerticalGridDivisions(), 8);
    }

    // Trigger modes beyond 2 play as one pass per note.
    rig.setMode(7);
    EXPECT_EQ(rig.node.getTriggerMode(), Node::oneShotPerNote);
    rig.setMode(-3);
    EXPECT_EQ(rig.node.getTriggerMode(), Node::freeRunning);
}

TEST(DrawnCurveNode, EditedPointsReachTheVoicesAtTheNextBlock)
{
    CurveRig rig;
    rig.setMode(Node::retriggered);
    rig.setHz(1.0f);
    rig.noteOn(0);
    Curve::Points flat;
    flat.add({0.0f, 0.25f, 0.0f, 0.0f, 0});
    flat.add({1.0f, 0.25f, 0.5f, 0.25f, 0});
    ASSERT_TRUE(rig.curve().setPoints(flat));
    EXPECT_NEAR(rig.advance(0, 10), 10.0f * 64.0f / 48000.0f * 2.0f, 1e-4); // still the triangle
    rig.block();
    EXPECT_FLOAT_EQ(rig.advance(0, 1), 0.75f);
}
