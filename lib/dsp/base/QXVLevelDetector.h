#pragma once

#include <cmath>

// Turns a stream of magnitudes into a smoothed level with separate attack and
// release, in one of four modes, and pulls very small levels to 0 instead of
// letting them linger as denormal numbers. Owners set the coefficients as
// exp(coefficientNumerator / steps). Audio thread only.
//   mode 0, 1: one pole, the attack coefficient while the input is above the level
//   mode 2:    a peak held with the release coefficient, smoothed with the attack
//   mode 3:    the same with the peak itself released through a one-pole
class QXVLevelDetector
{
public:
    // One step on |magnitude| (a non-finite magnitude counts as 0); returns the new level.
    float processSample(float magnitude) noexcept;

    // Values below the smallest normal float become 0; up to 1.6e-5 they are
    // pulled towards 0 quadratically; larger ones are kept.
    static float shape(float value) noexcept;

    // exp(coefficientNumerator / steps), 0 for steps of 0 or less.
    float coefficientFor(float steps) const noexcept;
    // Attack and release times in steps; a coefficient is recomputed only when
    // its step count changed (or was unordered).
    void setSteps(float attack, float release) noexcept;

    // Counts steps against a new rate from a level of 0 (the owner sets its coefficients again).
    void restart(float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        envelope = 0.0f;
        peak = 0.0f;
    }

    float coefficientNumerator = -1.0f;
    float envelope = 0.0f;
    float peak = 0.0f;
    int mode = 3;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float attackSteps = -1.0f;
    float releaseSteps = -1.0f;
    float sampleRate = 44100.0f;
};

// The envelope follower of the envelope-follower modulator and the filter
// effect: one detector stepped once per block on the block's peaks, with
// attack and release in seconds, returning a unipolar control value scaled by
// a level (negative inverts). Audio thread only.
class QXVEnvelopeFollowerCore
{
public:
    // The rate the detector counts steps against; recomputes the coefficients.
    void prepare(float sampleRate) noexcept;

    // Stores the times and level, sets mode 2 and recomputes the coefficients that changed.
    void setTimes(float attackSeconds, float releaseSeconds, float level) noexcept;

    // The per-block step: takes up a changed block length, runs one detector
    // step on the larger of the two magnitudes and returns the control value (0..1).
    float setRateDivisor(float left, float right, int blockLength) noexcept;
    // setRateDivisor(0, 0, blockLength). A follower that has fallen to 0
    // stays there whatever its coefficients, so it takes up the block length
    // only at the next step that can move it (the coefficients follow the
    // length alone).
    float stepSilence(int blockLength) noexcept;

    float output = 0.0f;
    float inputLeft = 0.0f;
    float inputRight = 0.0f;
    float attackSeconds = -1.0f;
    float releaseSeconds = -1.0f;
    float level = 1.0f;
    QXVLevelDetector detector;
    int rateDivisor = 1;

private:
    void updateCoefficients() noexcept;
    float controlValue() const noexcept;
};
