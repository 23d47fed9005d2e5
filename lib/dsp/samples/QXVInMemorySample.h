#pragma once

#include "dsp/blocks/QXVSampleBase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

// An audio file held whole in memory as float channels with its rate, so that
// voices and players read it by index without streaming.
//
// Threads: loading and rate conversion run on the caller's thread (never the
// audio thread: they touch the disk and allocate). The object has no lock; the
// owner hands a finished object to the audio thread and never converts one
// that the audio thread reads.
class QXVInMemorySample : public QXVSampleBase
{
public:
    // The load results; the values are those of QXVIOHelpers::Status.
    enum LoadResult
    {
        loadedOk = 0,
        // A format claims the extension but no reader was made (or the audio
        // could not be read), and the file is not writable.
        unreadableReadOnly = 1,
        // The path is empty or not absolute, or names no file.
        notFound = 2,
        // No registered format handles the extension.
        unsupportedFormat = 3,
        // As unreadableReadOnly, but the file is writable.
        unreadable = 4
    };

    // The largest buffer a load or a conversion makes (all channels).
    static constexpr std::int64_t maxBufferBytes = std::int64_t{1} << 30;

    // The formats are not owned; null means no format is known.
    explicit QXVInMemorySample(juce::AudioFormatManager* formats);
    ~QXVInMemorySample() override;
    // The base points into the buffer: a copy would point into the original.
    QXVInMemorySample(const QXVInMemorySample&) = delete;
    QXVInMemorySample& operator=(const QXVInMemorySample&) = delete;

    // Opens the file and reads it whole. Every result but loadedOk leaves the
    // sample unloaded; the audio of an earlier load stays in place. Outside
    // data is checked: readers describing unusable streams count as none, a
    // buffer beyond maxBufferBytes is refused before it is made, frames that
    // are not finite become 0 (each with a WARN line).
    int loadFromFile(const juce::String& path);

    // Reads every channel of the open reader into a new buffer, which replaces
    // the old one only when the read succeeded; what the reader could not
    // fill is 0. False (WARN) for a failed read or a refused size.
    bool readIntoMemory() override;

    // Converts the held audio to `newRate` Hz, every channel, to exactly
    // ceil(length x newRate / rate) frames with the filter delay removed.
    // Nothing happens when nothing is loaded, the rate is already `newRate`,
    // or `newRate` is not a positive finite number; a result beyond
    // maxBufferBytes is refused (WARN). Repeated calls filter again.
    void resampleTo(float newRate);

    bool isLoaded() const noexcept { return loaded; }
    int getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return channelCount; }
    float getSampleRate() const noexcept { return sampleRate; }
    const juce::File& getFile() const noexcept { return file; }
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    // Takes decoded audio as the sample's content at `rate` Hz (0: unknown, no
    // conversion until a rate is given by a load). The play heads read its
    // first channel as the left one and its second (or the first again when
    // there are not exactly two) as the right one.
    void setAudio(juce::AudioBuffer<float> audio, float rate = 0.0f);

private:
    void adoptBuffer(juce::AudioBuffer<float>&& audio);

    int length = 0;
    juce::AudioFormatManager* formatManager = nullptr;
    int channelCount = 0;
    float sampleRate = 0.0f;
    juce::File file;
    bool loaded = false;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> buffer;
};
