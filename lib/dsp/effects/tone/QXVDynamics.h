#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVGain.h"
#include "dsp/base/QXVLevelDetector.h"
#include "dsp/effects/tone/QXVMultiBandBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A stereo gain computer for one band: the level of each channel in dB (with
// channel linking), a downward or upward compression curve with a soft knee,
// the gain term smoothed per channel by a level detector, one gain in dB per
// channel handed back. Parameters (linear): 0 threshold T dB, 1 ratio R,
// 2 largest upward gain E dB, 3 half the knee width D dB, 4 channel link 0..1.
// Audio thread, but prepare.
class QXVDynamicsHQ : public QXVDSPBase<5>
{
public:
    enum Mode
    {
        downward = 0,
        upward = 1
    };

    // Base steps (every parameter at 1.0); the detectors' rate, envelopes and peaks reset.
    void prepare(float newSampleRate, float newBlockSize) override;

    // The mode (0 downward, 1 upward, anything else no gain), attack and release
    // in seconds, threshold dB, ratio, channel link, largest upward gain dB, knee
    // width dB and the detectors' mode; `immediate` (or smoothing off) sets the
    // parameters at once.
    void setParameters(int newMode, float attackSeconds, float releaseSeconds, float thresholdDecibels,
                       float ratio, float link, float maximumUpwardGain, float kneeWidth, int detectorMode,
                       bool immediate) noexcept;

    // One stereo sample (unchanged); the gains in dB for each channel.
    void process(float left, float right, float& leftGain, float& rightGain) noexcept;

    // process in steps, for owners that share the levels between gain
    // computers: the next parameter values into the working ones (returning
    // the channel link); whether the curve needs the levels (a ratio of 1 has
    // no slope: every level gives a term of 0, so no logarithm is taken); the
    // curve and the detectors from the levels.
    float advanceParameters() noexcept;
    bool needsLevels() const noexcept { return !(workingSlope == 0.0f); }
    void applyLevels(float levelLeft, float levelRight, float& leftGain, float& rightGain) noexcept;
    // The dB levels of a stereo sample, each channel linked towards the louder
    // by `link`; a level both channels share is taken once.
    static void linkedLevels(float left, float right, float link, float& levelLeft,
                             float& levelRight) noexcept;

    // The static curve's gain term at a level, from the working values of the last sample.
    float gainTerm(float level) const noexcept;
    // 20 log10 v, at least -360 (also for 0 and below).
    static float decibels(float v) noexcept;

    float workingThreshold = 0.0f;
    float workingRatio = 1.0f;
    float workingSlope = 0.0f;
    float workingHalfKnee = 0.0f;
    float kneeLower = 0.0f;
    float kneeUpper = 0.0f;
    float workingMaximumGain = 6.0f;
    bool kneeActive = false;
    QXVLevelDetector leftDetector;
    QXVLevelDetector rightDetector;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    int mode = downward;
};

// A band's settings, as the compressor node keeps them.
struct QXVDualCompressorSettings
{
    float attackTime = 0.005f;
    float releaseTime = 0.05f;
    bool upwardDisabled = false;
    float upwardThreshold = -36.0f;
    float upwardRatio = 1.0f;
    bool downwardDisabled = false;
    float downwardThreshold = -24.0f;
    float downwardRatio = 1.0f;
    float kneeWidth = 6.0f;
    float channelLink = 1.0f;
    float makeupDecibels = 0.0f;
    float maximumUpwardGain = 36.0f;
    int bypassed = 0;
};

// One band of the multiband compressor: an upward and a downward gain
// computer with a makeup gain and the band's settings.
class QXVDualCompressor : public QXVDSPBase<0>
{
public:
    void prepare(float newSampleRate, float newBlockSize) override;

    // Hands the settings to both sections and the makeup gain.
    void applySettings(bool immediate) noexcept;

    // One stereo sample of the band, in place: only the makeup gain when
    // bypassed, otherwise the sum of the enabled sections' gains and the makeup.
    void processSample(float& left, float& right) noexcept;

    QXVDualCompressorSettings settings;
    QXVDynamicsHQ upwardSection;
    QXVDynamicsHQ downwardSection;
    QXVGain makeupGain;
};

// Six compressor bands behind a six-band splitter.
class QXVQuillaneCompressor : public QXVDSPBase<0>
{
public:
    static constexpr int numBands = 6;

    struct Band
    {
        QXVDualCompressor compressor;
        QXVDualCompressorSettings source;
    };

    QXVQuillaneCompressor();

    void prepare(float newSampleRate, float newBlockSize) override;

    // The bands' sources into their compressors.
    void applySettings(bool immediate) noexcept;

    // Splits the stereo buffer at the crossovers (bandCount bands), compresses
    // every band and sums them back into the buffer.
    void process(juce::AudioBuffer<float>& buffer, int bandCount, const float* crossovers) noexcept;

    std::array<Band, numBands> bands;
    QXVMultiBandBank splitter;
};

// Ducks one stereo signal while a key signal is loud: the delay and reverb
// effects duck their wet signal under the dry input. Parameters (linear):
// 0 the threshold as an amplitude, 1 the slope 1 / ratio - 1, 2 set to 1 by
// the first setTimes. Audio thread, but prepare.
class QXVDynamicsAmp : public QXVDSPBase<3>
{
public:
    struct Range
    {
        float start, end, skew;

        // start + (end - start) x^(1 / skew), x limited to 0..1 (NaN as 0).
        float convertFrom0to1(float x) const noexcept;
    };

    QXVDynamicsAmp();

    // Base steps; the detectors' rate, envelopes and peaks reset; the next setTimes sets every parameter
    // again.
    void prepare(float newSampleRate, float newBlockSize) override;

    // From the effect's two normalised controls: attack and release from the
    // time, threshold and ratio from the amount.
    void setTimes(float amount, float time) noexcept;

    // The detectors' levels back to rest (no allocation; audio thread).
    void resetEnvelopes() noexcept;

    // prepare, then the settings of setTimes taken at once (no ramp from the
    // prepared values) and the envelopes at rest. Allocates nothing, but is a prepare step.
    void prepareAt(float newSampleRate, float newBlockSize, float amount, float time);

    // Ducks the signal arrays in place under the key arrays.
    void process(float* signalLeft, float* signalRight, const float* keyLeft, const float* keyRight,
                 int numSamples) noexcept;

    float workingThreshold = 0.0f;
    float workingSlope = 1.0f;
    float workingParameter2 = 6.0f;
    float channelLink = 1.0f;
    float lastThresholdDecibels = -1000000.0f;
    float parameter2Pending = -1000000.0f;
    QXVLevelDetector leftDetector;
    QXVLevelDetector rightDetector;
    float levelLeft = 0.0f;
    float levelRight = 0.0f;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    int rule = 0;
    float attackSeconds = 0.0f;
    float releaseSeconds = 0.0f;
    Range attackRange{0.005f, 0.025f, 0.5f};
    Range releaseRange{0.005f, 2.0f, 0.4972927f};
    Range thresholdRange{-12.0f, -60.0f, 1.0f};
    Range ratioRange{1.0f, 4.0f, 1.0f};

private:
    void give(int index, float value) noexcept;
};
