// The output fade that other threads use to silence the plug-in cleanly:
// its ramps as heard at the output, the suspension after a fade-out, and how
// long fadeOutOutput waits on the message thread.

#include "dsp/QXVFunctionalFadeOut.h"
#include "support/AudioMeasure.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaly::test;

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 480;        // 10 ms
constexpr int rampSamples = 1920; // 40 ms at 48 kHz
constexpr float level = 0.5f;

ProcessorRig::Setup fadeSetup(int nodeLatency = 0)
{
    ProcessorRig::Setup setup;
    setup.sampleRate = rate;
    setup.blockSize = block;
    setup.nodeLatency = nodeLatency;
    return setup;
}

// Calls from a thread that is not the message thread, which never waits.
void fadeOutFromAnotherThread(QXVProcessorBase& processor)
{
    std::thread([&processor] { processor.fadeOutOutput(); }).join();
}

double millisecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool suspendedOnceTheBlockIsOver(QXVProcessorBase& processor)
{
    const juce::ScopedLock sl(processor.getCallbackLock());
    return processor.isSuspended();
}
//==============================================================================
// The ramps, heard through a pass-through node with a constant input.

TEST(OutputFade, FadeOutRampsToSilenceOver40MillisecondsThenSuspends)
{
    ProcessorRig rig(fadeSetup());
    rig.host.input = [](int, juce::int64) { return level; };
    rig.host.run(2 * block);

    fadeOutFromAnotherThread(rig.processor);
    const auto capture = rig.host.run(10 * block);
    const auto& out = capture[0];

    // Linear from full level down to silence.
    EXPECT_NEAR(out[0], level, 1.0e-6f);
    EXPECT_NEAR(out[rampSamples / 4], level * 0.75f, 1.0e-3f);
    EXPECT_NEAR(out[rampSamples / 2], level * 0.5f, 1.0e-3f);
    EXPECT_NEAR(out[3 * rampSamples / 4], level * 0.25f, 1.0e-3f);
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LE(out[i], out[i - 1]) << i;
    long lastSound = -1;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f)
            lastSound = static_cast<long>(i);
    EXPECT_NEAR(lastSound + 1, rampSamples, 2);
    EXPECT_EQ(measure::peak(capture[1], static_cast<size_t>(rampSamples + 2)), 0.0f);

    // Suspended from the block after the ramp ended: the wrapper stops calling.
    EXPECT_TRUE(rig.processor.isSuspended());
    const int blocksWithRamp = (rampSamples + block - 1) / block;
    for (size_t b = 0; b < capture.blockProcessed.size(); ++b)
        EXPECT_EQ(capture.blockProcessed[b], static_cast<int>(b) < blocksWithRamp) << "block " << b;
}

TEST(OutputFade, FadeInHoldsSilenceForTheReportedLatencyThenRamps)
{
    const int latency = 96;
    ProcessorRig rig(fadeSetup(latency));
    ASSERT_EQ(rig.processor.getReportedLatency(), latency);
    rig.host.input = [](int, juce::int64) { return level; };
    rig.host.run(4 * block);
    fadeOutFromAnotherThread(rig.processor);
    rig.host.run(8 * block);
    ASSERT_TRUE(rig.processor.isSuspended());

    rig.processor.fadeInOutput();
    EXPECT_FALSE(rig.processor.isSuspended());
    const auto capture = rig.host.run(10 * block);
    const auto& out = capture[0];

    const long firstSound = measure::firstIndexAbove(out, 0.0f);
    EXPECT_NEAR(firstSound, latency + 1, 1);
    EXPECT_NEAR(out[static_cast<size_t>(latency + rampSamples / 2)], level * 0.5f, 1.0e-3f);
    const long fullFrom = measure::firstIndexAbove(out, level * 0.9999f);
    EXPECT_NEAR(fullFrom, latency + rampSamples, 2);
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_GE(out[i], out[i - 1]) << i;
    EXPECT_NEAR(measure::peak(capture[1], static_cast<size_t>(latency + rampSamples + 2)), level, 1.0e-6f);
}

TEST(OutputFade, FadeInOnAnUntouchedFadeOnlyResumes)
{
    ProcessorRig rig(fadeSetup(96));
    rig.host.input = [](int, juce::int64) { return level; };
    rig.host.run(2 * block);
    rig.processor.suspendProcessing(true);

    rig.processor.fadeInOutput();
    EXPECT_FALSE(rig.processor.isSuspended());
    const auto capture = rig.host.run(2 * block);
    EXPECT_NEAR(capture[0][0], level, 1.0e-6f) << "no ramp, no hold";
    EXPECT_NEAR(measure::rms(capture[0], 0, capture[0].size()), level, 1.0e-6);
}

