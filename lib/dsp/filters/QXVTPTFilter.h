#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVMultiFilter.h"

#include <array>
#include <complex>
#include <cstdint>

// The complex responses of the five outputs of a state-variable filter.
struct QXVTPTResponse
{
    std::complex<float> lowPass, bandPass, highPass, notch, allPass;

    // The output a type names (0, 1, 2, 3, 8); 0 for any other type.
    std::complex<float> select(int type) const noexcept;
};

// One designed topology-preserving-transform state-variable filter.
struct QXVTPTCoefficients
{
    float g = 0.0f; // pre-warped integrator gain, about tan(pi cutoff / rate)
    float h = 0.0f; // 1 / (1 + k g + g^2)
    float k = 0.0f; // damping, 1 / Q
    int type = 0;   // output: 0 low-pass, 1 band-pass (peak gain Q), 2 high-pass, 3 notch, 8 all-pass

    static constexpr float minimumQ = 0.025f;

    // The cutoff held to 5 Hz .. 0.4999 x rate, Q to at least 0.025; g from a
    // rational approximation of the tangent.
    void design(float cutoff, float q, float sampleRate, int outputType) noexcept;

    // The exact responses of the five outputs for these g and k at `frequency`.
    QXVTPTResponse getComplexResponse(float frequency, float sampleRate) const noexcept;

    // One sample through the two integrator states; the output of `type`.
    float process(float x, float& s1, float& s2) const noexcept
    {
        const float hp = (x - (g + k) * s1 - s2) * h;
        const float bp = s1 + g * hp;
        s1 = bp + g * hp;
        const float lp = g * bp + s2;
        s2 = lp + g * bp;
        switch (type)
        {
        case 0:
            return lp;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            return x - k * bp;
        case 8:
            return x - 2.0f * k * bp;
        default:
            return 0.0f;
        }
    }
};

// A single-channel TPT state-variable filter with five outputs.
// Parameters: 0 cutoff in Hz (multiplicative), 1 Q. Audio thread only.
class QXVMonoTPTFilter : public QXVDSPBase<2>
{
public:
    QXVMonoTPTFilter() noexcept;
    QXVMonoTPTFilter(const QXVMonoTPTFilter&) = delete;
    QXVMonoTPTFilter& operator=(const QXVMonoTPTFilter&) = delete;

    // Base steps; cutoff 1000 Hz and Q 0.70710677 at once, state cleared. The type stays.
    void prepare(float newSampleRate, float newBlockSize) override;

    // The type takes effect at the next recomputation. Non-finite values keep the
    // previous ones; the cutoff is held to 1 Hz .. Nyquist.
    void setParameters(int type, float cutoff, float q, bool immediate) noexcept;

    float processSample(float input) noexcept
    {
        if (coefficientsDirty)
            recompute();
        return coefficients->process(input, s1, s2);
    }

    QXVTPTResponse getComplexResponse(float frequency, float rate) const noexcept
    {
        return design.getComplexResponse(frequency, rate);
    }

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    QXVTPTCoefficients design;
    const QXVTPTCoefficients* coefficients = &design;
    float s1 = 0.0f;
    float s2 = 0.0f;
    int filterType = 0;
    bool coefficientsDirty = true;
    bool responseChanged = true;

private:
    void recompute() noexcept;
};

// What a response view needs of a phaser filter.
struct QXVPhaserResponse
{
    static constexpr int maxStages = 8;
    std::array<QXVTPTCoefficients, 2 * maxStages> stages{}; // left stages, then right stages
    std::uint64_t numStages = 2;
    float feedbackTarget = 0.0f;
    float outputGain = 1.0f;
    float sampleRate = 44100.0f;
    bool wetOnly = false;

    // Each channel's loop response with a constant feedback of feedbackTarget
    // (the 5 Hz output high-pass is not included).
    void getMagnitudeResponse(float frequency, std::complex<float>& left,
                              std::complex<float>& right) const noexcept;
};

