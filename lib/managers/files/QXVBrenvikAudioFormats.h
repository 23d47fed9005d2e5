#pragma once

#include "constants/QXVDspUnitConstants.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// What a reader made from outside data must describe before anyone sizes a
// buffer by it: a finite rate within the limits, one to maxChannels channels
// and a length that is neither negative nor beyond maxFrames.
namespace QXVAudioReaderCheck
{
inline constexpr double minSampleRate = 1000.0;
inline constexpr double maxSampleRate = 768000.0;
inline constexpr unsigned int maxChannels = 32;
inline constexpr juce::int64 maxFrames = 0x7fffffff;

// Empty when the reader may be used, else the reason.
juce::String findProblem(const juce::AudioFormatReader& reader);

// For an uncompressed stream of `streamBytes` bytes: limits the reader's
// length to the frames those bytes can hold, its header counted as data (a
// header may claim far more; the few frames beyond the end read as silence).
// True when it had to.
bool limitLengthToStream(juce::AudioFormatReader& reader, juce::int64 streamBytes);
} // namespace QXVAudioReaderCheck

// A read-only content format: the stream is unscrambled (QXVCipherStreamInput)
// and handed to the framework's decoders in turn. A reader that fails the
// checks above is refused with a WARN line; nothing of it is kept.
class QXVDelegatingAudioFormat : public juce::AudioFormat
{
public:
    QXVDelegatingAudioFormat(const juce::String& name, const juce::StringArray& extensions);

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

protected:
    struct Decoder
    {
        juce::AudioFormat* format = nullptr;
        bool uncompressed = false; // its length can be checked against the stream's size
    };
    // In the order they are tried; set by the subclass's constructor.
    std::vector<Decoder> decoders;
};

// Content WAV files: samples (".rz_wav") and wavetables (".rz_table").
class QXVBrenvikWavFormat : public QXVDelegatingAudioFormat
{
public:
    QXVBrenvikWavFormat() : QXVDelegatingAudioFormat("Brenvik Audio Wav", wavContentExtensions())
    {
        decoders = {{&wav, true}};
    }

private:
    juce::WavAudioFormat wav;
};

// Content MP3 files (".rz_mp3", the previews), decoded by the framework's MP3
// format or, for a preview stored as WAV, its WAV format. WAV is tried first:
// the MP3 decoder finds frames in almost any bytes.
class QXVBrenvikMP3Format : public QXVDelegatingAudioFormat
{
public:
    QXVBrenvikMP3Format() : QXVDelegatingAudioFormat("Brenvik Audio Mp3", mp3ContentExtensions())
    {
        decoders = {{&wav, true}, {&mp3, false}};
    }

private:
    juce::MP3AudioFormat mp3;
    juce::WavAudioFormat wav;
};
