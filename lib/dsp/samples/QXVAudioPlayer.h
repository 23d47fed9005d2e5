#pragma once

#include "dsp/samples/QXVInMemorySample.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

// The browser preview's player: the loaded sample, the read position and a
// short two-channel fade buffer. When the preview jumps while it plays, the
// audio that would have followed at the old position is captured into the
// fade buffer first, so that it can be faded out under the new audio.
//
// Threads: the preview node sizes the fade buffer at prepare and calls
// renderNextBlock and swapSample at the start of its own block, on the audio
// thread; nothing here locks.
class QXVAudioPlayer
{
public:
    using Callback = std::function<void()>;

    // Owns the sample and both callbacks from now on.
    QXVAudioPlayer(std::unique_ptr<QXVInMemorySample> sample, double fadeTimeSeconds,
                   Callback onPlaybackStarted, Callback onPlaybackFinished);

    // Two channels of int(fade time x sample rate) samples, silent. Allocates:
    // at prepare only.
    void prepareFadeBuffer(double sampleRate);

    // Copies up to one fade buffer's length of the sample from the read
    // position into the fade buffer: the sample's channel 0 into fade channel
    // 0, its channel min(channels, 2) - 1 into fade channel 1. What the sample
    // cannot fill stays silent; an already silent buffer is not cleared again.
    // The read position does not move. Allocates nothing.
    void renderNextBlock() noexcept;

    const juce::AudioBuffer<float>& getFadeBuffer() const noexcept { return fadeBuffer; }
    double getFadeTime() const noexcept { return fadeTime; }

    int getReadPosition() const noexcept { return readPosition; }
    void setReadPosition(int position) noexcept { readPosition = position; }

    QXVInMemorySample& getSample() noexcept { return *sample; }
    // Replaces the sample; the previous one is destroyed.
    void setSample(std::unique_ptr<QXVInMemorySample> newSample);
    // Replaces the sample with a non-null one and hands the previous one back
    // (for the audio thread, which must not free it). Null is refused: the
    // sample stays and null comes back. Allocates and frees nothing.
    std::unique_ptr<QXVInMemorySample> swapSample(std::unique_ptr<QXVInMemorySample> newSample) noexcept;

    const Callback& getOnPlaybackStarted() const noexcept { return onPlaybackStarted; }
    const Callback& getOnPlaybackFinished() const noexcept { return onPlaybackFinished; }

private:
    std::unique_ptr<QXVInMemorySample> sample;
    double fadeTime = 0.05;
    int readPosition = 0;
    juce::AudioBuffer<float> fadeBuffer;
    Callback onPlaybackStarted;
    Callback onPlaybackFinished;
};
