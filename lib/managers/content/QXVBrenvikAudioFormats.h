/*
 * Presents JUCE decoders under the content formats' own names and extensions, for reading only.
 * The base class gives name and extensions to juce::AudioFormat and sends reader creation and the
 * rate and depth queries to a decoder it holds by reference. Each concrete format owns that
 * decoder as a member and passes it up.
 */
#pragma once

#include "constants/QXVDspUnitConstants.h"

#include <juce_audio_formats/juce_audio_formats.h>

// A read-only content format that hands decoding to one of the framework's formats.
class QXVDelegatingAudioFormat : public juce::AudioFormat
{
public:
    QXVDelegatingAudioFormat(const juce::String& name, const juce::StringArray& extensions,
                             juce::AudioFormat& decoder)
        : juce::AudioFormat(name, extensions), decoderFormat(decoder)
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return decoderFormat.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return decoderFormat.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override
    {
        return decoderFormat.createReaderFor(sourceStream, deleteStreamIfOpeningFails);
    }
    // A null writer means writing is unsupported; the output stream is untouched and stays with
    // the caller.
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    // Not owned: the decoder must live as long as this object, which a member of the derived class
    // does.
    juce::AudioFormat& decoderFormat;
};

// Content WAV files ("Brenvik Audio Wav").
class QXVBrenvikWavFormat : public QXVDelegatingAudioFormat
{
public:
    // The base is constructed before wav, so its constructor may only bind the reference, never
    // call the decoder.
    QXVBrenvikWavFormat()
        : QXVDelegatingAudioFormat("Brenvik Audio Wav", juce::StringArray{".wav", ".bwf"}, wav)
    {
    }

private:
    juce::WavAudioFormat wav;
};

// Content MP3 files ("Brenvik Audio Mp3"), decoded by the framework's MP3 and WAV formats.
class QXVBrenvikMP3Format : public QXVDelegatingAudioFormat
{
public:
    QXVBrenvikMP3Format() : QXVDelegatingAudioFormat("Brenvik Audio Mp3", mp3ContentExtensions(), mp3) {}

private:
    juce::MP3AudioFormat mp3;
    juce::WavAudioFormat wav;
};
