#pragma once

#include "dsp/QXVSampleBase.h"

#include <juce_audio_formats/juce_audio_formats.h>

// An audio sample held in memory.
class QXVInMemorySample : public QXVSampleBase
{
public:
    explicit QXVInMemorySample(juce::AudioFormatManager* formats) : formatManager(formats) {}
    // The base points into the buffer: a copy would point into the original.
    QXVInMemorySample(const QXVInMemorySample&) = delete;
    QXVInMemorySample& operator=(const QXVInMemorySample&) = delete;

    bool isLoaded() const noexcept { return loaded; }
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    int getLength() const noexcept { return buffer.getNumSamples(); }

    // Takes decoded audio as the sample's content; the play heads read its
    // first channel as the left one and its second (or the first again, for a
    // mono sample) as the right one.
    void setAudio(juce::AudioBuffer<float> audio)
    {
        buffer = std::move(audio);
        loaded = true;
        const int channels = buffer.getNumChannels();
        setChannelData(buffer.getNumSamples(), channels > 0 ? buffer.getReadPointer(0) : nullptr,
                       channels > 1 ? buffer.getReadPointer(1) : nullptr);
    }

private:
    juce::AudioFormatManager* formatManager = nullptr;
    juce::AudioBuffer<float> buffer;
    bool loaded = false;
};
