#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// An audio sample held in memory.
class QXVInMemorySample
{
public:
    explicit QXVInMemorySample(juce::AudioFormatManager* formats) : formatManager(formats) {}

    bool isLoaded() const noexcept { return loaded; }
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    int getLength() const noexcept { return buffer.getNumSamples(); }

    // Takes decoded audio as the sample's content.
    void setAudio(juce::AudioBuffer<float> audio)
    {
        buffer = std::move(audio);
        loaded = true;
    }

private:
    juce::AudioFormatManager* formatManager = nullptr;
    juce::AudioBuffer<float> buffer;
    bool loaded = false;
};
