#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVHalfbandFIRChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// The design values of one 2x half-band stage (0 = the first, at the base
// rate): normalised transition widths and stop-band levels in dB of the up-
// and down-sampling filters. Stages 0 to 3 take the framework's values for
// the quality; later stages repeat stage 3's (the framework's formula would
// lift the stop band by a further 8 or 10 dB per stage).
struct QXVOversamplingStageDesign
{
    float transitionUp = 0.0f;
    float stopbandUp = 0.0f;
    float transitionDown = 0.0f;
    float stopbandDown = 0.0f;

    static QXVOversamplingStageDesign forStage(int stage, bool maxQuality) noexcept;
};

// Runs an owner's DSP at 2^k times the host rate: up-samples a block through k
// half-band FIR equiripple stages and hands back a buffer that refers to the
// last stage's data; the owner processes it and down-samples into its own
// buffer. k is fixed (factorExponent) or, in automatic mode, the least that
// reaches targetRate. The object is built for maxChannels channels; the
// latency is a whole number of host samples.
// Threads: construction, prepare and setAutomaticTarget off the audio thread;
// processSamplesUp, processSamplesDown and setChannels on it.
class QXVOversampler : public QXVDSPBase<0>
{
public:
    static constexpr int maxExponent = 8;

    explicit QXVOversampler(int maxChannels = 2);

    // Base steps; chooses k, rebuilds the stages for the block size and resets
    // them. A rate that is not positive and finite gives k = 0 (no oversampling).
    void prepare(float newSampleRate, float newBlockSize) override;

    // Automatic mode with this target; prepares again when prepared and anything changed.
    void setAutomaticTarget(int newTargetRate);

    // The least k in 0..7 with round(rate) x 2^k >= target, else 8 (rate rounded, ties to even).
    static int automaticExponent(double sampleRate, int target) noexcept;

    // Channels up-sampled and down-sampled, each limited to 1 .. maxChannels.
    // A change clears the stages' state (no allocation); the latency stays.
    void setChannels(int newUpChannels, int newDownChannels) noexcept;

    // The buffer to process at the internal rate: the caller's own when k = 0,
    // else the first min(upChannels, its channels) channels up-sampled, valid
    // until the next call or prepare.
    juce::AudioBuffer<float>& processSamplesUp(juce::AudioBuffer<float>& buffer) noexcept;
    // Down-samples into the first min(downChannels, its channels) channels (at
    // most the prepared block); nothing when k = 0.
    void processSamplesDown(juce::AudioBuffer<float>& buffer) noexcept;

    // Whole samples of the host rate (0 without oversampling).
    int getLatencyInSamples() const noexcept;
    int getOversamplingFactor() const noexcept { return oversampling != nullptr ? 1 << factorExponent : 1; }
    int getMaxChannels() const noexcept { return maxChannels; }
    QXVHalfbandFIRChain* getOversampling() const noexcept { return oversampling.get(); }

    int factorExponent = 0;
    bool isMaxQuality = true;
    int oversampledRate = 0;
    int oversampledBlockSize = 0;
    bool isAutomatic = false;
    int targetRate = 88200;
    int upChannels = 2;
    int downChannels = 2;
    juce::AudioBuffer<float> outputBuffer;
    std::vector<float*> channelPointers;

private:
    int maxChannels = 2;
    int preparedBlock = 0;
    std::unique_ptr<QXVHalfbandFIRChain> oversampling;
};
