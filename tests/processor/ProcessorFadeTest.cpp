// The output fade that other threads use to silence the plug-in cleanly:
// its ramps as heard at the output, the suspension after a fade-out, and how
// long fadeOutOutput waits.

#include "dsp/voice/QXVFunctionalFadeOut.h"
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

// Calls from a thread that is not the message thread (it waits only while the host processes).
void fadeOutFromAnotherThread(QXVProcessorBase& processor)
{
    std::thread([&processor] { processor.fadeOutOutput(); }).join();
}

// A fade-out asked for on the message thread or on another one.
void fadeOutOn(bool messageThread, QXVProcessorBase& processor)
{
    if (messageThread)
        processor.fadeOutOutput();
    else
        fadeOutFromAnotherThread(processor);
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
// How long fadeOutOutput waits. A wait that is not taken is told from the
// 200 ms one with a wide margin, since the tests run on a loaded machine.

TEST(OutputFadeWait, BeforeAnyBlockReturnsAtOnce)
{
    ProcessorRig rig(fadeSetup());
    ASSERT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
    EXPECT_LT(millisecondsOf([&] { rig.processor.fadeOutOutput(); }), 150.0);

    TessalyAudioProcessor unprepared;
    EXPECT_LT(millisecondsOf([&] { unprepared.fadeOutOutput(); }), 150.0);
}

// Silence cannot click: a host that processes silence is not faded at all, so
// that what starts right after (the first notes after a state load) plays at
// full level.
TEST(OutputFadeWait, SilentOutputIsNotFaded)
{
    ProcessorRig rig(fadeSetup());
    rig.host.input = [](int, juce::int64) { return 0.0f; };
    rig.host.runBlock(block);
    EXPECT_LT(millisecondsOf([&] { rig.processor.fadeOutOutput(); }), 150.0);
    EXPECT_TRUE(rig.processor.getOutputFade().isOpen());
}

// A host that has stopped processing never finishes a fade: there is nothing
// to wait for and nothing to fade.
TEST(OutputFadeWait, AHostThatStoppedIsNotWaitedFor)
{
    ProcessorRig rig(fadeSetup());
    rig.host.input = [](int, juce::int64) { return level; };
    rig.host.run(4 * block);
    std::this_thread::sleep_for(std::chrono::milliseconds(120)); // more than four blocks' time
    EXPECT_FALSE(rig.processor.isHostProcessing());
    EXPECT_LT(millisecondsOf([&] { rig.processor.fadeOutOutput(); }), 150.0);
    EXPECT_TRUE(rig.processor.getOutputFade().isOpen());
}

// A host that stops in the middle of the ramp ends the wait within a few
// blocks' time, on the message thread as on any other.
TEST(OutputFadeWait, AHostThatStopsDuringTheRampEndsTheWait)
{
    for (const bool onMessageThread : {true, false})
    {
        ProcessorRig rig(fadeSetup());
        rig.host.input = [](int, juce::int64) { return level; };
        rig.host.runBlock(block);
        const double waited = millisecondsOf([&] { fadeOutOn(onMessageThread, rig.processor); });
        EXPECT_LT(waited, 150.0) << (onMessageThread ? "message thread" : "other thread");
        EXPECT_FALSE(rig.processor.getOutputFade().isOpen()) << "the fade was started";
    }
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

// While the host plays, every thread waits for the ramp (a host restoring a
// state on a thread of its own fades out as the message thread does).
TEST_F(OutputFadeWhilePlaying, ReturnsWhenTheFadeHasFinishedOnAnyThread)
{
    for (const bool onMessageThread : {true, false})
    {
        const double waited = millisecondsOf([&] { fadeOutOn(onMessageThread, rig.processor); });
        EXPECT_TRUE(suspendedOnceTheBlockIsOver(rig.processor));
        // The ramp plays out in real time; the wait ends with it, well before the limit.
        EXPECT_GE(waited, 10.0);
        EXPECT_LT(waited, 180.0);
        rig.processor.fadeInOutput();
        ASSERT_TRUE(rig.host.waitForBlocks(8));
    }
}

TEST_F(OutputFadeWhilePlaying, ASecondFadeOutOfAMutedOutputReturnsAtOnce)
{
    rig.processor.fadeOutOutput();
    ASSERT_TRUE(suspendedOnceTheBlockIsOver(rig.processor));

    const double waited = millisecondsOf([&] { rig.processor.fadeOutOutput(); });
    EXPECT_LT(waited, 150.0) << "a muted output has nothing to wait for";
    EXPECT_TRUE(rig.processor.getOutputFade().isMuted());
}

// A fade-out that nobody waited for leaves its finish signal behind. The next
// fade-out, after a fade-in, must still wait for its own ramp.
TEST_F(OutputFadeWhilePlaying, FadeOutAfterAnUnwaitedOneWaitsForItsOwnRamp)
{
    rig.processor.getOutputFade().requestFadeOut();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!suspendedOnceTheBlockIsOver(rig.processor) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(suspendedOnceTheBlockIsOver(rig.processor));

    rig.processor.fadeInOutput();
    ASSERT_TRUE(rig.host.waitForBlocks(8));

    const double waited = millisecondsOf([&] { rig.processor.fadeOutOutput(); });
    EXPECT_TRUE(suspendedOnceTheBlockIsOver(rig.processor)) << "returned after " << waited << " ms";
    EXPECT_GE(waited, 10.0);
    EXPECT_LT(waited, 180.0);
}
} // namespace
