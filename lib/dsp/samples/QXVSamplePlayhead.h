#pragma once

#include <cstdint>

// The loop-seam gains of a play head at its present position.
struct QXVLoopFadeGains
{
    std::uint8_t active = 0;   // a seam gain applies here
    std::uint8_t fadeOnly = 0; // only the main read is weighted; no partner read is added
    double partnerPosition = 0.0;
    float partnerGain = 0.0f;
    float mainGain = 1.0f;
};

// One playback position inside a loaded sample, moved through a region in one
// of three modes: one-shot (0: start to end once), loop (1: start to end, then
// the loop region again and again) and ping-pong (2: start to end, then back
// and forth between the loop start and the end). A plain value that owns
// nothing; its owner writes the region and keeps endSample >= startSample + 2,
// loopStartSample <= endSample - 2 (so loopLength >= 2), crossfadeLength <=
// loopLength (in loop mode also <= loopStartSample), and the fades within the
// region. Everything here is allocation-free; straight travel is one addition
// and one comparison.
struct QXVSamplePlayhead
{
    enum Mode : std::int32_t
    {
        oneShot = 0,
        loop = 1,
        pingPong = 2
    };

    double position = 0.0;            // frames, fractional
    std::int32_t endSample = 0;       // one-shot stops at endSample - 1; loops turn at endSample
    std::int32_t startSample = 0;     // where a reset head begins
    std::int32_t loopStartSample = 0; // first frame of the loop
    std::int32_t fadeInLength = 0;    // frames
    std::int32_t fadeOutLength = 0;   // frames
    std::int32_t crossfadeLength = 0; // loop-seam length in frames
    std::int32_t loopLength = 0;      // endSample - loopStartSample
    std::uint8_t isFirstPass = 1;     // from reset until the first wrap or bounce at the end
    std::uint8_t hasLooped = 0;       // from the first wrap or bounce at the end
    std::uint8_t hasBouncedAtEnd = 0; // from the first ping-pong bounce at the end
    std::int32_t mode = oneShot;
    std::int32_t isReversed = 0; // a ping-pong head travelling backwards

    // Moves the position by `increment` frames (not negative) and applies the
    // mode's rule at the region's edges. False only for a one-shot head that has
    // reached its last frame (and from then on). An advance by 0 re-validates a
    // head after its region changed.
    bool advance(double increment) noexcept;

    // The seam gains for the stored position; `readPosition` (where the caller
    // reads, perhaps with a modulation offset) only places the partner read.
    void getFadeGains(QXVLoopFadeGains& gains, double readPosition) const noexcept;

    // Fade-in times fade-out gain at the stored position. Loop and ping-pong
    // heads never fade out; the fade-in plays on the first pass only.
    float getFadeInOutGain() const noexcept;

    // First pass, forwards, at startSample.
    void reset() noexcept;

    // Idempotent. One-shot returns the flags to the first-pass state without
    // moving the position and drops the seam; loop holds the seam within the
    // loop start; both travel forwards.
    void setMode(std::int32_t newMode) noexcept;
};
