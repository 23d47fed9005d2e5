// The envelope-follower modulator: following the loudest voice or the node's
// two audio inputs, the level with and without "InvertLevel" (0..2), the
// decay once no voice sounds, tempo-synced times, and what a note start does
// to a voice's follower.

#include "SlotModulatorRig.h"

#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "parameters/QXVSyncRates.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
using Node = QXVSynthEnvelopeFollowerNode;
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct FollowerRig : SlotModulatorRig<Node>
{
    FollowerRig() : SlotModulatorRig<Node>(11, slotRow(1, 15), rate)
    {
        node.voiceLevelGain.store(1.0f);
        block(); // the playback start's reset comes first, as in the engine
    }

    void invert(bool on) { node.nodeState.setProperty("InvertLevel", on ? 1 : 0, nullptr); }
    void followInputs(bool on) { node.followsVoiceSource.store(!on); }
    float blocks(int count, float input = 0.0f)
    {
        float value = 0.0f;
        for (int i = 0; i < count; ++i)
            value = block(blockSize, input);
        return value;
    }
};
} // namespace

TEST(EnvelopeFollowerNode, InvertedLevelGivesOneInSilenceAndFallsWithAFullScaleInput)
{
    FollowerRig rig;
    rig.invert(true);
    EXPECT_EQ(rig.blocks(4), 1.0f);

    rig.followInputs(true);
    float previous = 1.0f;
    for (int i = 0; i < 10; ++i)
    {
        const float value = rig.block(blockSize, 1.0f);
        EXPECT_LE(value, previous) << i;
        previous = value;
    }
    EXPECT_LT(previous, 1e-3f);
    // Silence again: back toward 1.
    EXPECT_GT(rig.blocks(200), 0.99f);
}

TEST(EnvelopeFollowerNode, LevelRunsToTwoAndInvertsDownToMinusTwo)
{
    const struct
    {
        float input;
        float level;
        bool inverted;
        float expected;
    } cases[] = {
        {0.25f, 1.0f, false, 0.25f}, {0.25f, 2.0f, false, 0.5f}, {0.25f, 2.0f, true, 0.5f},
        {0.75f, 2.0f, false, 1.0f},  {0.75f, 2.0f, true, 0.0f},  {0.25f, 0.5f, true, 0.375f},
        {0.25f, 0.0f, false, 0.0f},  {0.5f, 1.0f, true, 0.5f},
    };
    for (const auto& c : cases)
    {
        FollowerRig rig;
        rig.followInputs(true);
        rig.invert(c.inverted);
        rig.set(Node::levelRow, c.level);
        EXPECT_NEAR(rig.blocks(40, c.input), c.expected, 1e-4)
            << c.input << " level " << c.level << (c.inverted ? " inverted" : "");
    }
}

TEST(EnvelopeFollowerNode, SidechainSourcesGiveEveryVoiceTheGlobalValue)
{
    FollowerRig rig;
    rig.followInputs(true);
    const float global = rig.blocks(20, 0.5f);
    EXPECT_NEAR(global, 0.5f, 1e-4);
    EXPECT_NEAR(rig.node.getGlobalOutputValue(), global, 0.0f);
    rig.noteOn(0);
    EXPECT_EQ(rig.mods().voiceStartValues[0], global);
    EXPECT_EQ(rig.advance(0, 3, 64, 0.9f, 0.9f), global);
    rig.noteOn(1);
    EXPECT_EQ(rig.advance(1, 1, 64, 0.0f, 0.0f), global);

    // A silent (cleared) input block counts as silence.
    EXPECT_LT(rig.blocks(200), 1e-3f);
}

TEST(EnvelopeFollowerNode, GlobalValueFollowsTheLoudestVoiceAndDecaysAtTheReleaseTimeOnceNoneSounds)
{
    FollowerRig rig;
    rig.noteOn(0);
    rig.noteOn(1);
    rig.advance(0, 4, 64, 0.8f, 0.2f);
    rig.advance(1, 4, 64, 0.1f, 0.6f);
    const float held = rig.blocks(10);
    EXPECT_NEAR(held, 0.8f, 1e-4);
    EXPECT_EQ(rig.mods().voiceValues[0], rig.mods().idleValue); // until the voices advance again

    rig.stop(0);
    EXPECT_NEAR(rig.blocks(10), 0.6f, 1e-3); // voice 1's right side is the loudest left
    rig.stop(1);

    // Release 0.125 s: the held peak falls by e per release time.
    const int count = 12;
    const float value = rig.blocks(count);
    const double elapsed = count * blockSize / rate;
    EXPECT_NEAR(value, 0.6 * std::exp(-elapsed / 0.125), 0.01);
    EXPECT_LT(rig.blocks(100), 1e-3f);
}

TEST(EnvelopeFollowerNode, SyncedAttackAtIndexZeroHasNoSmoothing)
{
    FollowerRig rig;
    rig.set(Node::attackRow, 0.0f, 1);
    rig.block();
    EXPECT_EQ(rig.node.getGlobalFollower().attackSeconds, 0.0f);
    EXPECT_EQ(rig.node.getGlobalFollower().detector.attackCoefficient, 0.0f);
    EXPECT_EQ(rig.node.voiceFollowerOf(5)->detector.attackCoefficient, 0.0f);

    // Index k is the main list's entry k - 1 in whole samples.
    rig.set(Node::attackRow, 12.0f, 1);
    rig.block();
    const double samples = std::floor(syncRateToSeconds(rate, 11, 120.0));
    EXPECT_FLOAT_EQ(rig.node.getGlobalFollower().attackSeconds, static_cast<float>(samples / rate));
    EXPECT_GT(rig.node.getGlobalFollower().detector.attackCoefficient, 0.0f);
    EXPECT_EQ(Node::syncedSeconds(0.4f, rate, 120.0), 0.0f);
}

TEST(EnvelopeFollowerNode, LegatoKeepsTheVoiceFollowerAndAFreshNoteClearsIt)
{
    FollowerRig rig;
    rig.noteOn(0);
    const float driven = rig.advance(0, 20, 64, 0.7f, 0.7f);
    EXPECT_NEAR(driven, 0.7f, 1e-3);
    EXPECT_EQ(rig.mods().voiceStartValues[0], 0.0f);

    rig.noteOn(1, false, 0); // legato from voice 0
    EXPECT_EQ(rig.node.voiceFollowerOf(1)->output, rig.node.voiceFollowerOf(0)->output);
    EXPECT_NEAR(rig.advance(1, 1, 64, 0.0f, 0.0f), 0.7f, 0.1f);

    rig.noteOn(1); // fresh
    EXPECT_EQ(rig.node.voiceFollowerOf(1)->output, 0.0f);
    EXPECT_EQ(rig.node.voiceFollowerOf(1)->inputLeft, 0.0f);
    EXPECT_EQ(rig.node.voiceFollowerOf(1)->detector.peak, 0.0f);

    // An inverted follower of voices starts its notes at 1.
    rig.invert(true);
    rig.noteOn(2);
    EXPECT_EQ(rig.mods().voiceStartValues[2], 1.0f);
}
