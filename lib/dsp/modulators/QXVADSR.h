#pragma once

#include "dsp/base/QXVDSPBase.h"

// The settings of one envelope, copied whole. Times in seconds, curves -1..1,
// sustain 0..1; a negative level inverts the output.
struct QXVADSRSettings
{
    int mode = 0; // 0 sustain (gated), 1 one-shot, 2 loop
    float attack = 0.1f;
    float attackCurve = 0.0f;
    float hold = 0.0f;
    float decay = 0.1f;
    float decayCurve = 0.0f;
    float sustain = 1.0f;
    float release = 0.1f;
    float releaseCurve = 0.0f;
    float level = 1.0f;
};

// The envelope generator: attack, hold, decay, sustain and release with a
// curve for each sloped segment, three modes and a signed output level. Its
// settings glide (the lengths in samples glide, not the times) while it runs
// and stand still while it is idle. Audio thread; allocates and locks nothing.
// The owner serialises every call.
class QXVADSR : public QXVDSPBase<8>
{
public:
    enum Segment
    {
        idle = 0,
        attack = 1,
        hold = 2,
        decay = 3,
        sustain = 4,
        release = 5
    };

    enum Mode
    {
        sustainMode = 0,
        oneShotMode = 1,
        loopMode = 2
    };

    // Indexes of the smoothed settings.
    enum Setting
    {
        attackLength = 0,
        attackCurveSetting = 1,
        holdLength = 2,
        decayLength = 3,
        decayCurveSetting = 4,
        sustainSetting = 5,
        releaseLength = 6,
        releaseCurveSetting = 7
    };

    // The base's prepare, then the run state cleared. The stored settings stay;
    // the next noteOn or forced setParameters brings the smoothed ones back.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Stores the settings and gives the smoothed ones their new values: at once
    // with force or with smoothing off, otherwise as ramps.
    void setParameters(const QXVADSRSettings& newSettings, bool force) noexcept;

    // Advances n (>= 0) samples and returns the output, 0..1: the value at the
    // first of those samples. n = 0 reads without moving, but still hands over
    // a segment whose length is 0 or has shrunk below the position.
    float updateParameters(int n) noexcept;

    // Takes the other envelope's settings (lengths at this envelope's rate)
    // and its running position.
    void copyStateFrom(const QXVADSR& other) noexcept;

    // Starts the envelope at its first segment of non-zero length; with
    // clearStartLevel the attack rises from 0, else from where the last note left it.
    void noteOn(bool clearStartLevel) noexcept;
    // Enters the release (or stops when there is none); ignored while idle and in one-shot mode.
    void noteOff() noexcept;
    // Back to idle at once.
    void stop() noexcept;

    bool isIdle() const noexcept { return segment == idle; }
    // In the gated sustain, with no setting gliding or waiting to be read: every
    // further step gives the same value, and one step of n samples leaves the
    // envelope as n steps of one do.
    bool holdsSustain() const noexcept
    {
        return segment == sustain && lastSegment == sustain && settings.mode == 0 && !ramping &&
               !settingsChanged;
    }

    // The curve: maps 0..1 onto 0..1, straight for c = 0, (e^(kx) - 1)/(e^k - 1)
    // with k = -10 c (2 + |c|) otherwise. x and c are limited to their ranges.
    static double shape(double x, float c) noexcept;

    QXVADSRSettings settings;

    // Run state.
    int segment = idle;
    int sampleInSegment = 0;
    int lastSegment = idle; // the segment in which the last step began
    float lastValue = 0.0f; // the last unscaled value, 0..1
    int attackSamples = 0;  // lengths and sustain level of the last step
    int holdSamples = 0;
    int decaySamples = 0;
    int releaseSamples = 0;
    float sustainLevel = 0.0f;
    float attackStartLevel = 0.0f;
    float releaseStartLevel = 0.0f;
    int segmentAtRelease = idle; // lastSegment and attackSamples when the note was released
    int attackSamplesAtRelease = 0;

private:
    // The curve of one sloped segment with its divisor kept for the last amount.
    struct Curve
    {
        float amount = 0.0f;
        double k = 0.0;
        double divisor = 1.0;
        bool straight = true;

        double at(double x, float c) noexcept;
    };

    float lengthFor(float seconds) const noexcept;
    void takeSettings(const QXVADSRSettings& newSettings, bool atOnce) noexcept;
    void readSmoothedSettings() noexcept;
    int startSegment() const noexcept;
    void clearRunState() noexcept;

    Curve attackShape, decayShape, releaseShape;
    double attackReciprocal = 0.0, decayReciprocal = 0.0, releaseReciprocal = 0.0;
    bool ramping = false;        // some smoothed setting is still gliding
    bool settingsChanged = true; // the derived lengths wait for a re-read
};
