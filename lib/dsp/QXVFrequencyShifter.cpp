/*
 * Shifts a stereo pair in frequency by turning each channel's Hilbert outputs through a running
 * phase, and runs the sine oscillators of the amplitude modulator. Phases are kept in cycles and
 * wrapped after each step, so they stay precise however long a voice runs. Both classes need
 * prepare first, as it sets the sample rate the steps are divided by.
 */
#include "QXVFrequencyShifter.h"

#include "dsp/QXVOptimizedSineOsc.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float butterworthQ = 0.70710677f;

double wrap(double cycles, double limit) noexcept
{
    // A phase that became infinite or NaN would stay so for good; it restarts at 0.
    if (!std::isfinite(cycles))
        return 0.0;
    // -0.25 becomes 0.75. A tiny negative value rounds up to exactly 1 here, which the limit holds
    // below 1.
    return std::clamp(cycles - std::floor(cycles), 0.0, limit);
}
} // namespace

QXVFrequencyShifter::QXVFrequencyShifter() noexcept
{
    for (auto& state : hilbert)
        resetDenormalGuardState(state);
}

void QXVFrequencyShifter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    for (size_t i = 0; i < outputSections.size(); ++i)
    {
        auto& section = outputSections[i];
        section.prepare(newSampleRate, newBlockSize);
        // Type and frequency are handed back as they stand; only the resonance is new. The modulo
        // gives sections 4 to 7 the same four values as 0 to 3.
        section.setParameters(section.filterType, section.parameters[0].getTargetValue(),
                              outputResonances[i % outputResonances.size()], true);
    }
    inputHighPass.prepare(newSampleRate, newBlockSize);
    inputHighPass.setParameters(QXVIIRType::highPass, 5.0f, butterworthQ, 0.0f, 0.0f, true);
    inputLowPass.prepare(newSampleRate, newBlockSize);
    inputLowPass.setParameters(QXVIIRType::lowPass, 20000.0f, butterworthQ, 0.0f, 0.0f, true);
    phase = {};
    for (auto& state : hilbert)
        initDenormalGuardState(state);
}

void QXVFrequencyShifter::resetState() noexcept
{
    for (auto& state : hilbert)
        resetDenormalGuardState(state);
    inputHighPass.reset();
    inputLowPass.reset();
    for (auto& section : outputSections)
        section.reset();
    phase = {};
}

void QXVFrequencyShifter::processShift(float& left, float& right, float shiftLeft, float shiftRight,
                                       float offsetLeft, float offsetRight) noexcept
{
    frequency = {shiftLeft, shiftRight};
    phaseOffset = {offsetLeft, offsetRight};
    // Both filters work in place, so the unfiltered input is gone from here on.
    inputHighPass.processSample(left, right);
    inputLowPass.processSample(left, right);

    float* const samples[2] = {&left, &right};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        float first = 0.0f, second = 0.0f;
        hilbertTransformProcess(hilbert[ch], samples[ch], &first, &second, 1);
        // This limit is still below 1 after the cast to float, where maxPhase would round to 1.
        const auto p = static_cast<float>(wrap(phase[ch], 0.9999999));
        // At angle 0 the output is the second Hilbert signal, a quarter cycle on the negated
        // first.
        const float theta = twoPi * (phaseOffset[ch] + p);
        *samples[ch] = std::cos(theta) * second - std::sin(theta) * first;
        // The phase moves after use, so the first sample after a reset is turned by the offset
        // alone. A shift of 480 Hz at 48000 Hz adds 0.01 cycles.
        if (sampleRate > 0.0f)
            phase[ch] = wrap(phase[ch] + static_cast<double>(frequency[ch]) / sampleRate, 0.9999999);
    }
    processOutputFilters(left, right);
}

void QXVFrequencyShifter::processOutputFilters(float& left, float& right) noexcept
{
    if (outputFilterMode != 1)
        return;
    float* const samples[2] = {&left, &right};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // Dry means shifted but not yet filtered.
        const float dry = *samples[ch];
        float wet = dry;
        // The four sections run in series, even when the blend below is fully dry, so their
        // memories keep following the signal.
        for (size_t s = 0; s < 4; ++s)
            wet = outputSections[ch * 4 + s].processSample(wet);
        // An amount of 2.5 mixes 0.75 filtered with 0.25 unfiltered.
        const float d = dryAmount[ch] / 10.0f;
        if (d <= 0.0f)
            *samples[ch] = wet;
        else if (d >= 1.0f)
            *samples[ch] = dry;
        else
            *samples[ch] = wet * (1.0f - d) + dry * d;
    }
}

//==============================================================================
float QXVAmpModulator::Oscillator::valueNow() const noexcept
{
    return QXVSineTable::read(phase + static_cast<double>(phaseOffset));
}

float QXVAmpModulator::Oscillator::next() noexcept
{
    lastValue = valueNow();
    if (sampleRate > 0.0f)
        phase = wrap(phase + static_cast<double>(frequency) / sampleRate, QXVFrequencyShifter::maxPhase);
    return lastValue;
}

void QXVAmpModulator::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    for (auto& oscillator : oscillators)
        oscillator.sampleRate = newSampleRate;
    resetOscillators();
}

void QXVAmpModulator::resetOscillators() noexcept
{
    for (auto& oscillator : oscillators)
    {
        oscillator.phase = wrap(startPhase, QXVFrequencyShifter::maxPhase);
        // Needs the phase set just above, since valueNow reads it.
        oscillator.lastValue = oscillator.valueNow();
    }
}
