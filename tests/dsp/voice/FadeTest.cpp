// The functional fade (its ramps, states and channels) and the playback-reset
// fader (its settings, transport stops and starts).

#include "constants/QXVDspUnitConstants.h"
#include "dsp/voice/QXVPlaybackResetFader.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorAccess.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using tessaly::test::ScopedAllocationCount;

namespace
{
// Through a buffer of ones, each output sample is the applied gain itself.
juce::AudioBuffer<float> ones(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 1.0f, samples);
    return buffer;
}

struct PreparedFade : QXVFunctionalFadeOut
{
    explicit PreparedFade(float rate) { prepare(rate, 512.0f); }
};
} // namespace

TEST(FunctionalFadeOut, FadeOutIsLinearOverFortyMillisecondsThenSilent)
{
    // Forty milliseconds are 44100 x 0.04 = 1764 samples and 48000 x 0.04 = 1920.
    const std::pair<float, int> cases[] = {{44100.0f, 1764}, {48000.0f, 1920}};
    for (const auto& [rate, length] : cases)
    {
        PreparedFade fade(rate);
        EXPECT_EQ(fade.getRampSamples(), length);
        fade.startFadeOut();
        // The buffer stops one sample short of the ramp to show that the done flag is not raised
        // early. Gain at sample i is 1 - i / length, so even the last ramp sample is 1 / length
        // and not zero.
        auto ramp = ones(2, length - 1);
        fade.process(ramp);
        for (int i = 0; i < length - 1; ++i)
            ASSERT_NEAR(ramp.getSample(1, i), 1.0 - static_cast<double>(i) / length, 1.0e-6) << i;
        EXPECT_FALSE(fade.isDone.load());

        auto last = ones(2, 1);
        fade.process(last);
        EXPECT_NEAR(last.getSample(0, 0), 1.0 / length, 1.0e-6);
        EXPECT_TRUE(fade.isDone.load()) << "raised after the last ramp sample";
        EXPECT_TRUE(fade.isMuted());

        auto after = ones(2, 4);
        fade.process(after);
        EXPECT_EQ(after.getMagnitude(0, 0, 4), 0.0f);
        EXPECT_EQ(after.getMagnitude(1, 0, 4), 0.0f);
    }
}

TEST(FunctionalFadeOut, OnlyChannelsZeroAndOneAreFaded)
{
    for (const int channels : {1, 4})
    {
        PreparedFade fade(44100.0f);
        fade.startFadeOut();
        // 2000 samples outlast the 1764 of the ramp, so the sample read at 1999 belongs to the
        // silent part. The one-channel case also checks that a missing second channel is
        // tolerated.
        auto buffer = ones(channels, 2000);
        fade.process(buffer);
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(buffer.getSample(c, 1999), c < 2 ? 0.0f : 1.0f)
                << channels << " channels, channel " << c;
    }
}

TEST(FunctionalFadeOut, FadeOutWhileClosedChangesNothing)
{
    for (const bool doneAsLeft : {false, true})
    {
        PreparedFade fade(44100.0f);
        fade.startFadeOut();
        auto buffer = ones(2, 1800);
        fade.process(buffer);
        ASSERT_TRUE(fade.isMuted());
        // The flag may or may not have been taken by the time another fade-out is asked for.
        // Neither state may change, or one fade would be reported twice or its report lost.
        fade.isDone = doneAsLeft;
        const int counter = fade.sampleCounter;
        fade.startFadeOut();
        EXPECT_TRUE(fade.isMuted());
        EXPECT_EQ(fade.sampleCounter, counter);
        EXPECT_EQ(fade.isDone.load(), doneAsLeft);
    }
}

TEST(FunctionalFadeOut, FadeInHoldsTheDelayThenRisesAndOpens)
{
    PreparedFade fade(44100.0f);
    fade.delaySamples = 100;
    fade.startFadeIn();
    EXPECT_TRUE(fade.isOpen()) << "an open fade has nothing to fade in";
    fade.startFadeOut();
    auto out = ones(2, 1764);
    fade.process(out);
    ASSERT_TRUE(fade.isMuted());

    fade.startFadeIn();
    // The buffer holds the delay, the whole ramp and ten open samples. Ramp position 0 has gain 0,
    // so samples 0 to 100 are silent; sample 982 is 882 / 1764 = 0.5, and sample 1864 is the first
    // at full level.
    auto in = ones(2, 100 + 1764 + 10);
    fade.process(in);
    EXPECT_EQ(in.getMagnitude(0, 0, 101), 0.0f) << "the delay, then a silent first ramp sample";
    EXPECT_NEAR(in.getSample(0, 100 + 882), 0.5, 1.0e-6);
    EXPECT_EQ(in.getSample(1, 100 + 1764), 1.0f);
    EXPECT_TRUE(fade.isOpen());
    // The finished fade-out had raised this flag and nothing here took it, so fading in has to
    // lower it.
    EXPECT_FALSE(fade.isDone.load());
}

