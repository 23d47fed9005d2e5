#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "dsp/kit/filters/QXVHilbertPair.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"

#include <array>

// Single-sideband frequency shifting of a stereo pair: each channel runs
// through a Hilbert pair, whose two outputs 90 degrees apart are turned by a
// running phase (cos theta x second - sin theta x first), so every component
// moves by the shift in Hz, up for positive shifts. The result passes a
// 22 kHz low-pass and a 5 Hz high-pass. An optional input high-pass (8th-order
// Butterworth, four TPT stages per channel) removes what a downward shift
// would fold through 0 Hz.
// Parameters: 0 and 1 the left and right shift in Hz, 2 and 3 the phase
// offsets in cycles. Owners either call advanceParameters before each
// processSample or write the present frequencies and offsets themselves.
// Audio thread, but prepare (which draws the Hilbert offsets).
class QXVFrequencyShifter : public QXVDSPBase<4>
{
public:
    static constexpr double maxPhase = 0.9999999999999998;
    // The shift phase is kept below 1 by this much less (float precision).
    static constexpr float maxShiftPhase = 0.9999999f;
    // Q of the input high-pass stages in cascade order.
    static constexpr std::array<float, 4> butterworthResonances{0.509795606f, 0.601344883f, 0.899976313f,
                                                                2.56291652f};

    QXVFrequencyShifter() noexcept;

    // Base steps (the four parameters at 0); input stages at 5 Hz with their
    // resonances; output filters at 22 kHz and 5 Hz; phases, outputs, filter
    // states cleared and both Hilbert states seeded anew.
    void prepare(float newSampleRate, float newBlockSize) override;

    // The four parameters (ramped unless `force` or smoothing is off); with the
    // input high-pass on, its cutoffs max(5, -1.125 x shift) per channel.
    void setParameters(float leftShift, float rightShift, float leftOffset, float rightOffset,
                       bool force) noexcept;

    // The next smoothed values become the present frequencies and offsets.
    void advanceParameters() noexcept;

    // With the input high-pass on: the cascade's output blended towards the
    // unfiltered input as the present shift rises from 0 to 10 Hz.
    void applyInputHighPass(float& left, float& right) noexcept;

    // One stereo sample in place with the present frequencies and offsets.
    void processSample(float& left, float& right) noexcept;

    // Writes the present frequencies and offsets, then processSample.
    void processShift(float& left, float& right, float leftShift, float rightShift, float leftOffset,
                      float rightOffset) noexcept;

    // Phases and Hilbert outputs 0, the Hilbert memories cleared (offsets
    // kept), every filter state cleared: no lock, no allocation.
    void resetState() noexcept;

    std::array<DenormalGuardState, 2> hilbert{};
    std::array<float, 4> hilbertOutputs{}; // left first, left second, right first, right second
    std::array<float, 2> frequency{};
    std::array<float, 2> phase{};
    std::array<float, 2> phaseOffset{};
    QXVMultiFilter<0, QXVIIRFilter> outputLowPass;
    QXVMultiFilter<0, QXVIIRFilter> outputHighPass;
    std::array<QXVMonoTPTFilter, 8> inputStages; // left 0..3, right 4..7
    bool inputHighPassOn = false;
};

// Multiplies each channel by a table sine oscillator: ring mode by the value
// itself, amplitude mode by 0.5 x value + 0.5. Parameters: 0 and 1 the left
// and right frequency in Hz, 2 and 3 the phase offsets in cycles (all 1 after
// prepare until the first setParameters). Owners call advance once per
// sample and apply the outputs, or drive the oscillators themselves.
// Audio thread, but prepare.
class QXVAmpModulator : public QXVDSPBase<4>
{
public:
    // Base steps (the four parameters at 1), the oscillators' rate, then resetPhases.
    void prepare(float newSampleRate, float newBlockSize) override;

    // The four parameters (ramped unless `force` or smoothing is off); the mode at once.
    void setParameters(float leftFrequency, float rightFrequency, float leftOffset, float rightOffset,
                       bool ring, bool force) noexcept;

    // Both phases to the fractional part of the reference phase; each
    // output the oscillator's value there (the phase stays).
    void resetPhases() noexcept;

    // The next smoothed values become the oscillators' frequencies and
    // offsets; both oscillators step once, their values left in the outputs.
    void advance() noexcept;

    // The outputs applied to a pair by the mode.
    void apply(float& left, float& right) const noexcept
    {
        left *= ringMode ? outputs[0] : 0.5f * outputs[0] + 0.5f;
        right *= ringMode ? outputs[1] : 0.5f * outputs[1] + 0.5f;
    }

    std::array<QXVOptimizedSineOsc, 2> oscillators{};
    bool ringMode = false;
    double referencePhase = 0.0;
    std::array<float, 2> outputs{};
};
