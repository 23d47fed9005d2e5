#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Content audio formats: content files are read through the usual decoders.
class QXVBrenvikWavFormat : public juce::AudioFormat
{
public:
    QXVBrenvikWavFormat();

    juce::Array<int> getPossibleSampleRates() override { return wav.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return wav.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    juce::WavAudioFormat wav;
};

class QXVBrenvikMP3Format : public juce::AudioFormat
{
public:
    QXVBrenvikMP3Format();

    juce::Array<int> getPossibleSampleRates() override { return mp3.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return mp3.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    juce::MP3AudioFormat mp3;
    juce::WavAudioFormat wav;
};