TEST(FunctionalFadeOut, FadeOutDuringAFadeInRestartsFromFullLevel)
{
    PreparedFade fade(44100.0f);
    fade.startFadeOut();
    auto out = ones(2, 1764);
    fade.process(out);
    fade.startFadeIn();
    auto half = ones(2, 882);
    fade.process(half);
    fade.startFadeOut();
    auto again = ones(2, 4);
    fade.process(again);
    // The new ramp begins at its own first sample, gain 1, whatever level the fade-in had reached,
    // here about one half.
    EXPECT_EQ(again.getSample(0, 0), 1.0f);
}

// A second release while the output rises (a load nested in another load's
// fade releases twice) keeps the ramp going: the gain never falls back.
TEST(FunctionalFadeOut, AFadeInAskedForAgainWhileRisingKeepsItsRamp)
{
    PreparedFade fade(44100.0f);
    fade.startFadeOut();
    auto out = ones(2, 1764);
    fade.process(out);
    fade.startFadeIn();
    auto first = ones(2, 441);
    fade.process(first);
    // With no delay, the last of 441 samples has gain 440 / 1764, about 0.249. A ramp started over
    // would give 0 at the next sample.
    const float reached = first.getSample(0, 440);
    ASSERT_GT(reached, 0.2f);

    fade.startFadeIn();
    auto rest = ones(2, 1764);
    fade.process(rest);
    EXPECT_GE(rest.getSample(0, 0), reached) << "no fall back to silence";
    for (int i = 1; i < rest.getNumSamples(); ++i)
        ASSERT_GE(rest.getSample(0, i), rest.getSample(0, i - 1)) << i;
    EXPECT_TRUE(fade.isOpen());
    EXPECT_EQ(rest.getSample(1, 1763), 1.0f);
}

TEST(FunctionalFadeOut, RequestsFromOtherThreadsAreTakenUpAtTheNextBlock)
{
    PreparedFade fade(44100.0f);
    // The join ends the request before the next check, so the fade is seen open because the
    // request waits for process, not because the thread was late.
    std::thread([&fade] { fade.requestFadeOut(); }).join();
    EXPECT_TRUE(fade.isOpen()) << "nothing changes before the audio thread's block";
    auto buffer = ones(2, 2000);
    fade.process(buffer);
    // Taking the flag also lowers it, so one finished fade is reported to one caller.
    EXPECT_TRUE(fade.takeDone());
    EXPECT_FALSE(fade.isDone.load());

    std::thread([&fade] { fade.requestFadeIn(); }).join();
    auto back = ones(2, 2000);
    fade.process(back);
    EXPECT_TRUE(fade.isOpen());
}

TEST(FunctionalFadeOut, EmptyBuffersDoNothing)
{
    PreparedFade fade(44100.0f);
    fade.startFadeOut();
    juce::AudioBuffer<float> empty(2, 0);
    fade.process(empty);
    // A buffer with samples but no channels must not advance the ramp either, or a fade could run
    // out without being applied to any audio.
    juce::AudioBuffer<float> none(0, 16);
    fade.process(none);
    EXPECT_EQ(fade.sampleCounter, 0);
}

//==============================================================================
namespace
{
// A processor interface whose settings store is a real one in a private folder.
class SettingsProcessor : public tessaly::test::FakeProcessorInterface
{
public:
    QXVGlobalInfo* getGlobalInfo() override { return &settings; }
    QXVGlobalInfo settings{this};
};

class PlaybackResetFaderTest : public ::testing::Test
{
protected:
    static constexpr int block = 256;

    // Runs `blocks` blocks of ones through the input and output fades into
    // `out` (channel 0), which holds room for them; allocates nothing.
    void runInto(QXVPlaybackResetFader& fader, int blocks, std::vector<float>& out)
    {
        // Clearing a vector keeps its capacity, so the appends below allocate nothing as long as
        // the caller has reserved blocks x 256 floats.
        out.clear();
        for (int b = 0; b < blocks; ++b)
        {
            // The fades scale the buffer in place, so it is filled again for each block; otherwise
            // gains would pile up from block to block.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(work.getWritePointer(c), 1.0f, block);
            fader.processInput(work);
            // Both fades act on the same buffer, so the collected samples are the product of the
            // two gains.
            fader.processOutput(work);
            for (int i = 0; i < block; ++i)
                out.push_back(work.getSample(0, i));
        }
    }

