#pragma once

// The factory library's wavetables and samples, made from code: every frame
// and every sample value is computed in double from sums of sines, filtered
// noise of a fixed seed and simple envelopes, so the output is the same on
// every build and machine.

#include <string>
#include <vector>

namespace tessaly::factory
{
inline constexpr int wavetableFrameLength = 2048;
inline constexpr double contentSampleRate = 44100.0;

struct GeneratedWavetable
{
    std::string name;
    std::string family;                     // "Additive", "Formant", "Pulse", "Sync", "Folded"
    std::vector<std::vector<float>> frames; // each wavetableFrameLength samples, peak 0.98
};

struct GeneratedSample
{
    std::string name;
    std::string category;    // a factory tag name: "Drum", "Instrument", "Bass", "Atmosphere", ...
    std::string subcategory; // a factory tag name: "Kick", "Pluck", ...
    bool loop = false;
    // MIDI note of a pitched sample, -1 for none. The product plays a sample
    // at its own pitch on the note of its key in the middle octave (a record
    // keys only the pitch class), so a pitched sample lies at 60 to 71.
    int rootNote = -1;
    int bpm = -1;                             // tempo of a loop, -1 for none
    std::vector<std::vector<float>> channels; // one or two, at contentSampleRate, peak about -1 dBFS
};

std::vector<GeneratedWavetable> makeWavetables();
std::vector<GeneratedSample> makeSamples();
} // namespace tessaly::factory
