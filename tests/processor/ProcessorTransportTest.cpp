// The host's transport as the processor follows it (tempo, position jumps),
// and a change of the audio settings while the audio thread runs.

#include "support/AudioMeasure.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{

struct TransportRig
{
    // The play head is a member declared after the rig and is constructed after it, so it is
    // handed to the host in the body, when both exist.
    explicit TransportRig(int blockSize = 512, int maxBlockSize = 0) : rig({48000.0, blockSize, maxBlockSize})
    {
        rig.host.setPlayHead(&playHead);
    }

    // Runs a block and tells whether the processor saw a jump in it.
    bool blockJumped(int numSamples)
    {
        // The flag is read after the block has run, so it speaks of this block and not of an
        // earlier one.
        rig.host.runBlock(numSamples);
        return rig.processor.hasPositionJumped();
    }

    ProcessorRig rig;
    FakePlayHead playHead;
};
TEST(Transport, JumpWhilePlayingResetsTheGraphOnceAndFlagsThatBlockOnly)
{
    TransportRig t;
    t.playHead.setPlaying(true);
    t.playHead.setTimeInSamples(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(t.blockJumped(512)) << i;
    EXPECT_EQ(t.rig.node.numResets.load(), 0);

    // Three blocks of 512 from 0 make 1536 the next expected position, so 48000 is a jump. The
    // block after it is expected at 48512 and arrives there, so the flag drops and the reset count
    // stays at 1.
    t.playHead.setTimeInSamples(48000);
    EXPECT_TRUE(t.blockJumped(512));
    EXPECT_EQ(t.rig.node.numResets.load(), 1);

    EXPECT_FALSE(t.blockJumped(512));
    EXPECT_FALSE(t.blockJumped(512));
    EXPECT_EQ(t.rig.node.numResets.load(), 1);
}

struct ContinuousCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the suite and may not
    // contain spaces.
    const char* name;
    std::vector<int> blockSizes;
    int maxBlockSize;
};

class TransportContinuous : public ::testing::TestWithParam<ContinuousCase>
{
};

