#pragma once

#include "core/QXVIOHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The frames of a wavetable file: its first channel cut into consecutive
// blocks of 2048 samples. Frame i holds samples 2048 i .. 2048 i + 2047. A
// frame whose samples are all zero is marked clear. Built once by
// loadFromFile and then only read, shared by every voice that plays it.
struct QXVRawWavetableFrames
{
    static constexpr int frameSize = 2048;
    // Frames beyond this count are not loaded.
    static constexpr int maxFrames = 1024;
    // Samples are held to this magnitude at load.
    static constexpr float maxMagnitude = 64.0f;

    juce::String name{"None"};
    std::vector<juce::AudioBuffer<float>> frames;

    int getNumFrames() const noexcept { return static_cast<int>(frames.size()); }

    // Reads `file` through the first of `formats` that makes a reader for it.
    // Success: `result` points to new frames named after the file without its
    // extension (a file shorter than one frame gives one frame padded with
    // zeros, an empty one a frame of zeros; samples after the last whole frame
    // are dropped). Otherwise `result` is left as it was: NotFound for an empty
    // path, a missing file or a folder; without a reader, UnsupportedFormat when
    // the file may be written and NoWriteAccess when not. Samples that are not
    // finite load as 0 and magnitudes above 64 as 64, with one warning giving
    // their count; of a longer file the first 1024 frames load (warning).
    // Reads the file: never on the audio thread.
    static QXVIOHelpers::Status loadFromFile(juce::AudioFormatManager& formats, const juce::File& file,
                                             std::shared_ptr<QXVRawWavetableFrames>& result);
    // The frames `reader` gives by the rules of loadFromFile, named `name`.
    static std::shared_ptr<QXVRawWavetableFrames> readFrames(juce::AudioFormatReader& reader,
                                                             const juce::String& name);
};

// The built-in table that every wavetable oscillator holds until content is
// installed, and that stands for the default wavetable while its file is
// missing: the frames of the embedded default wavetable file, so that a fresh
// instance plays and draws what a restored one loads from that file. Shared
// while anything holds it; any thread.
std::shared_ptr<const QXVRawWavetableFrames> makeBuiltInWavetableFrames();