    std::vector<float> run(QXVPlaybackResetFader& fader, int blocks)
    {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(blocks * block));
        runInto(fader, blocks, out);
        return out;
    }

    // The callback leaves two traces of a reset: the count tells how often it ran, and the zeroed
    // state whether it came after the state was filled. It captures the fixture, so a fader must
    // not outlive the test.
    std::unique_ptr<QXVPlaybackResetFader> makeFader()
    {
        auto fader = std::make_unique<QXVPlaybackResetFader>(node,
                                                             [this]
                                                             {
                                                                 ++resets;
                                                                 state.fill(0.0f);
                                                             });
        fader->prepare(44100.0f, static_cast<float>(block));
        return fader;
    }

    // Members are built in this order and destroyed in reverse. The folders must exist before the
    // processor opens its settings, and the node keeps a pointer to the processor, so it comes
    // after it.
    tessaly::test::ScopedTestFolders folders;
    SettingsProcessor processor;
    QXVProcessorAccess node{&processor};
    int resets = 0;
    std::array<float, 64> state{};
    juce::AudioBuffer<float> work{2, block};
};
} // namespace

TEST_F(PlaybackResetFaderTest, WritesTheTwoDefaultsOnlyWhenAbsent)
{
    const auto& keys = playbackSettingsKeys();
    auto& settings = processor.settings;
    {
        const auto fader = makeFader();
        // The fallback is an empty value, so reading true or false proves that the default was
        // really written to the store.
        EXPECT_EQ(settings.getProperty(keys.NODE_STOP_RESET, {}), juce::var(true));
        EXPECT_EQ(settings.getProperty(keys.NODE_START_RESET, {}), juce::var(false));
    }
    settings.setProperty(keys.NODE_STOP_RESET, false);
    settings.setProperty(keys.NODE_START_RESET, true);
    const auto fader = makeFader();
    EXPECT_EQ(settings.getProperty(keys.NODE_STOP_RESET, {}), juce::var(false));
    EXPECT_EQ(settings.getProperty(keys.NODE_START_RESET, {}), juce::var(true));
    EXPECT_FALSE(fader->isStopResetEnabled());
    EXPECT_TRUE(fader->isStartResetEnabled());
    EXPECT_FALSE(QXVPlaybackResetFader::getNodeStopReset(&processor));
    EXPECT_TRUE(QXVPlaybackResetFader::getNodeStartReset(&processor));
}

TEST_F(PlaybackResetFaderTest, StopFadesOutResetsOnceAndFadesBackIn)
{
    const auto fader = makeFader();
    state.fill(1.0f);
    run(*fader, 2);
    fader->transportStopped();
    {
        std::vector<float> out;
        // The room for 40 x 256 samples is taken before the allocation count begins, leaving only
        // the fader's own work inside it.
        out.reserve(40 * block);
        {
            ScopedAllocationCount allocations;
            runInto(*fader, 40, out);
            EXPECT_EQ(allocations.count(), 0u);
        }

        EXPECT_EQ(out[0], 1.0f);
        // Halfway down the ramp each fade has gain 1 - 882 / 1764 = 0.5, and 0.5 x 0.5 = 0.25.
        EXPECT_NEAR(out[882], 0.25, 1.0e-6) << "input and output fade together";
        EXPECT_EQ(out[1764], 0.0f) << "silent once the fade-out is over";
        EXPECT_EQ(out.back(), 1.0f) << "open again";
        size_t silent = 0;
        for (const float v : out)
            silent += v == 0.0f ? 1u : 0u;
        EXPECT_GT(silent, 0u);
    }
    // Two fades run to their end, yet the reset belongs to the stop as a whole and must come once.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(state[10], 0.0f);
    EXPECT_TRUE(fader->inputFade.isOpen());
    EXPECT_TRUE(fader->outputFade.isOpen());
}

TEST_F(PlaybackResetFaderTest, WithStopResetOffAStopLeavesTheAudioAlone)
{
    processor.settings.setProperty(playbackSettingsKeys().NODE_STOP_RESET, false);
    const auto fader = makeFader();
    fader->transportStopped();
    // Twenty blocks are 5120 samples, well past a ramp of 1764, so a fade that began late would
    // show as well.
    const auto out = run(*fader, 20);
    for (const float v : out)
        ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(resets, 0);
}

