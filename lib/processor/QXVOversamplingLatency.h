#pragma once

#include <juce_dsp/juce_dsp.h>

// The framework's oversampler reports only its total latency. The halves
// (up-sampling and down-sampling, in samples of the base rate) are derived here
// from the same half-band equiripple designs that its stages are built with.
struct QXVOversamplingLatency
{
    double up = 0.0;
    double down = 0.0;

    double total() const noexcept { return up + down; }

    // For numStages cascaded 2x FIR equiripple stages, maximum quality off.
    static QXVOversamplingLatency forFirEquiripple(int numStages);
};
