#pragma once

#include <cstdint>

// The settings of one wavetable oscillator and its voice module for one block,
// filled by the voice from the synth node's parameters and state values. The
// module ramps level and pan itself; the oscillator reads the rest (phaseRandom
// only at a note start).
struct QXVWavetableModuleSettings
{
    float level = 0.0f; // dB
    float constant = 1.0f;
    float pan = 0.0f; // -1..1
    float position = 0.0f;
    std::int32_t timeWarpMode = 0;
    float timeWarp = 0.0f;
    std::int32_t spectralWarpMode = 0;
    float spectralWarp = 0.0f;
    float secondWarp = 0.0f; // the spectral warp's second amount, always 0
    float windowShape = 0.0f;
    std::int32_t modType = 0; // 0 phase modulation, 1 amplitude modulation
    float modAmount = 0.0f;   // 0 unless FM is switched on
    std::uint64_t unisonCount = 1;
    float unisonDetune = 0.0f; // semitones
    float unisonSpread = 0.0f; // stereo width 0..1
    float startPhase = 0.0f;   // cycles
    float phaseRandom = 0.0f;  // spread of the random start phases at a note start
    float pitch = 0.0f;        // semitones from the note
    bool interpolateFrames = false;
    bool fundamentalOn = true;
};
