#pragma once

#include "dsp/QXVDSPBase.h"
#include "dsp/QXVMultiFilter.h"
#include "dsp/QXVTPTFilter.h"
#include "dsp/kit/QXVHilbertPair.h"

#include <array>

// Single-sideband frequency shifting of a stereo pair through a Hilbert pair
// per channel: the pair is pre-filtered by two fixed input filters, split
// into two outputs 90 degrees apart and turned by a running phase; four TPT
// sections per channel can filter the result. Parameters: 0 and 1 the left
// and right shift in Hz, 2 and 3 the phase offsets in cycles. The shifter
// engine writes the frequencies and offsets it uses per sample itself.
// Audio thread, but prepare.
class QXVFrequencyShifter : public QXVDSPBase<4>
{
public:
    static constexpr double maxPhase = 0.9999999999999998;
    static constexpr std::array<float, 4> outputResonances{0.5097956f, 0.6013449f, 0.8999763f, 2.5629165f};

    QXVFrequencyShifter() noexcept;

    // Base steps; the output sections prepared with their resonances set at
    // once; the input filters a 5 Hz high-pass and a 20 kHz low-pass; phases
    // 0; each channel's Hilbert state freshly initialised (draws offsets: not on the audio thread).
    void prepare(float newSampleRate, float newBlockSize) override;

    // One stereo sample shifted by shiftLeft / shiftRight Hz with the phase offsets in cycles.
    void processShift(float& left, float& right, float shiftLeft, float shiftRight, float offsetLeft,
                      float offsetRight) noexcept;

    // Nothing unless outputFilterMode is 1; otherwise each channel through its
    // four sections, blended back towards the unfiltered value by dryAmount / 10.
    void processOutputFilters(float& left, float& right) noexcept;

    // Clears the Hilbert memories (offsets kept), the filters and the phases; no lock, no allocation.
    void resetState() noexcept;

    std::array<DenormalGuardState, 2> hilbert{};
    QXVMultiFilter<0, QXVIIRFilter> inputHighPass;
    QXVMultiFilter<0, QXVIIRFilter> inputLowPass;
    std::array<QXVMonoTPTFilter, 8> outputSections; // left 0..3, right 4..7
    int outputFilterMode = 0;
    std::array<float, 2> dryAmount{};
    std::array<double, 2> phase{};
    std::array<float, 2> phaseOffset{};
    std::array<float, 2> frequency{};
};

// A pair of table sine oscillators for amplitude and ring modulation.
// Parameters: 0 and 1 the left and right frequency in Hz, 2 and 3 the phase
// offsets. The shifter engine runs the oscillators itself.
class QXVAmpModulator : public QXVDSPBase<4>
{
public:
    struct Oscillator
    {
        double phase = 0.0;
        float phaseOffset = 0.0f;
        float frequency = 0.0f;
        float lastValue = 0.0f;
        float sampleRate = 44100.0f;

        // The value at the phase plus offset (stored as lastValue), then one sample on.
        float next() noexcept;
        float valueNow() const noexcept;
    };

    // Base steps, the oscillators' rates, then resetOscillators.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Both phases to the fractional part of startPhase; each oscillator's
    // value there becomes its last output.
    void resetOscillators() noexcept;

    std::array<Oscillator, 2> oscillators{};
    double startPhase = 0.0;
};
