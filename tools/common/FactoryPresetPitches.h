#pragma once

// Where the factory presets with a sampler or granular source sound: each
// factory sample plays at the key it is played on (its key, from the middle
// octave, is the root its record gives), and a preset's octave setting moves
// the sound by whole octaves from there. Read by the pitch checks of the
// tests and of the console host.

#include <algorithm>
#include <cmath>
#include <vector>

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
    // Further places of the lowest note, in cents from the key: a sung
    // phrase whose grains scan its later notes, or the difference tone of a
    // distorted minor chord (twice its third less its fifth, 221 cents under
    // the root) (0: none).
    double otherPlaces[3] = {};
    // How far under the loudest partial the fundamental may lie, in dB (the
    // distorted chord's spread root reaches some 12 dB under it).
    double rangeDb = 15.0;
    // How many takes the median is taken over (the distorted chord's grains
    // scatter a take's fundamental most: some 5 cents either way, so that
    // its median over 24 takes still strayed by 1.3 cents and now and then
    // passed 5; over 48 by under 1).
    int takes = 8;
    // How many of them may land on no place: the distorted chord's grains now
    // and then sound its intermodulation (its difference tones, spread by the
    // detuned voices, some 30 to 170 cents from the one placed) lowest.
    int strayTakes = 0;
};

// How far the fundamental lies from the nearest place of the preset's lowest
// note, in cents, when the key sounds at keyHz.
inline double centsFromNearestPlace(const PresetPitch& pitch, double hz, double keyHz)
{
    const double cents = 1200.0 * std::log2(hz / keyHz);
    double off = cents;
    for (double place : pitch.otherPlaces)
        if (place != 0.0 && std::abs(cents - place) < std::abs(off))
            off = cents - place;
    return off;
}

// How a preset's pitch is taken: the key held for takeSeconds, again every
// takeSpacingSeconds, its takes times; the preset's pitch is the median of
// the takes' fundamentals from their nearest places. The effects' slow
// modulations (the chorus's, the reverb's and the flanger's cycles of 4 s at
// 120 BPM) move one take's fundamental by up to some 10 cents either way, by
// the phase it meets them at; notes 5 s apart meet them a quarter of a cycle
// further on each time, and a granular preset draws its grains anew (now and
// then a take of the distorted chord's grains lands on one of its other
// difference tones: the median counts it as one take, not by how far it lies).
inline constexpr double takeSeconds = 2.5, takeSpacingSeconds = 5.0;
// How far the median may lie from the key, in cents.
inline constexpr double pitchAllowanceCents = 5.0;
// How far one take may lie from a place: farther, it sounds another note (a
// stray take).
inline constexpr double takeAllowanceCents = 50.0;

// The median of the takes' distances from their places.
inline double medianOfTakes(std::vector<double> offsets)
{
    if (offsets.empty())
        return 0.0;
    std::sort(offsets.begin(), offsets.end());
    const size_t half = offsets.size() / 2;
    return offsets.size() % 2 == 1 ? offsets[half] : 0.5 * (offsets[half - 1] + offsets[half]);
}

// Notes away from C and from the samples' own keys, so that a root off by
// some semitones shows as well as one off by octaves.
inline constexpr PresetPitch pitchedSamplePresets[] = {
    {"Cloud Choir", 64, 0, 3, {300.0, 500.0, 700.0}},
    {"Frozen Pad", 62, 1, 3},
    {"Bell Dust", 64, 0, 3},
    {"Key Scatter", 57, 1, 3},
    {"Arp Grains", 62, 1, 3},
    {"Stab Swarm", 76, -1, 3, {-221.1}, 10.0, 48, 12},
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
