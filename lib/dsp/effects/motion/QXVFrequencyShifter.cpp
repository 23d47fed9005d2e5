/*
 * Shifts a stereo pair in frequency, and drives a pair of sine oscillators for amplitude or ring
 * modulation. In the shifter, setParameters sets targets, advanceParameters moves the smoothed
 * values into the present frequencies and offsets, and processSample uses those for the input
 * high-pass, the Hilbert pair, the rotation and the output filters, in that order. processShift
 * writes the present values directly instead. The modulator follows the same pattern, with advance
 * leaving its oscillator values for apply. Both need prepare first for the sample rate.
 */
#include "QXVFrequencyShifter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float butterworthQ = 0.70710677f;
constexpr float outputLowPassHz = 22000.0f;
constexpr float outputHighPassHz = 5.0f;
constexpr float lowestInputCutoff = 5.0f;

void setParameter(QXVSmoothedParameter& parameter, float value, bool atOnce) noexcept
{
    if (atOnce)
        parameter.setValueAndTarget(value);
    else
        parameter.setTargetValue(value);
}

// Wraps a phase into 0 up to just below 1, so -0.25 becomes 0.75. A tiny negative such as -1e-9
// would round to exactly 1 in float, which the clamp prevents. An infinite or NaN phase restarts
// at 0, as it would otherwise stay in the accumulator for good.
float shiftPhase(float cycles) noexcept
{
    if (!std::isfinite(cycles))
        return 0.0f;
    return std::clamp(cycles - std::floor(cycles), 0.0f, QXVFrequencyShifter::maxShiftPhase);
}
} // namespace

QXVFrequencyShifter::QXVFrequencyShifter() noexcept
{
    for (auto& parameter : parameters)
        parameter.setValueAndTarget(0.0f);
    for (auto& state : hilbert)
        initDenormalGuardState(state);
}

void QXVFrequencyShifter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    for (auto& parameter : parameters)
        parameter.setValueAndTarget(0.0f);
    for (size_t i = 0; i < inputStages.size(); ++i)
    {
        auto& stage = inputStages[i];
        stage.prepare(newSampleRate, newBlockSize);
        // Stages 0 to 3 and 4 to 7 form one cascade per channel, so i % 4 gives both channels the
        // same series of resonances.
        stage.setParameters(QXVIIRType::highPass, lowestInputCutoff, butterworthResonances[i % 4], true);
    }
    outputLowPass.prepare(newSampleRate, newBlockSize);
    outputLowPass.setParameters(QXVIIRType::lowPass, outputLowPassHz, butterworthQ, 0.0f, 0.0f, true);
    outputHighPass.prepare(newSampleRate, newBlockSize);
    outputHighPass.setParameters(QXVIIRType::highPass, outputHighPassHz, butterworthQ, 0.0f, 0.0f, true);
    frequency = {};
    phaseOffset = {};
    // Seeding comes before resetState, which clears the Hilbert memories but keeps the offsets
    // drawn here.
    for (auto& state : hilbert)
        initDenormalGuardState(state);
    resetState();
}

void QXVFrequencyShifter::resetState() noexcept
{
    phase = {};
    hilbertOutputs = {};
    for (auto& state : hilbert)
        resetDenormalGuardState(state);
    outputLowPass.reset();
    outputHighPass.reset();
    for (auto& stage : inputStages)
    {
        stage.reset();
        stage.coefficientsDirty = true;
    }
}

void QXVFrequencyShifter::setParameters(float leftShift, float rightShift, float leftOffset,
                                        float rightOffset, bool force) noexcept
{
    const bool atOnce = force || !smoothingEnabled;
    const float values[4] = {leftShift, rightShift, leftOffset, rightOffset};
    for (size_t i = 0; i < 4; ++i)
        setParameter(parameters[i], values[i], atOnce);
    // While the high-pass is off its cutoffs are not updated, so after switching it on they hold
    // earlier values until the next call.
    if (!inputHighPassOn)
        return;
    // A shift of -100 Hz gives a cutoff of 112.5 Hz, a little above the 100 Hz below which
    // components would fold through 0 Hz. Shifts above about -4.4 Hz, upward ones included, stay
    // at the 5 Hz floor. The cutoffs come from the requested shifts, not from the smoothed ones.
    const float cutoffs[2] = {std::max(lowestInputCutoff, -1.125f * leftShift),
                              std::max(lowestInputCutoff, -1.125f * rightShift)};
    for (size_t i = 0; i < inputStages.size(); ++i)
        inputStages[i].setParameters(QXVIIRType::highPass, cutoffs[i / 4], butterworthResonances[i % 4],
                                     force);
}

