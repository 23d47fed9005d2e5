#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstddef>
#include <vector>

// A chain of 2x half-band FIR equiripple stages, up and down, with the
// framework's designs and arithmetic (each output the same sum in the same
// order) and its whole-sample latency compensation (a Thiran all-pass for
// the fraction). The work runs block-wise: a half-band filter's odd taps but
// the centre are zero, so each output is a sum over the pairs of even taps
// of a symmetric history, done for a whole block one tap pair at a time
// (contiguous reads the compiler vectorises), and the history is moved once
// per block instead of once per sample. Only the channels asked for are run.
// Threads: construction, addStage and initProcessing off the audio thread;
// the rest on it, without allocating.
class QXVHalfbandFIRChain
{
public:
    explicit QXVHalfbandFIRChain(int numChannels);

    // One more 2x stage: the up- and down-sampling filters' normalised
    // transition widths and stop-band levels in dB.
    void addStage(float transitionUp, float stopbandUp, float transitionDown, float stopbandDown);

    // Buffers for blocks of up to `maximumBlock` host samples; clears the state.
    void initProcessing(int maximumBlock);

    // Clears every filter's history and the fractional delay.
    void reset() noexcept;

    size_t getOversamplingFactor() const noexcept { return static_cast<size_t>(1) << stages.size(); }
    int getNumStages() const noexcept { return static_cast<int>(stages.size()); }
    int getNumChannels() const noexcept { return numChannels; }

    // The latency at the host rate: the filters' half orders plus the
    // fractional delay that makes it whole.
    float getLatencyInSamples() const noexcept;

    // Up-samples `channels` channels of `n` host samples (n at most the
    // prepared block); the last stage's channel pointers, n x factor long,
    // valid until the next call.
    float* const* processSamplesUp(const float* const* input, int channels, int n) noexcept;

    // Down-samples the last stage's buffer (as processed by the owner) into
    // `channels` channels of `n` host samples.
    void processSamplesDown(float* const* output, int channels, int n) noexcept;

private:
    struct Filter
    {
        std::vector<float> pairs; // the even taps of the first half, the outermost first
        float centre = 0.0f;
        int length = 0; // the taps on even positions, both halves (the history's length)
        int order = 0;
    };
    struct Stage
    {
        Filter up, down;
        int oddDelay = 0; // the down filter's centre tap, in output samples
        std::vector<std::vector<float>> upHistory, downHistory, oddHistory;
        std::vector<std::vector<float>> samples; // this stage's output (up) and input (down)
        std::vector<float*> pointers;
    };

    static Filter design(float transition, float stopband);
    static void convolve(const Filter& filter, const float* history, float* out, int n) noexcept;
    float uncompensatedLatency() const noexcept;

    int numChannels = 1;
    int maxBlock = 0;
    std::vector<Stage> stages;
    std::vector<float> sums;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> delay{8};
    float fractionalDelay = 0.0f;
};
