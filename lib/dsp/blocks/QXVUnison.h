#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// The layout of up to 16 unison voices from a count, a detune in semitones and
// a stereo width: each voice's pitch ratio (pairs detuned up and down, the
// widest pair first, an odd count adding a centre voice), left and right
// balance gains spreading the pairs across the stereo field, a compensation
// gain for the count, and per mode a phase offset or a time offset per voice.
//
// One smoothed parameter, the width. Each instance belongs to one thread (an
// oscillator's to the audio thread, a display's to the message thread); nothing
// here locks or allocates, painting aside.
class QXVUnison : public QXVDSPBase<1>
{
public:
    static constexpr int maxVoices = 16;

    enum Mode : int
    {
        phaseOffsetMode = 0, // +-1/8 cycle per voice, scaled by the width by the owner
        timeOffsetMode = 1,  // seconds per voice
        noOffsetMode = 2
    };

    QXVUnison() noexcept;

    // Lays out count voices (held to 0..16) at detune D semitones and width W.
    // The same count without jump recomputes only the ratios, and only for a new
    // detune; a new count or jump lays out sides, compensation and offsets too.
    // The width ramps unless jump is set or smoothing is off. offsetShape and
    // offsetScale shape the time offsets (time-offset mode only).
    void setVoices(std::uint64_t newCount, float detune, float newWidth, bool jump, float offsetShape,
                   double offsetScale) noexcept;

    // Steps the smoothed width one sample; when the count or the width moved,
    // writes each voice's balance gain times the compensation into the arrays
    // (16 floats each). Otherwise the arrays are left as they are.
    void updateGains(float* leftOut, float* rightOut) noexcept;

    // The present value of the smoothed width.
    float getSmoothedWidth() const noexcept { return parameters[0].getCurrentValue(); }

    // Draws the layout as a row of vertical lines, upper-detuned voices left of
    // the centre, lower-detuned ones right of it. Message thread.
    void paintVoiceSpread(juce::Graphics& g, int width, int height) const;

    int mode = noOffsetMode;
    std::uint64_t count = 0;
    bool oddCount = false;
    int firstPairIndex = 0;
    float cachedDetune = 0.0f;
    float detuneScale = 1.0f;
    float width = 0.0f;
    float compensation = 1.0f;
    float sideGainA = 0.70710677f;
    float sideGainB = 0.70710677f;
    std::array<float, maxVoices> ratios{};
    std::array<float, maxVoices> phaseOffsets{}; // cycles
    std::array<float, maxVoices> timeOffsets{};  // seconds
    std::array<float, maxVoices> sideLeft{};
    std::array<float, maxVoices> sideRight{};
    std::array<std::uint64_t, 2 * maxVoices> sideSelect{};
    // t to t^(4/3): the pairs' detune positions bend towards the centre.
    juce::NormalisableRange<float> detuneCurve{0.0f, 1.0f};
    std::uint64_t cachedGainCount = 0;
    float cachedGainWidth = -1.0f;
};