TEST_P(TransportContinuous, ContinuousPlayNeverResets)
{
    const auto& c = GetParam();
    TransportRig t(512, c.maxBlockSize);
    t.playHead.setPlaying(true);
    t.playHead.setTimeInSamples(0);
    int jumps = 0;
    // The sizes are used in turn and start over at the end of the list, which must not be empty.
    // The irregular pattern puts block starts at 0, 512, 513, 613, 946 and 953, so the expected
    // position has to follow the real length of each block.
    for (int i = 0; i < 200; ++i)
        jumps += t.blockJumped(c.blockSizes[static_cast<size_t>(i) % c.blockSizes.size()]) ? 1 : 0;
    EXPECT_EQ(jumps, 0);
    EXPECT_EQ(t.rig.node.numResets.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(BlockPatterns, TransportContinuous,
                         ::testing::Values(ContinuousCase{"regular", {512}, 0},
                                           ContinuousCase{"irregular", {512, 1, 100, 333, 7}, 0},
                                           ContinuousCase{"larger_than_prepared", {2000, 512, 1500}, 2000}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Play from 0 for four blocks (the last play ends at 2048), stop for a while,
// then start again somewhere.
struct RestartCase
{
    juce::int64 restartAt;
    bool jump;
};

class TransportRestart : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P(TransportRestart, RestartFarFromWherePlayEndedCountsAsAJump)
{
    const auto c = GetParam();
    TransportRig t;
    t.playHead.setPlaying(true);
    t.playHead.setTimeInSamples(0);
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(t.blockJumped(512));

    t.playHead.setPlaying(false);
    t.playHead.setTimeInSamples(c.restartAt);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(t.blockJumped(512)) << "nothing is checked while stopped";
    EXPECT_EQ(t.rig.node.numResets.load(), 0);

    t.playHead.setPlaying(true);
    EXPECT_EQ(t.blockJumped(512), c.jump);
    EXPECT_EQ(t.rig.node.numResets.load(), c.jump ? 1 : 0);
    // Wherever play restarted, that position is the new reference, so the next block is continuous
    // even after a jump.
    EXPECT_FALSE(t.blockJumped(512));
}

// The cases mark out the tolerance of one 512 sample block around 2048: 2560 is still accepted,
// while 2561 and 1535 are jumps.
INSTANTIATE_TEST_SUITE_P(Positions, TransportRestart,
                         ::testing::Values(RestartCase{2048, false}, RestartCase{2048 + 300, false},
                                           RestartCase{2048 - 300, false}, RestartCase{2048 + 512, false},
                                           RestartCase{2048 + 513, true}, RestartCase{2048 - 513, true},
                                           RestartCase{2048 + 1025, true}, RestartCase{0, true},
                                           RestartCase{96000, true}));

TEST(Transport, APlayingPositionWithoutTimeCountsAsZero)
{
    TransportRig t;
    t.playHead.setPlaying(true);
    t.playHead.setTimeInSamples(48000);
    // Starting at 48000 is itself a jump; it is the first of the two resets counted at the end.
    t.blockJumped(512);
    ASSERT_FALSE(t.blockJumped(512));

    t.playHead.clearTimeInSamples();
    EXPECT_TRUE(t.blockJumped(512)) << "48512 was expected, the host now says nothing: 0";
    // The position reads as 0 again, 512 short of where the last block ended, and a distance of
    // 512 does not count as a jump, as the restart cases show.
    EXPECT_FALSE(t.blockJumped(512));
    EXPECT_FALSE(t.blockJumped(512));
    EXPECT_EQ(t.rig.node.numResets.load(), 2);
}

TEST(Transport, TempoComesFromThePlayHead)
{
    TransportRig t;
    auto& processor = t.rig.processor;
    // No block has run yet, so 120 is the processor's own starting value.
    EXPECT_FLOAT_EQ(processor.getHostBpm(), 120.0f);

    t.playHead.setProvidesPosition(false);
    t.rig.host.runBlock(512);
    EXPECT_FLOAT_EQ(processor.getHostBpm(), 120.0f) << "no position, no tempo";

    t.playHead.setProvidesPosition(true);
    t.playHead.setBpm(140.0);
    t.rig.host.runBlock(512);
    EXPECT_FLOAT_EQ(processor.getHostBpm(), 140.0f);

    t.playHead.clearBpm();
    t.rig.host.runBlock(512);
    EXPECT_FLOAT_EQ(processor.getHostBpm(), 140.0f) << "a position without a tempo keeps the last one";

    t.playHead.setBpm(87.5);
    t.playHead.setPlaying(true);
    t.rig.host.runBlock(512);
    EXPECT_FLOAT_EQ(processor.getHostBpm(), 87.5f);
}

//==============================================================================
// "OversamplingFactor" changed on the message thread while the audio thread runs.

struct BlockRecord
{
    bool nodeCalled = false;
    float peak = 0.0f;
};
TEST(SettingsChange, OversamplingChangeWhileAudioRunsRepreparesSafely)
{
    const double rate = 48000.0;
    const int block = 480;
    ProcessorRig rig({rate, block});
    rig.host.input = [rate](int, juce::int64 p)
    {
        return 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                  static_cast<double>(p) / rate));
    };

    // Sized up front, so the audio thread never makes the vector grow while it records; blocks
    // past the 4000th are left out.
    std::vector<BlockRecord> records(4000);
    std::atomic<int> numRecords{0};
    int lastCalls = 0;
    rig.host.onBlock = [&](bool, const juce::AudioBuffer<float>& buffer)
    {
        // A block reached the graph if the node's call counter moved since the block before: 7
        // then 8 is a rendered block, 8 then 8 a skipped one.
        const int calls = rig.node.numProcessCalls.load();
        const int index = numRecords.load();
        if (index < static_cast<int>(records.size()))
        {
            float peak = 0.0f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                peak = std::max(peak, buffer.getMagnitude(ch, 0, buffer.getNumSamples()));
            records[static_cast<size_t>(index)] = {calls != lastCalls, peak};
            // The count goes up after the record is written, so it never covers an unfinished one.
            // A plain load and store is enough because this callback is the only writer.
            numRecords = index + 1;
        }
        lastCalls = calls;
    };

    // The thread uses the records above; it must stop before they go, whatever happens.
    struct StopOnExit
    {
        HostSimulator& host;
        // A failed ASSERT returns from the test early, so the stop sits in a destructor. Being
        // declared after the records, it runs before they are destroyed. On the normal path the
        // thread has already been stopped by then, so stopThread has to accept a second call.
        ~StopOnExit() { host.stopThread(); }
    } stopOnExit{rig.host};

    // Each re-preparation holds the audio thread off for a while.
    rig.node.prepareSleepMs = 60;
    rig.host.startThread(true);
    ASSERT_TRUE(rig.host.waitForBlocks(10));

    // The setting is a power of two, as the expected rates below show: 1 gives 96000, 0 gives
    // 48000 and 2 gives 192000.
    setAudioSetting(rig.processor, "OversamplingFactor", 1);
    const int recordsAtChange = numRecords.load();
    ASSERT_TRUE(rig.host.waitForBlocks(20));
    setAudioSetting(rig.processor, "OversamplingFactor", 0);
    ASSERT_TRUE(rig.host.waitForBlocks(20));
    setAudioSetting(rig.processor, "OversamplingFactor", 2);
    ASSERT_TRUE(rig.host.waitForBlocks(20));
    rig.host.stopThread();
    for (const auto& call : rig.node.getProcessCalls())
        ASSERT_NE(call.thread, std::this_thread::get_id()) << "the graph rendered on the message thread";

    // Blocks that did not reach the graph were silent, and there were some.
    int skipped = 0;
    for (int i = 0; i < numRecords.load(); ++i)
    {
        const auto& r = records[static_cast<size_t>(i)];
        if (!r.nodeCalled)
        {
            ++skipped;
            EXPECT_EQ(r.peak, 0.0f) << "block " << i;
        }
    }
    // A block lasts 480 / 48000 s = 10 ms, so a preparation slowed by 60 ms spans about six of
    // them.
    EXPECT_GT(skipped, 0);
    EXPECT_GT(recordsAtChange, 0);

    // Each change re-prepared the graph on the message thread, at the new rate.
    const auto prepares = rig.node.getPrepareCalls();
    // One preparation from the start and one for each of the three changes. The loop counts from
    // the end, so with four calls it reads indexes 1, 2 and 3 and any further early ones do not
    // matter.
    ASSERT_GE(prepares.size(), 4u);
    const double expectedRates[] = {rate * 2, rate, rate * 4};
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& call = prepares[prepares.size() - 3 + i];
        EXPECT_DOUBLE_EQ(call.sampleRate, expectedRates[i]);
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }

    // Afterwards the graph runs four times over, and the tone comes through.
    const auto before = rig.node.streamPosition.load();
    rig.node.prepareSleepMs = 0;
    const auto capture = rig.host.run(block * 20);
    // 20 blocks of 480 are 9600 host samples, which the graph sees as 38400 at four times the
    // rate.
    EXPECT_EQ(rig.node.streamPosition.load() - before, static_cast<juce::int64>(block) * 20 * 4);
    // The first 2048 samples are left out, so the start of the capture does not weigh on the
    // level; the input tone has amplitude 0.5.
    EXPECT_NEAR(measure::toneAmplitude(capture[0], 2048, capture[0].size(), 1000.0, rate), 0.5, 0.01);
    EXPECT_FALSE(rig.node.recordsOverflowed());
}
} // namespace
