#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "dsp/modulators/QXVMorphingLFO.h"

#include <array>
#include <cstdint>

// The phaser effect's chains: 24 TPT stages per channel, a left and a right
// LFO and four IIR filters; the phaser node runs them per sample. Parameter 0:
// the node's smoothed amount (0 after prepare). Audio thread, but prepare.
class QXVPardunePhaser : public QXVDSPBase<1>
{
public:
    static constexpr int maxStages = 24;

    // Base steps, maximum frequency 0.4999 x rate, every filter and both LFOs prepared, parameter 0 at 0.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Each LFO's phase placed at the host position (samples).
    void syncLFOPhasesToPosition(double position) noexcept;

    std::int64_t stageCount = maxStages;
    std::array<QXVMonoTPTFilter, maxStages> leftStages;
    std::array<QXVMonoTPTFilter, maxStages> rightStages;
    std::array<QXVMorphingLFO, 2> lfos;
    std::array<QXVMultiFilter<0, QXVIIRFilter>, 4> filters;
    float maxFrequency = 0.4999f * 44100.0f;
};
