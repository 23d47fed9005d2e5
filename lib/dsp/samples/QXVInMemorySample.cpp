/*
 * Loads an audio file into a float buffer in memory, converts it to another rate on request, or
 * takes over audio made elsewhere. Loading and conversion fill a local buffer first and pass it to
 * adoptBuffer only once complete, so a failure on the way leaves the present audio and rate as
 * they were. Size limits are checked before memory is requested, and failures while reading or
 * converting are logged with the file's path.
 */
#include "QXVInMemorySample.h"

#include "core/QXVLog.h"
#include "managers/files/QXVContentFiles.h"

#include <dlfcn.h>
#include <soxr.h>

#include <cmath>
#include <new>

namespace
{
// The resampler library brings in the OpenMP runtime, whose start-up
// allocations are lost whenever a host unloads the plug-in and the runtime
// with it. Kept resident once loaded, the runtime starts once per process and
// its memory stays reachable.
const bool openMpRuntimeResident = []
{ return dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr; }();

// The frame limit is the largest int, because buffers take int sizes. The byte limit is divided by
// the sample size, so the product is compared in samples.
bool fitsBuffer(std::int64_t channels, std::int64_t frames) noexcept
{
    return channels > 0 && frames >= 0 && frames <= 0x7fffffff &&
           channels * frames <= QXVInMemorySample::maxBufferBytes / static_cast<std::int64_t>(sizeof(float));
}

// A cleared buffer, or false when it cannot be had.
bool makeBuffer(juce::AudioBuffer<float>& audio, int channels, int frames)
{
    try
    {
        audio.setSize(channels, frames);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // setSize does not zero new memory by default. Taking the write pointer also drops the
    // buffer's clear mark, so later operations treat its contents as real audio.
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::clear(audio.getWritePointer(channel), frames);
    return true;
}
} // namespace

QXVInMemorySample::QXVInMemorySample(juce::AudioFormatManager* formats) : formatManager(formats) {}

QXVInMemorySample::~QXVInMemorySample() = default;

// Returns one of this class's codes or the reader status cast to int. A failed load leaves loaded
// false, while the buffer and length still describe the previous audio.
int QXVInMemorySample::loadFromFile(const juce::String& path)
{
    using QXVIOHelpers::Status;
    loaded = false;
    // juce::File expects an absolute path, so relative ones are turned away before one is
    // constructed.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return notFound;
    const juce::File candidate(path);
    if (!candidate.exists())
        return notFound;
    // The path exists here but may be a directory: that reports notFound, a real file with an
    // unknown extension unsupportedFormat.
    if (formatManager == nullptr ||
        formatManager->findFormatForFileExtension(candidate.getFileExtension()) == nullptr)
        return candidate.existsAsFile() ? unsupportedFormat : notFound;

    file = candidate;
    std::unique_ptr<juce::AudioFormatReader> made;
    const auto status =
        QXVContentFiles::openAudioReader(*formatManager, candidate, QXVContentFiles::ReadRules::sample, made);
    // Moved before the status check, so the previous file's reader is released even when opening
    // fails.
    reader = std::move(made);
    if (status != Status::Success)
        return static_cast<int>(status);

    if (!readIntoMemory())
        return QXVContentFiles::isWritable(candidate) ? unreadable : unreadableReadOnly;
    loaded = true;
    return loadedOk;
}

// Needs file and reader set by loadFromFile. The rate and audio members change together at the
// end, after the last early return.
bool QXVInMemorySample::readIntoMemory()
{
    if (reader == nullptr)
        return false;
    const auto channels = static_cast<std::int64_t>(reader->numChannels);
    const std::int64_t frames = reader->lengthInSamples;
    if (!fitsBuffer(channels, frames))
    {
        writeLogLineDirect("Sample refused: " + juce::String(channels) + " channels of " +
                               juce::String(frames) +
                               " frames exceed the memory limit: " + file.getFullPathName(),
                           QXVLogLevel::WARN);
        return false;
    }

    juce::AudioBuffer<float> read;
    const int channelsRead = static_cast<int>(channels);
    const int framesRead = static_cast<int>(frames);
    if (!makeBuffer(read, channelsRead, framesRead))
    {
        writeLogLineDirect("No memory for a sample of " + juce::String(framesRead) +
                               " frames: " + file.getFullPathName(),
                           QXVLogLevel::WARN);
        return false;
    }
    // A file of zero frames skips the read and is adopted as an empty sample.
    if (framesRead > 0 && !reader->read(read.getArrayOfWritePointers(), channelsRead, 0, framesRead))
    {
        writeLogLineDirect("Sample file could not be read: " + file.getFullPathName(), QXVLogLevel::WARN);
        return false;
    }

    // Replacements are summed over all channels, so a damaged file logs one line instead of one
    // per channel.
    int replaced = 0;
    for (int channel = 0; channel < channelsRead; ++channel)
        replaced += QXVContentFiles::replaceNonFinite(read.getWritePointer(channel), framesRead);
    if (replaced > 0)
        writeLogLineDirect(juce::String(replaced) +
                               " samples that were not finite were set to 0: " + file.getFullPathName(),
                           QXVLogLevel::WARN);

    sampleRate = static_cast<float>(reader->sampleRate);
    adoptBuffer(std::move(read));
    return true;
}

// Converts the audio now in memory, not the file, so a second call starts from the already
// converted result. The negated comparisons also turn away rates that are not a number.
void QXVInMemorySample::resampleTo(float newRate)
{
    if (!loaded || length <= 0 || !(newRate > 0.0f) || !std::isfinite(newRate) || newRate == sampleRate ||
        !(sampleRate > 0.0f))
        return;

    // Multiplied before dividing, so that whole seconds convert exactly.
    const double wanted = std::ceil(static_cast<double>(length) * static_cast<double>(newRate) /
                                    static_cast<double>(sampleRate));
    const int channels = channelCount;
    // The range test comes first, so the cast to an integer is defined.
    if (!(wanted <= 2147483647.0) || !fitsBuffer(channels, static_cast<std::int64_t>(wanted)))
    {
        writeLogLineDirect("Sample conversion to " + juce::String(newRate) +
                               " Hz refused: the result exceeds the memory limit: " + file.getFullPathName(),
                           QXVLogLevel::WARN);
        return;
    }
    const int newLength = static_cast<int>(wanted);

    juce::AudioBuffer<float> converted;
    if (!makeBuffer(converted, channels, newLength))
    {
        writeLogLineDirect("No memory to convert a sample of " + juce::String(newLength) +
                               " frames: " + file.getFullPathName(),
                           QXVLogLevel::WARN);
        return;
    }

    // Each channel is converted on its own with a channel count of 1, so the interleaved format is
    // simply a plain float array.
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec(SOXR_24_BITQ, 0);
    for (int channel = 0; channel < channels; ++channel)
    {
        size_t produced = 0;
        // Output frames the converter does not fill keep the zeros written by makeBuffer.
        const auto error = soxr_oneshot(static_cast<double>(sampleRate), static_cast<double>(newRate), 1,
                                        buffer.getReadPointer(channel), static_cast<size_t>(length), nullptr,
                                        converted.getWritePointer(channel), static_cast<size_t>(newLength),
                                        &produced, &io, &quality, nullptr);
        if (error != nullptr)
        {
            writeLogLineDirect(juce::String("Sample conversion failed (") + error +
                                   "): " + file.getFullPathName(),
                               QXVLogLevel::WARN);
            return;
        }
    }

    // Reached only when all channels succeeded, so rate and audio never disagree after a failed
    // conversion.
    sampleRate = newRate;
    adoptBuffer(std::move(converted));
}

// An unusable rate keeps the previous one. Even an empty buffer counts as loaded; resampleTo then
// stops at its length test.
void QXVInMemorySample::setAudio(juce::AudioBuffer<float> audio, float rate)
{
    if (rate > 0.0f && std::isfinite(rate))
        sampleRate = rate;
    adoptBuffer(std::move(audio));
    loaded = true;
}

// Moving the buffer invalidates pointers into the old audio, so the count, length and channel
// pointers are all renewed here. The second pointer is given for exactly two channels: mono and
// six-channel audio both pass null, though the buffer keeps all six.
void QXVInMemorySample::adoptBuffer(juce::AudioBuffer<float>&& audio)
{
    buffer = std::move(audio);
    channelCount = buffer.getNumChannels();
    length = channelCount > 0 ? buffer.getNumSamples() : 0;
    setChannelData(length, channelCount > 0 ? buffer.getReadPointer(0) : nullptr,
                   channelCount == 2 ? buffer.getReadPointer(1) : nullptr);
}
