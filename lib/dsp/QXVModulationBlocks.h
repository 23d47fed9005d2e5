#pragma once

#include "dsp/QXVDSPBase.h"
#include "dsp/QXVMorphingLFO.h"
#include "dsp/QXVOptimizedSineOsc.h"
#include "dsp/QXVStereoDelayLine.h"
#include "dsp/QXVTPTFilter.h"

#include <array>

// The delay effect's modulation blocks. Their per-sample processing belongs
// to the delay effect; these hold the members and prepare them.

// Parameters: 0 and 1 the left and right delay times in seconds (1 ms after
// prepare), 2 the owner's third value (0 after prepare). A 50 ms stereo line.
class QXVSimpleFlanger : public QXVDSPBase<3>
{
public:
    void prepare(float newSampleRate, float newBlockSize) override;

    QXVStereoDelayLine line;
    std::array<QXVOptimizedSineOsc, 2> oscillators;
};

// Parameter 0: the owner's amount (0 after prepare). Eight TPT stages per channel.
class QXVSimplePhaser : public QXVDSPBase<1>
{
public:
    static constexpr int numStages = 8;

    void prepare(float newSampleRate, float newBlockSize) override;

    std::array<QXVMonoTPTFilter, numStages> leftStages;
    std::array<QXVMonoTPTFilter, numStages> rightStages;
    std::array<QXVOptimizedSineOsc, 2> oscillators;
};

// Parameters 0 and 1: the left and right modulation values (0 after prepare),
// gliding over 100 ms. A stereo line of 0.1 x sqrt 2 s and two sine LFOs.
class QXVVibrato : public QXVDSPBase<2>
{
public:
    void prepare(float newSampleRate, float newBlockSize) override;

    QXVStereoDelayLine line;
    std::array<QXVMorphingLFO, 2> lfos;
};
