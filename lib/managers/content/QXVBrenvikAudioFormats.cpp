/*
 * Builds the two content formats and forwards their stream opening to the JUCE decoder each one
 * holds.
 */
#include "QXVBrenvikAudioFormats.h"

// JUCE splits the extension text at whitespace, so this registers both .wav and .bwf.
QXVBrenvikWavFormat::QXVBrenvikWavFormat() : juce::AudioFormat("Brenvik Audio Wav", ".wav .bwf") {}

// On success the returned reader owns the stream; on failure the flag decides whether it is
// deleted.
juce::AudioFormatReader* QXVBrenvikWavFormat::createReaderFor(juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    return wav.createReaderFor(sourceStream, deleteStreamIfOpeningFails);
}

QXVBrenvikMP3Format::QXVBrenvikMP3Format() : juce::AudioFormat("Brenvik Audio Mp3", ".rz_mp3") {}

juce::AudioFormatReader* QXVBrenvikMP3Format::createReaderFor(juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    return mp3.createReaderFor(sourceStream, deleteStreamIfOpeningFails);
}
