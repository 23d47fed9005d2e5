#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/tone/QXVBipolarSummer.h"
#include "dsp/effects/tone/QXVShapingDegredation.h"
#include "dsp/effects/tone/QXVStatefulDegredation.h"

#include <array>
#include <cstdint>

// One of the distortion's two shaping stages: stage 1 shapes the part of the
// waveform above the blend position, stage 0 the part below.
struct QXVDistortionStage
{
    int algorithm = 0; // 0..29
    float amount = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    int kind = 0; // the algorithm's QXVMultiJorvinDistortion::Family
};

// The objects of one pass: every family for each stage (only the selected one runs) and the joining summers.
struct QXVDistortionPass
{
    QXVBipolarSummer leftSummer;
    QXVBipolarSummer rightSummer;
    std::array<QXVBitDegredation, 2> bitStages;
    std::array<QXVWavefoldDegredation, 2> wavefoldStages;
    std::array<QXVWaveshapeDegredation, 2> waveshapeStages;
    std::array<QXVNoiseDegredation, 2> leftNoise;
    std::array<QXVNoiseDegredation, 2> rightNoise;
    std::array<QXVSampleDegredation, 2> leftSample;
    std::array<QXVSampleDegredation, 2> rightSample;
};

// The distortion's sample-level core: per stereo sample, two stages (each one
// of 30 algorithms in five families at a smoothed amount) joined per channel
// by a bipolar summer at the blend position, in one pass or two (the second
// on the polarity-inverted result of the first). Audio thread, but prepare;
// no allocation after construction.
class QXVMultiJorvinDistortion : public QXVDSPBase<0>
{
public:
    // The families of the algorithm numbers: algorithm = family * algorithmsPerFamily + index.
    enum Family : int
    {
        bitReduction,
        wavefold,
        noise,
        waveshape,
        sampleReduction,
        numFamilies
    };
    static constexpr int algorithmsPerFamily = 6;
    static constexpr int numAlgorithms = numFamilies * algorithmsPerFamily;
    // Samples beyond this magnitude are held to it, so that infinite input stays finite.
    static constexpr float largestInput = 1.0e6f;

    // Base steps, then every summer and family object of both passes.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Once per block: the amounts and algorithms (clamped to 0..29) of stage 1
    // and stage 0, the blend position, the pass count (1 or 2), the summers'
    // crossfade mode; `immediate` sets the blend positions at once.
    void setParameters(float stage1Amount, float stage0Amount, float blendPosition, int stage1Algorithm,
                       int stage0Algorithm, int newPassCount, bool crossfade, bool immediate) noexcept;

    // Applies a stage's algorithm and amount to one pass's objects.
    void selectStageAlgorithm(int pass, int stage) noexcept;
    // One stage of one pass on that stage's left and right samples, in place.
    void processStage(int pass, int stage) noexcept;

    // The pass loop on one stereo sample, in place. A sample with both channels
    // exactly 0 passes untouched and moves no ramp, generator or counter.
    void processSample(float& left, float& right) noexcept;

    // Smoothing of every amount and blend position on or off.
    void setSmoothingEnabled(bool enabled) noexcept;

    std::uint64_t passCount = 1;
    std::array<QXVDistortionStage, 2> stages{};
    std::array<QXVDistortionPass, 2> passes;
};
