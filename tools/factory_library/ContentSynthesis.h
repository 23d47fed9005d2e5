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
    int rootNote = -1;                        // MIDI note of a pitched sample, -1 for none
    int bpm = -1;                             // tempo of a loop, -1 for none
    std::vector<std::vector<float>> channels; // one or two, at contentSampleRate, peak about -1 dBFS
};

std::vector<GeneratedWavetable> makeWavetables();
std::vector<GeneratedSample> makeSamples();
} // namespace tessaly::factory
