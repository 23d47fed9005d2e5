/*
 * Holds one preview sample and copies a short stretch of it, from the read position on, into a
 * two-channel fade buffer. The fade buffer must be sized first, as its length caps each copy. The
 * sample pointer is kept non-null throughout, so rendering dereferences it without a check.
 */
#include "QXVAudioPlayer.h"

QXVAudioPlayer::QXVAudioPlayer(std::unique_ptr<QXVInMemorySample> sampleToPlay, double fadeTimeSeconds,
                               Callback started, Callback finished)
    : sample(std::move(sampleToPlay)), fadeTime(fadeTimeSeconds), fadeBuffer(2, 0),
      onPlaybackStarted(std::move(started)), onPlaybackFinished(std::move(finished))
{
    if (sample == nullptr)
        sample = std::make_unique<QXVInMemorySample>(nullptr);
}

void QXVAudioPlayer::prepareFadeBuffer(double sampleRate)
{
    const double frames = fadeTime * sampleRate;
    // Lengths that are not positive, not a number or too large for the cast give an empty buffer;
    // 0.05 s at 44100 Hz gives 2205.
    const int length = frames > 0.0 && frames < 1.0e9 ? static_cast<int>(frames) : 0;
    fadeBuffer.setSize(2, length);
    // clear() skips a buffer marked clear, so the mark is removed to force real zeroing.
    fadeBuffer.setNotClear();
    fadeBuffer.clear();
}

void QXVAudioPlayer::setSample(std::unique_ptr<QXVInMemorySample> newSample)
{
    sample = newSample != nullptr ? std::move(newSample) : std::make_unique<QXVInMemorySample>(nullptr);
}

std::unique_ptr<QXVInMemorySample>
QXVAudioPlayer::swapSample(std::unique_ptr<QXVInMemorySample> newSample) noexcept
{
    if (newSample != nullptr)
        sample.swap(newSample);
    return newSample;
}

void QXVAudioPlayer::renderNextBlock() noexcept
{
    // Does nothing when the buffer is already marked clear.
    fadeBuffer.clear();

    const auto& source = sample->getBuffer();
    const int channels = source.getNumChannels();
    if (channels == 0 || readPosition < 0)
        return;
    // A position past the end makes the difference negative, which is limited to 0.
    const int count = juce::jlimit(0, fadeBuffer.getNumSamples(), source.getNumSamples() - readPosition);
    if (count == 0)
        return;

    // copyFrom skips a silent source, zeroing the range only if the
    // destination is not marked clear.
    fadeBuffer.copyFrom(0, 0, source, 0, readPosition, count);
    // Mono gives index 0, so both fade channels get the same audio.
    fadeBuffer.copyFrom(1, 0, source, juce::jmin(channels, 2) - 1, readPosition, count);
}
