/*
 * Each sample runs round one loop: a modulation signal is built from noise, a sine, the input, the
 * side chain or the previous output, and the delay's last output returns through processFeedback
 * into the input. The sum is frequency shifted or multiplied by a sine, kept in lastLeft and
 * lastRight for the next sample's modulation, and handed to the delay. prepare has to run before
 * audio, while setParameters sets the values or ramp targets that processSample then steps
 * through.
 */
#include "QXVGraddoShifter.h"

#include "dsp/blocks/QXVShapingFunctions.h"
#include "dsp/modulators/QXVHostPositionSync.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float delaySmoothingSeconds = 0.05f;

// The magnitude's own sign is dropped, and a sign of 0 counts as positive: withSignOf(-30, 0)
// gives 30.
float withSignOf(float magnitude, float sign) noexcept
{
    return sign < 0.0f ? -std::abs(magnitude) : std::abs(magnitude);
}
} // namespace

QXVGraddoShifter::QXVGraddoShifter()
{
    random.setSeedRandomly();
    feedbackDetector.coefficientNumerator = -1.0f;
    feedbackDetector.mode = 3;
    delay.setTimeSmoothingSeconds(delaySmoothingSeconds);
    // The callback holds this object's address, so a copied or moved shifter would go on filtering
    // through the old one.
    delay.feedback = [this](float& l, float& r) { processFeedback(l, r); };
}

void QXVGraddoShifter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<7>::prepare(newSampleRate, newBlockSize);
    frequencyShifter.prepare(newSampleRate, newBlockSize);
    ampModulator.prepare(newSampleRate, newBlockSize);
    // The field is public, so a changed time is put back before delay.prepare runs; the negated
    // comparison also catches NaN.
    if (!(delay.timeSmoothingSeconds == delaySmoothingSeconds))
        delay.setTimeSmoothingSeconds(delaySmoothingSeconds);
    delay.prepare(newSampleRate, newBlockSize);
    feedbackDetector.restart(newSampleRate);
    feedbackFilter.prepare(newSampleRate, newBlockSize);
    secondFeedbackFilter.prepare(newSampleRate, newBlockSize);
    modulationFilter.prepare(newSampleRate, newBlockSize);
    for (auto& lfo : lfos)
        lfo.prepare(newSampleRate, newBlockSize);
    for (auto& oscillator : modulationOscillators)
        oscillator.prepare(newSampleRate, newBlockSize);
}

void QXVGraddoShifter::setParameters(float shiftLeft, float shiftRight, float offsetLeft, float offsetRight,
                                     float drive, float modulationAmount, float modulationRatio,
                                     bool immediate) noexcept
{
    // The order here is the index order that processSample and processFeedback read, so a swap
    // would silently cross two parameters.
    const float values[7] = {shiftLeft, shiftRight,       offsetLeft,     offsetRight,
                             drive,     modulationAmount, modulationRatio};
    for (size_t i = 0; i < 7; ++i)
    {
        if (immediate || !smoothingEnabled)
            parameters[i].setValueAndTarget(values[i]);
        else
            parameters[i].setTargetValue(values[i]);
    }
}

// Parameter ramps and the two LFOs keep their state.
void QXVGraddoShifter::reset() noexcept
{
    modulation = {};
    modulationOffsets = {};
    lastLeft = 0.0f;
    lastRight = 0.0f;
    delay.reset();
    feedbackDetector.envelope = 0.0f;
    feedbackDetector.peak = 0.0f;
    frequencyShifter.resetState();
    feedbackFilter.reset();
    secondFeedbackFilter.reset();
    modulationFilter.reset();
    for (auto& oscillator : modulationOscillators)
        oscillator.phase = 0.0;
    ampModulator.resetPhases();
}

void QXVGraddoShifter::processFeedback(float& left, float& right) noexcept
{
    if (feedbackFilterOn)
    {
        feedbackFilter.processSample(left, right);
        // The second filter runs only behind the first, so its flag has no effect while
        // feedbackFilterOn is false.
        if (secondFeedbackFilterOn)
            secondFeedbackFilter.processSample(left, right);
    }
    // One level, taken from the louder channel, drives both sides, so the saturation does not
    // shift the stereo image. Detector and drive ramp step even at drive 0, which keeps them
    // current when the drive comes up.
    const float level = feedbackDetector.processSample(std::max(std::abs(left), std::abs(right)));
    const float c = parameters[4].getNextValue();
    if (c > 0.0f)
    {
        // The louder the return, the harder it is pushed, up to 1.5 times driveScale: level 0.8
        // with drive 0.5 gives 0.4 * 0.5 + 1 = 1.2. The drive is also the mix, so 0.5 blends half
        // clean and half clipped.
        const float k = (std::min(level * c, 1.0f) * 0.5f + 1.0f) * driveScale;
        left += c * (QXVShaping::clampedSoftClip(left * k) - left);
        right += c * (QXVShaping::clampedSoftClip(right * k) - right);
    }
}

