#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The time warp's cached fade window, one per wavetable, kept between calls.
struct QXVFrameFadeWindow
{
    QXVFrameFadeWindow() noexcept { window.fill(1.0f); }

    float lastFade = -1.0f; // the fade width the window was computed for
    std::array<float, 2048> window{};
    int windowBuilds = 0; // how many times the window was computed
};

// The wave effect of a wavetable frame: rewrites the 2048 samples of channel 0
// of `frame` (one period of the waveform, cyclic, index 1024 its centre) in
// place by the mode at the amount, then tapers both ends by the fade window
// of width `fade`. Runs inside the wavetable's rebuild, before the spectral
// warp; allocation-free and lock-free.
//
// Modes (the positions of the wave-effect menu): 0 none; pitch 1 Scan,
// 2 Series, 3 Sync, 4 Press; shape 5 Skew, 6 Bend, 7 Pinch, 8 Twist; time
// 9 Reflect, 10 Flange, 11 Drift, 12 Dense; fold 13 Asym, 14 Sine, 15 Hard,
// 16 Wrap; reduce 17 Crush, 18 Bitwise, 19 Redux, 20 Chop; 21 nothing; 22 a
// centred zoom blended by the samples' own values (stored states only). Any
// other number selects no mode.
//
// The amount is held to -1..1 (not a number counts as 0); its sign picks a
// mode's variant. A fade of 0 or less, or one that is not finite, applies no
// window. Writers take write access (clearing the buffer's cleared flag); a
// call that writes nothing leaves the frame and its flag as they came.
void applyTimeWarp(QXVFrameFadeWindow& fadeWindow, juce::AudioBuffer<float>& frame, int mode, float amount,
                   float fade) noexcept;

// The highest time-warp mode number.
constexpr int kLastTimeWarpMode = 22;