TEST(OutputFade, FadeOutWhileFadingInRestartsFromFullGain)
{
    ProcessorRig rig(fadeSetup());
    rig.host.input = [](int, juce::int64) { return level; };
    rig.host.run(2 * block);
    fadeOutFromAnotherThread(rig.processor);
    rig.host.run(6 * block);
    rig.processor.fadeInOutput();
    rig.host.run(2 * block); // half way up

    fadeOutFromAnotherThread(rig.processor);
    const auto capture = rig.host.run(6 * block);
    EXPECT_NEAR(capture[0][0], level, 1.0e-6f);
    EXPECT_NEAR(capture[0][rampSamples / 2], level * 0.5f, 1.0e-3f);
    EXPECT_TRUE(rig.processor.isSuspended());
}

//==============================================================================
// How long fadeOutOutput waits on the message thread. A wait that is not
// taken is told from the 200 ms one with a wide margin, since the tests run on
// a loaded machine.

TEST(OutputFadeWait, BeforeAnyBlockReturnsAtOnce)
{
    ProcessorRig rig(fadeSetup());
    ASSERT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    EXPECT_LT(millisecondsOf([&] { rig.processor.fadeOutOutput(); }), 150.0);

    TessalyAudioProcessor unprepared;
    EXPECT_LT(millisecondsOf([&] { unprepared.fadeOutOutput(); }), 150.0);
}

TEST(OutputFadeWait, OnOtherThreadsNeverWaits)
{
    ProcessorRig rig(fadeSetup());
    rig.host.runBlock(block);
    EXPECT_LT(millisecondsOf([&] { fadeOutFromAnotherThread(rig.processor); }), 150.0);
}

TEST(OutputFadeWait, WhenNothingProcessesGivesUpAfter200Milliseconds)
{
    ProcessorRig rig(fadeSetup());
    rig.host.runBlock(block);
    const double waited = millisecondsOf([&] { rig.processor.fadeOutOutput(); });
    EXPECT_GE(waited, 195.0);
    EXPECT_LT(waited, 600.0);
}

class OutputFadeWhilePlaying : public ::testing::Test
{
protected:
    OutputFadeWhilePlaying() : rig(fadeSetup())
    {
        rig.host.input = [](int, juce::int64) { return level; };
        rig.host.startThread(true);
        rig.host.waitForBlocks(5);
    }
    ~OutputFadeWhilePlaying() override { rig.host.stopThread(); }

    ProcessorRig rig;
};

TEST_F(OutputFadeWhilePlaying, ReturnsWhenTheFadeHasFinished)
{
    const double waited = millisecondsOf([&] { rig.processor.fadeOutOutput(); });
    EXPECT_TRUE(suspendedOnceTheBlockIsOver(rig.processor));
    // The ramp plays out in real time; the wait ends with it, well before the limit.
    EXPECT_GE(waited, 10.0);
    EXPECT_LT(waited, 180.0);
}

TEST_F(OutputFadeWhilePlaying, SecondConsecutiveFadeOutWaitsTheFull200Milliseconds)
{
    rig.processor.fadeOutOutput();
    ASSERT_TRUE(suspendedOnceTheBlockIsOver(rig.processor));

    const double waited = millisecondsOf([&] { rig.processor.fadeOutOutput(); });
    EXPECT_GE(waited, 195.0) << "the suspended processor signals nothing more";
    EXPECT_TRUE(rig.processor.getOutputFade().isMuted());
}

// A fade-out that nobody waited for leaves its finish signal behind. The next
// fade-out, after a fade-in, must still wait for its own ramp.
TEST_F(OutputFadeWhilePlaying, FadeOutAfterAnUnwaitedOneWaitsForItsOwnRamp)
{
    fadeOutFromAnotherThread(rig.processor);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!suspendedOnceTheBlockIsOver(rig.processor) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(suspendedOnceTheBlockIsOver(rig.processor));

    rig.processor.fadeInOutput();
    ASSERT_TRUE(rig.host.waitForBlocks(2));

    const double waited = millisecondsOf([&] { rig.processor.fadeOutOutput(); });
    EXPECT_TRUE(suspendedOnceTheBlockIsOver(rig.processor)) << "returned after " << waited << " ms";
    EXPECT_GE(waited, 10.0);
    EXPECT_LT(waited, 180.0);
}
} // namespace
