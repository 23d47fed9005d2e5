#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The time warp's cached fade window, one per wavetable, kept between calls.
struct QXVFrameFadeWindow
{
    QXVFrameFadeWindow() noexcept { window.fill(1.0f); }

    float lastFade = -1.0f; // the fade width the window was computed for
    std::array<float, 2048> window{};
};

// The wave effect of a wavetable frame: rewrites the 2048 samples of channel 0
// of `frame` (one period of the waveform) in place by the mode (0 = none) at
// the amount (held to -1..1), then tapers both ends by the fade window of
// width `fade` (0 or less: no fade). Runs inside the wavetable's rebuild,
// before the spectral warp; allocation-free.
//
// The modes and the fade step are not built yet: the frame passes unchanged.
void applyTimeWarp(QXVFrameFadeWindow& fadeWindow, juce::AudioBuffer<float>& frame, int mode, float amount,
                   float fade) noexcept;
