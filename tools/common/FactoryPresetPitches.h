#pragma once

// Where the factory presets with a sampler or granular source sound: each
// factory sample plays at the key it is played on (its key, from the middle
// octave, is the root its record gives), and a preset's octave setting moves
// the sound by whole octaves from there. Read by the pitch checks of the
// tests and of the console host.

namespace tessaly::factory
{
struct PresetPitch
{
    const char* preset;
    int note;   // the key played
    int octave; // where the fundamental sits from the key, in octaves
    // The preset's macro that spreads each grain's pitch at random over some
    // semitones (0: none). It is turned to 0 for the measurement: at its
    // stored setting the grains form a cloud with no single fundamental.
    int scatterMacro = 0;
    // Further places of the lowest note, in semitones from the key: a sung
    // phrase whose grains scan its later notes, or the difference tone a
    // distorted minor chord makes a tone under its root (0: none).
    int otherSteps[3] = {};
    // How far under the loudest partial the fundamental may lie, in dB (the
    // distorted chord's spread root reaches some 12 dB under it).
    double rangeDb = 15.0;
};

// Notes away from C and from the samples' own keys, so that a root off by
// some semitones shows as well as one off by octaves.
inline constexpr PresetPitch pitchedSamplePresets[] = {
    {"Cloud Choir", 64, 0, 3, {3, 5, 7}},
    {"Frozen Pad", 62, 1, 3},
    {"Bell Dust", 64, 0, 3},
    {"Key Scatter", 57, 1, 3},
    {"Arp Grains", 62, 1, 3},
    {"Stab Swarm", 76, -1, 3, {-2}, 10.0},
    {"Felt Keys", 76, 0},
    {"Nylon Strings", 64, 0},
    {"Crystal Bell", 76, -1},
    {"Minor Chords", 62, 0},
    {"Plucked Bass", 45, 0},
    {"Wide Pad Loop", 62, 0},
    {"Choir Keys", 64, 0},
};

// The presets on an unpitched sample (drums, noise): their samples carry no key.
inline constexpr const char* unpitchedSamplePresets[] = {"Wind Bed", "Shaker Rain", "Beat Keys"};
} // namespace tessaly::factory