// The phaser models of the filter DSP: up to eight all-pass TPT stages per
// channel in a feedback loop, an output gain of +1 or -1, wet-only or half-dry
// output, and a 5 Hz first-order high-pass at the output.
// Parameter 0: the feedback amount. The owner writes numStages, feedbackTarget,
// outputGain, wetOnly, settingsChanged and the stages' parameters directly.
// Threads as QXVMultiFilter: views read the published response only.
class QXVPhaserFilter : public QXVDSPBase<1>
{
public:
    static constexpr int maxStages = QXVPhaserResponse::maxStages;

    // Base steps, all stages, feedback 0 at once, the output high-pass. The
    // feedback memory stays as it was.
    void prepare(float newSampleRate, float newBlockSize) override;

    void processSample(float& left, float& right) noexcept;

    // Whether any stage (also one beyond numStages) was redesigned or the
    // settings changed since the last publication.
    bool hasResponseChanged() const noexcept;
    // This thread's view of the loop response (see QXVPhaserResponse).
    void getMagnitudeResponse(float frequency, std::complex<float>& left,
                              std::complex<float>& right) const noexcept;

    // Clears the stages, the feedback memory and the output filter.
    void reset() noexcept;

    // Once per block on the audio thread: publishes the response when it changed
    // and clears the change flags.
    void publishResponse() noexcept;
    const QXVPublishedSnapshot<QXVPhaserResponse>& getResponseSnapshot() const noexcept { return snapshot; }
    // The record a response view reads (what publishResponse publishes).
    QXVPhaserResponse makeResponse() const noexcept;

    std::array<float, 2> feedbackMemory{};
    std::uint64_t numStages = 2;
    float feedbackTarget = 0.0f;
    float outputGain = 1.0f;
    bool wetOnly = false;
    std::array<QXVMonoTPTFilter, maxStages> leftStages;
    std::array<QXVMonoTPTFilter, maxStages> rightStages;
    QXVMultiFilter<0, QXVIIRFilter> outputFilter;
    float maxStageCutoff = 0.99f * 22050.0f;
    bool settingsChanged = false;

private:
    int activeStages() const noexcept;

    QXVPublishedSnapshot<QXVPhaserResponse> snapshot;
};

// A single-channel TPT low-pass with the parameter handling of QXVMultiFilter:
// four smoothed parameters (0 cutoff, multiplicative; 1 Q; 2 gain; 3 spread),
// two design records and one state. Three in series at Q 0.5176381,
// 0.70710677 and 1.9318523 make a sixth-order Butterworth low-pass.
class QXVTPTLowpassFilter : public QXVDSPBase<4>
{
public:
    QXVTPTLowpassFilter() noexcept;

    // Type 0, 22 kHz, Q 0.70710677, gain 1, spread 0; state cleared.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Always at once; the cutoff is held to 1 Hz .. Nyquist. Non-finite values keep the previous ones.
    void setParameters(float cutoff, float q) noexcept;

    void processSample(float& x) noexcept
    {
        if (coefficientsDirty || recomputeRequest != 0)
            recompute();
        x = designs[0].process(x, s1, s2);
    }

    void reset() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    std::array<QXVTPTCoefficients, 2> designs{};
    float s1 = 0.0f;
    float s2 = 0.0f;
    int filterType = 0;
    bool coefficientsDirty = true;
    bool responseChanged = false;
    float maxCutoff = 22027.95f;
    int recomputeRequest = 0; // nonzero: recompute at the next sample

private:
    void recompute() noexcept;
};

// The shifter's feedback band-pass: two IIR filters prepared together, run first then second.
class QXVVariableBandpass : public QXVDSPBase<0>
{
public:
    void prepare(float newSampleRate, float newBlockSize) override;

    void processSample(float& left, float& right) noexcept
    {
        first.processSample(left, right);
        second.processSample(left, right);
    }

    void reset() noexcept
    {
        first.reset();
        second.reset();
    }

    QXVMultiFilter<0, QXVIIRFilter> first;
    QXVMultiFilter<0, QXVIIRFilter> second;
};
