/*
 * Checks the player's fade buffer, which renderNextBlock fills with the audio that follows the
 * read position, without moving that position. The tests build a sample whose values reveal
 * channel and index, prepare a player with a fade of 0.05 seconds, set a position and compare the
 * buffer. The buffer's own cleared flag matters throughout: it tells whether old audio has to be
 * wiped. The last tests cover heap use while rendering and the release of what the player owns.
 */
#include "dsp/samples/QXVAudioPlayer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A sample whose channel c holds (c + 1) * 1000 + i at sample i.
std::unique_ptr<QXVInMemorySample> rampSample(int channels, int length)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, static_cast<float>((c + 1) * 1000 + i));
    auto sample = std::make_unique<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio));
    return sample;
}

// The fade buffer has no size until prepareFadeBuffer learns the rate, so this comes before any
// rendering. A null sample is allowed and stands for a player with nothing to play.
std::unique_ptr<QXVAudioPlayer> preparedPlayer(std::unique_ptr<QXVInMemorySample> sample,
                                               double rate = 44100.0)
{
    auto player = std::make_unique<QXVAudioPlayer>(std::move(sample), 0.05, nullptr, nullptr);
    player->prepareFadeBuffer(rate);
    return player;
}

bool isSilent(const juce::AudioBuffer<float>& buffer, int from = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample(c, i) != 0.0f)
                return false;
    return true;
}
} // namespace

TEST(AudioPlayerFade, BufferIsSizedForTheFadeTime)
{
    // The length is 0.05 seconds times the rate: 0.05 * 44100 = 2205 frames.
    const std::pair<double, int> rates[] = {{44100.0, 2205}, {48000.0, 2400}, {96000.0, 4800}};
    for (const auto& [rate, frames] : rates)
    {
        auto player = preparedPlayer(nullptr, rate);
        EXPECT_EQ(player->getFadeBuffer().getNumChannels(), 2) << rate;
        EXPECT_EQ(player->getFadeBuffer().getNumSamples(), frames) << rate;
        EXPECT_TRUE(player->getFadeBuffer().hasBeenCleared()) << rate;
    }
    EXPECT_EQ(preparedPlayer(nullptr, 0.0)->getFadeBuffer().getNumSamples(), 0);
}

TEST(AudioPlayerFade, CapturesWhatFollowsTheReadPosition)
{
    auto player = preparedPlayer(rampSample(2, 10000));
    player->setReadPosition(300);
    player->renderNextBlock();
    const auto& fade = player->getFadeBuffer();
    EXPECT_FALSE(fade.hasBeenCleared());
    // Index 2204 is the last frame of the buffer. On channel 0 it holds 1000 + 300 + 2204 = 3504.
    for (int i : {0, 1, 1000, 2204})
    {
        EXPECT_EQ(fade.getSample(0, i), 1000.0f + 300 + i) << i;
        EXPECT_EQ(fade.getSample(1, i), 2000.0f + 300 + i) << i;
    }
    EXPECT_EQ(player->getReadPosition(), 300);
}

TEST(AudioPlayerFade, ChannelsOfMonoAndWiderSamples)
{
    auto mono = preparedPlayer(rampSample(1, 5000));
    mono->renderNextBlock();
    // A mono sample fills both channels of the buffer, while a wider one gives only its first two.
    for (int i = 0; i < 2205; i += 441)
        EXPECT_EQ(mono->getFadeBuffer().getSample(1, i), mono->getFadeBuffer().getSample(0, i)) << i;
    EXPECT_EQ(mono->getFadeBuffer().getSample(1, 5), 1005.0f);

    auto wide = preparedPlayer(rampSample(3, 5000));
    wide->renderNextBlock();
    EXPECT_EQ(wide->getFadeBuffer().getNumChannels(), 2);
    EXPECT_EQ(wide->getFadeBuffer().getSample(0, 7), 1007.0f);
    EXPECT_EQ(wide->getFadeBuffer().getSample(1, 7), 2007.0f);
}

