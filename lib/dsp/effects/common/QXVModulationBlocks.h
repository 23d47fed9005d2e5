#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVStereoDelayLine.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "dsp/modulators/QXVMorphingLFO.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"

#include <array>
#include <cmath>

// A modulation rate on the effects' 0.01 .. 20 Hz knob as 0..1: 0 at 0.01 Hz
// and below, 1 at 20 Hz and above, logarithmic between.
inline float modulationRateNorm(float rate) noexcept
{
    if (!(rate > 0.01f))
        return 0.0f;
    if (rate >= 20.0f)
        return 1.0f;
    return std::log10((rate - 0.01f) / 19.99f * 999.0f + 1.0f) / 3.0f;
}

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
