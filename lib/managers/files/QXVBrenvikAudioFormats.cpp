/*
 * Opens scrambled audio content by laying a cipher stream over the source and offering it to the
 * decoders in order. The first decoder that returns a reader settles the outcome: its reader is
 * checked and then handed out or refused, and no later decoder is tried. On success the reader
 * owns the cipher stream and, through it, the source. On failure the source is detached first,
 * then deleted or rewound as the caller asked.
 */
#include "QXVBrenvikAudioFormats.h"

#include "QXVCipherStream.h"
#include "core/QXVLog.h"

#include <cmath>
#include <memory>

namespace QXVAudioReaderCheck
{
juce::String findProblem(const juce::AudioFormatReader& reader)
{
    // The isfinite test is needed because a NaN rate would pass both range comparisons.
    if (!std::isfinite(reader.sampleRate) || reader.sampleRate < minSampleRate ||
        reader.sampleRate > maxSampleRate)
        return "sample rate " + juce::String(reader.sampleRate) + " out of range";
    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        return juce::String(reader.numChannels) + " channels";
    if (reader.lengthInSamples < 0 || reader.lengthInSamples > maxFrames)
        return "length " + juce::String(reader.lengthInSamples) + " out of range";
    return {};
}

bool limitLengthToStream(juce::AudioFormatReader& reader, juce::int64 streamBytes)
{
    const auto bytesPerFrame =
        static_cast<juce::int64>(reader.numChannels) * static_cast<juce::int64>(reader.bitsPerSample) / 8;
    // Guards the division: one channel of 4 bits gives 4 / 8 = 0 bytes per frame. A negative byte
    // count, as from a stream of unknown length, leaves the reader's length alone.
    if (bytesPerFrame <= 0 || streamBytes < 0)
        return false;
    // Two channels of 16 bits take 4 bytes per frame, so 4000 bytes hold at most 1000 frames; a
    // claimed 5000 is cut to 1000.
    const auto possible = streamBytes / bytesPerFrame;
    if (reader.lengthInSamples <= possible)
        return false;
    reader.lengthInSamples = possible;
    return true;
}
} // namespace QXVAudioReaderCheck

QXVDelegatingAudioFormat::QXVDelegatingAudioFormat(const juce::String& name,
                                                   const juce::StringArray& extensions)
    : juce::AudioFormat(name, extensions)
{
}

juce::Array<int> QXVDelegatingAudioFormat::getPossibleSampleRates()
{
    return decoders.empty() ? juce::Array<int>() : decoders.front().format->getPossibleSampleRates();
}

juce::Array<int> QXVDelegatingAudioFormat::getPossibleBitDepths()
{
    return decoders.empty() ? juce::Array<int>() : decoders.front().format->getPossibleBitDepths();
}

juce::AudioFormatReader* QXVDelegatingAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                                   bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    const auto start = sourceStream->getPosition();
    const auto streamBytes = sourceStream->getTotalLength();
    // The cipher stream owns the source only once a reader has taken it.
    auto* cipher = new QXVCipherStreamInput(sourceStream, true);
    for (const auto& decoder : decoders)
    {
        // A decoder that declined may already have consumed bytes, so each one starts again from
        // the caller's position.
        cipher->setPosition(start);
        std::unique_ptr<juce::AudioFormatReader> reader(decoder.format->createReaderFor(cipher, false));
        if (reader == nullptr)
            continue;

        const auto problem = QXVAudioReaderCheck::findProblem(*reader);
        if (problem.isEmpty())
        {
            // Counts only the bytes from the start position on. A compressed stream is left out
            // because its byte count does not give its frame count.
            if (decoder.uncompressed &&
                QXVAudioReaderCheck::limitLengthToStream(*reader, streamBytes - start))
                writeLogLineDirect(getFormatName() +
                                       ": the stream holds fewer frames than its header "
                                       "claims; only " +
                                       juce::String(reader->lengthInSamples) + " are read",
                                   QXVLogLevel::WARN);
            return reader.release(); // owns the cipher stream, which owns the source
        }

        writeLogLineDirect(getFormatName() + ": unusable content stream (" + problem + ")",
                           QXVLogLevel::WARN);
        // The reader deletes its stream: keep the source for the caller.
        cipher->releaseSource();
        reader.reset();
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        else
            sourceStream->setPosition(start);
        return nullptr;
    }

    cipher->releaseSource();
    // No reader took the cipher stream, so it is deleted here, after the source was detached from
    // it.
    delete cipher;
    if (deleteStreamIfOpeningFails)
        delete sourceStream;
    else
        sourceStream->setPosition(start);
    return nullptr;
}