void QXVGraddoShifter::processSample(float& left, float& right, float sideLeft, float sideRight) noexcept
{
    float b = parameters[0].getNextValue();
    float c = parameters[1].getNextValue();
    float d = parameters[2].getNextValue();
    float e = parameters[3].getNextValue();
    if (followInputSign)
    {
        // The shift turns up or down with the sign of each sample, whatever sign the parameter
        // had. Read before the delay's return is added, so feedback cannot flip it.
        b = withSignOf(b, shiftMode == 6 ? sideLeft : left);
        c = withSignOf(c, shiftMode == 6 ? sideRight : right);
    }

    const float f = parameters[5].getNextValue();
    const float g = parameters[6].getNextValue();
    const float level = modulationLevels[static_cast<size_t>(std::clamp(amplitudeMode, 0, 2))];
    float hL = 0.0f, hR = 0.0f;
    switch (shiftMode)
    {
    case 3:
    {
        const float noise = std::min(random.nextFloat(), 0.9999999f) * 2.0f - 1.0f;
        // One draw serves both channels. With the factor f further down the noise grows with the
        // cube of the amount: f = 2 gives 1 here and 2 after it.
        hL = hR = noise * (0.5f * f * 0.5f * f);
        break;
    }
    case 4:
        hL = 4.0f * left;
        hR = 4.0f * right;
        break;
    case 5:
        // lastLeft is the shifter's previous output, so this mode modulates itself. At amount 1
        // and level 0.125 the factor is 0.5.
        hL = f * f * level * 4.0f * lastLeft;
        hR = f * f * level * 4.0f * lastRight;
        break;
    case 6:
        hL = 4.0f * sideLeft;
        hR = 4.0f * sideRight;
        break;
    default:
        if (shiftMode == 2)
        {
            const float m = f * f * level * 0.5f;
            // The offsets stay in place when the mode leaves 2, until reset clears them.
            modulationOffsets = {lastLeft * m, lastRight * m};
        }
        // Phase-modulated sines at the ratio times the shift, with the offsets of the last mode-2 step.
        modulationOscillators[0].frequency = g * b;
        modulationOscillators[1].frequency = g * c;
        modulationOscillators[0].phaseOffset = modulationOffsets[0];
        modulationOscillators[1].phaseOffset = modulationOffsets[1];
        if (f == 0.0f)
        {
            // Weighted by an amount of 0 the sines add nothing: they move on unread.
            modulationOscillators[0].advance(1.0);
            modulationOscillators[1].advance(1.0);
        }
        else
        {
            hL = modulationOscillators[0].next();
            hR = modulationOscillators[1].next();
        }
        break;
    }
    // Averaging with the previous value smooths steps: a constant input of 8 gives 4, 6, 7 and so
    // on towards 8, before modulationFilter has its say.
    modulation[0] = (modulation[0] + f * modulationScale[0] * hL) * 0.5f;
    modulation[1] = (modulation[1] + f * modulationScale[1] * hR) * 0.5f;
    modulationFilter.processSample(modulation[0], modulation[1]);

    const float amount = delay.parameters[2].getNextValue();
    // The delay is read before this sample is written to it, so the loop closes one sample later.
    float returnLeft = delay.lastLeft * amount;
    float returnRight = delay.lastRight * amount;
    if (delay.feedback)
        delay.feedback(returnLeft, returnRight);
    // The modulation moves the phase offsets; the shifts in Hz stay as read.
    d += modulation[0];
    e += modulation[1];
    // Route 0 takes the left return, any other value the right: {0, 1} runs straight, {1, 0}
    // crosses the channels at every repeat.
    left += feedbackRouting[0] == 0 ? returnLeft : returnRight;
    right += feedbackRouting[1] == 0 ? returnLeft : returnRight;

    if (amplitudeMode != 0)
    {
        auto& oscillators = ampModulator.oscillators;
        oscillators[0].frequency = b;
        oscillators[1].frequency = c;
        oscillators[0].phaseOffset = d;
        oscillators[1].phaseOffset = e;
        const float v = oscillators[0].next();
        const float w = oscillators[1].next();
        // The unipolar form maps the sine from -1..1 to 0..1, a tremolo that never inverts the
        // signal; the bipolar form is ring modulation.
        left *= bipolarAmplitude ? v : 0.5f * v + 0.5f;
        right *= bipolarAmplitude ? w : 0.5f * w + 0.5f;
    }
    else
    {
        frequencyShifter.processShift(left, right, b, c, d, e);
    }

    // Stored ahead of delay.process, so modes 2 and 5 follow the shifter's output and not the
    // delay's.
    lastLeft = left;
    lastRight = right;
    delay.process(left, right);
}

void QXVGraddoShifter::syncLFOPhasesToPosition(double position, bool includeOscillators) noexcept
{
    const double rate = sampleRate;
    // The second argument is the period in samples: 2 Hz at 48000 Hz gives 24000.
    for (auto& lfo : lfos)
        lfo.phase = QXVHostPositionSync::lfoPhase(position, rate / lfo.frequency,
                                                  lfo.playbackMode == QXVMorphingLFO::oneShot);
    if (!includeOscillators)
        return;
    for (auto& oscillator : modulationOscillators)
    {
        const float period = sampleRate / oscillator.frequency;
        oscillator.phase = QXVHostPositionSync::lfoPhase(position, static_cast<double>(period), false);
    }
    for (auto& oscillator : ampModulator.oscillators)
        oscillator.phase = QXVHostPositionSync::cyclesInto(position, rate / oscillator.frequency);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const double q = QXVHostPositionSync::cyclesInto(position, rate / frequencyShifter.frequency[ch]);
        // The offset may push the phase outside one cycle, so it is wrapped again: 0.1 with an
        // offset of -0.3 gives -0.2, which floor turns into 0.8.
        const double placed = q - std::floor(q) + frequencyShifter.phaseOffset[ch];
        frequencyShifter.phase[ch] =
            static_cast<float>(std::clamp(placed - std::floor(placed), 0.0, QXVFrequencyShifter::maxPhase));
    }
}