void QXVFrequencyShifter::advanceParameters() noexcept
{
    frequency[0] = parameters[0].getNextValue();
    frequency[1] = parameters[1].getNextValue();
    phaseOffset[0] = parameters[2].getNextValue();
    phaseOffset[1] = parameters[3].getNextValue();
}

void QXVFrequencyShifter::applyInputHighPass(float& left, float& right) noexcept
{
    if (!inputHighPassOn)
        return;
    float* const samples[2] = {&left, &right};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float dry = *samples[ch];
        float wet = dry;
        // The cascade runs even when its output goes unused, so its state is current when the
        // shift drops below 10 Hz again.
        for (size_t s = 0; s < 4; ++s)
            wet = inputStages[ch * 4 + s].processSample(wet);
        // At a shift of 2.5 Hz, d is 0.25 and the result is 0.75 wet + 0.25 dry. From 10 Hz up the
        // sample is left as it came.
        const float d = frequency[ch] / 10.0f;
        if (d <= 0.0f)
            *samples[ch] = wet;
        else if (d < 1.0f)
            *samples[ch] = wet * (1.0f - d) + dry * d;
    }
}

void QXVFrequencyShifter::processSample(float& left, float& right) noexcept
{
    applyInputHighPass(left, right);
    hilbertTransformProcessPair(hilbert[0], hilbert[1], left, right, &hilbertOutputs[0], &hilbertOutputs[2]);
    float* const samples[2] = {&left, &right};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float first = hilbertOutputs[2 * ch];
        const float second = hilbertOutputs[2 * ch + 1];
        // The phase is wrapped before use, which also catches a bad value left by the previous
        // step. The offset is added only to the angle, so it never builds up in the running phase.
        phase[ch] = shiftPhase(phase[ch]);
        const float theta = twoPi * (phaseOffset[ch] + phase[ch]);
        *samples[ch] = std::cos(theta) * second - std::sin(theta) * first;
        // The step is in cycles: 100 Hz at 48 kHz adds 1/480, one full turn every 480 samples.
        phase[ch] += frequency[ch] / sampleRate;
    }
    outputLowPass.processSample(left, right);
    outputHighPass.processSample(left, right);
}

// The smoothed parameters are neither read nor advanced here. The given shifts also steer the dry
// blend of the input high-pass, but its cutoffs stay as setParameters or prepare left them.
void QXVFrequencyShifter::processShift(float& left, float& right, float leftShift, float rightShift,
                                       float leftOffset, float rightOffset) noexcept
{
    frequency = {leftShift, rightShift};
    phaseOffset = {leftOffset, rightOffset};
    processSample(left, right);
}

//==============================================================================
void QXVAmpModulator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    for (auto& oscillator : oscillators)
        oscillator.prepare(newSampleRate, newBlockSize);
    // Runs after the oscillators are prepared, so the outputs already hold their starting values
    // before the first advance.
    resetPhases();
}

void QXVAmpModulator::setParameters(float leftFrequency, float rightFrequency, float leftOffset,
                                    float rightOffset, bool ring, bool force) noexcept
{
    const bool atOnce = force || !smoothingEnabled;
    const float values[4] = {leftFrequency, rightFrequency, leftOffset, rightOffset};
    for (size_t i = 0; i < 4; ++i)
        setParameter(parameters[i], values[i], atOnce);
    ringMode = ring;
}

void QXVAmpModulator::resetPhases() noexcept
{
    for (size_t i = 0; i < oscillators.size(); ++i)
    {
        auto& oscillator = oscillators[i];
        oscillator.phase = QXVOptimizedSineOsc::wrapPhase(referencePhase);
        outputs[i] = oscillator.valueAt();
    }
}

void QXVAmpModulator::advance() noexcept
{
    oscillators[0].frequency = parameters[0].getNextValue();
    oscillators[1].frequency = parameters[1].getNextValue();
    oscillators[0].phaseOffset = parameters[2].getNextValue();
    oscillators[1].phaseOffset = parameters[3].getNextValue();
    // The frequencies and offsets are written first, so this step already uses the present
    // sample's values.
    outputs[0] = oscillators[0].next();
    outputs[1] = oscillators[1].next();
}