TEST_F(PlaybackResetFaderTest, StartResetsAtOnceWhenOnOrRequested)
{
    const auto fader = makeFader();
    fader->transportStarted();
    EXPECT_EQ(resets, 0) << "off by default";

    std::thread([&fader] { fader->requestReset(); }).join();
    fader->transportStarted();
    EXPECT_EQ(resets, 1) << "the node's own request";
    fader->transportStarted();
    EXPECT_EQ(resets, 1) << "a request serves once";

    processor.settings.setProperty(playbackSettingsKeys().NODE_START_RESET, true);
    // The same fader object sees the change without being built again.
    EXPECT_TRUE(fader->isStartResetEnabled()) << "the copy follows the settings tree";
    fader->transportStarted();
    EXPECT_EQ(resets, 2);
    const auto out = run(*fader, 2);
    EXPECT_EQ(out.front(), 1.0f) << "no fade";
}

// A host that plays again within a stop's fade (a quick stop and start, a
// block reported stopped during a locate): the fade's reset comes at the
// start, before the new play's notes, never later on top of them.
TEST_F(PlaybackResetFaderTest, AStartDuringAStopsFadeResetsAtOnceAndRisesFromSilence)
{
    struct Case
    {
        const char* name;
        // One block is 256 of the 1764 ramp samples, so the output is still falling. Eight blocks
        // are 2048, so the fade-out is over and its reset has run.
        int blocksAfterStop; // 1: falling; 8: past the reset, rising
        int resetsAtStart;
    };
    for (const auto& c : {Case{"falling", 1, 1}, Case{"rising", 8, 0}})
    {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the count has to start again for each.
        resets = 0;
        const auto fader = makeFader();
        run(*fader, 2);
        fader->transportStopped();
        run(*fader, c.blocksAfterStop);
        const int before = resets;
        fader->transportStarted();
        // While falling, the reset is still owed and the start has to carry it out. While rising
        // it has already run, and a second one is wrong. Either way the total is one.
        EXPECT_EQ(resets - before, c.resetsAtStart) << "the stop's reset, once, at the start";
        state.fill(1.0f); // what the new play sets up
        const auto out = run(*fader, 40);
        EXPECT_EQ(resets, 1) << "no reset after the start";
        EXPECT_EQ(state[10], 1.0f);
        // In the rising case at most 2048 - 1764 = 284 ramp samples have passed, so each gain is
        // at most about 0.16 and their product about 0.03.
        EXPECT_LT(out.front(), 0.5f) << "rises from silence";
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_GE(out[i], out[i - 1]) << "never falls again, sample " << i;
        EXPECT_EQ(out.back(), 1.0f);
        EXPECT_TRUE(fader->inputFade.isOpen() && fader->outputFade.isOpen());
    }
}

TEST(PlaybackResetFader, WithoutASettingsStoreTheDefaultsHold)
{
    tessaly::test::FakeProcessorInterface processor;
    QXVProcessorAccess node(&processor);
    QXVPlaybackResetFader fader(node, {});
    EXPECT_TRUE(fader.isStopResetEnabled());
    EXPECT_FALSE(fader.isStartResetEnabled());
    EXPECT_EQ(fader.processorInterface, &processor);
    fader.prepare(48000.0f, 128.0f);
    fader.transportStopped();
    // At 48000 the ramp is 1920 samples, so this single buffer carries the input fade to its end,
    // with no callback there to run.
    auto buffer = ones(2, 4000);
    fader.processInput(buffer);
    EXPECT_TRUE(fader.inputFade.isClosed) << "an empty callback is skipped";
}

TEST_F(PlaybackResetFaderTest, AFaderBuiltOffTheMessageThreadFollowsTheSettingsFromThere)
{
    const auto& keys = playbackSettingsKeys();
    std::unique_ptr<QXVPlaybackResetFader> fader;
    std::thread builder([&] { fader = makeFader(); });
    // The join makes sure the fader is complete before this thread reads it. Its settings are
    // already right here, before the message loop has run.
    builder.join();
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(fader->isStopResetEnabled());

    // Its listener is added on the message thread; a change then reaches it.
    tessaly::test::runMessageLoopFor(20);
    processor.settings.setProperty(keys.NODE_STOP_RESET, false);
    EXPECT_FALSE(fader->isStopResetEnabled());

    // Gone before its listener was added: the queued call finds nothing.
    std::thread second([&] { makeFader().reset(); });
    second.join();
    // Nothing is asserted afterwards: the check is that the queued call runs without touching the
    // destroyed fader.
    tessaly::test::runMessageLoopFor(20);
}