TEST(AudioPlayerFade, NearTheEndTheRestStaysSilent)
{
    auto player = preparedPlayer(rampSample(2, 1000));
    // This first render leaves audio in frames 0 to 999. The second has only 100 frames to copy,
    // so frames 100 to 999 would keep old audio if the rest were not cleared.
    player->renderNextBlock(); // the first 1000 frames hold audio
    player->setReadPosition(900);
    player->renderNextBlock();
    const auto& fade = player->getFadeBuffer();
    EXPECT_EQ(fade.getSample(0, 0), 1900.0f);
    // The last frame of the sample: 2000 + 999.
    EXPECT_EQ(fade.getSample(1, 99), 2999.0f);
    EXPECT_TRUE(isSilent(fade, 100));
}

TEST(AudioPlayerFade, AtOrPastTheEndTheBufferIsSilent)
{
    // Position 1000 is the first one past the end of a 1000-frame sample, the edge where nothing
    // is left to copy.
    for (const int position : {1000, 1001, 50000})
    {
        auto player = preparedPlayer(rampSample(2, 1000));
        player->setReadPosition(10);
        // Rendering from position 10 first puts audio in the buffer, so the silence afterwards
        // proves that it was wiped.
        player->renderNextBlock();
        player->setReadPosition(position);
        player->renderNextBlock();
        EXPECT_TRUE(isSilent(player->getFadeBuffer())) << position;
        EXPECT_TRUE(player->getFadeBuffer().hasBeenCleared()) << position;
    }
    auto empty = preparedPlayer(nullptr);
    empty->renderNextBlock();
    EXPECT_TRUE(isSilent(empty->getFadeBuffer()));
}

TEST(AudioPlayerFade, AClearBufferIsNotClearedAgain)
{
    auto player = preparedPlayer(rampSample(2, 100));
    player->setReadPosition(100);
    player->renderNextBlock();
    ASSERT_TRUE(player->getFadeBuffer().hasBeenCleared());

    // A mark left behind the flag's back survives a second call with no new audio.
    auto* raw = const_cast<float*>(player->getFadeBuffer().getReadPointer(0));
    raw[3] = 0.25f;
    player->renderNextBlock();
    EXPECT_TRUE(player->getFadeBuffer().hasBeenCleared());
    EXPECT_EQ(player->getFadeBuffer().getSample(0, 3), 0.25f);
}

TEST(AudioPlayerFade, ASilentSampleLeavesAClearBufferUntouched)
{
    juce::AudioBuffer<float> silence(2, 4000);
    silence.clear();
    auto sample = std::make_unique<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(silence));
    auto player = preparedPlayer(std::move(sample));
    player->renderNextBlock();
    EXPECT_TRUE(player->getFadeBuffer().hasBeenCleared());
    EXPECT_TRUE(isSilent(player->getFadeBuffer()));
}

TEST(AudioPlayerFade, RenderingAllocatesNothing)
{
    auto player = preparedPlayer(rampSample(2, 20000));
    player->setReadPosition(123);
    // The three renders take the three paths: a full buffer, the last 1000 frames with the rest
    // cleared, and a position past the end.
    tessaly::test::ScopedAllocationCount allocations;
    player->renderNextBlock();
    player->setReadPosition(19000);
    player->renderNextBlock();
    player->setReadPosition(30000);
    player->renderNextBlock();
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(allocations.frees(), 0u);
}

TEST(AudioPlayerFade, DestroyingThePlayerReleasesWhatItOwns)
{
    // Both callbacks hold a share of a token; only the player keeps them alive.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    {
        QXVAudioPlayer player(
            rampSample(1, 10), 0.05, [token] {}, [token] {});
        token.reset();
        // With the local share given up, one share remains in each of the two callbacks.
        EXPECT_EQ(watch.use_count(), 2);
    }
    EXPECT_TRUE(watch.expired());
}
