/*
 * Applies one selectable colour effect to a stereo signal, in place. Once per block update()
 * stores the controls and updateMode() turns them into the settings of the active mode, reading
 * and advancing its modulation where it has any. processSample() then runs that mode alone,
 * following the smoothed values sample by sample. syncPhases() ties the modulation to a host
 * position using the frequencies already stored in the mode, so these have to be set before it is
 * called. A mode without a case passes the signal through unchanged.
 */
#include "QXVNimbrelDelayEffects.h"

#include "dsp/modulators/QXVHostPositionSync.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float inverseSqrt2 = 0.70710678f;

// The fraction of a position in periods of `period` samples (single precision), kept in [0, max].
double oscillatorPhase(double position, float sampleRate, float frequency) noexcept
{
    // Written as negated comparisons so that NaN is caught too; a zero frequency would have no
    // finite period.
    if (!(std::abs(frequency) > 0.0f) || !(sampleRate > 0.0f))
        return 0.0;
    const float period = sampleRate / frequency;
    // At 48 kHz and 2 Hz the period is 24000 samples, so position 30000 leaves 6000 and gives
    // 0.25. Subtracting the floor lifts negative results: -0.25 becomes 0.75.
    const float c = static_cast<float>(std::fmod(position, static_cast<double>(period))) / period;
    return QXVOptimizedSineOsc::wrapPhase(static_cast<double>(c - std::floor(c)));
}

// The oscillator's value at the block start, then the phase one block on.
float blockValue(QXVOptimizedSineOsc& oscillator, float offset, float frequency, int blockLength) noexcept
{
    // Offset and frequency go in first, since both the reading and the advance that follows are
    // meant for this block's settings.
    oscillator.phaseOffset = offset;
    oscillator.frequency = frequency;
    const float v = oscillator.valueAt();
    oscillator.advance(static_cast<double>(blockLength));
    return v;
}
} // namespace

QXVNimbrelDelayEffects::QXVNimbrelDelayEffects() : qRange(0.0530330f, 5.3033013f, 0.0f, 1.0f, true)
{
    // Proportion 0.5 lands on 0.5303301, which is ten times the bottom of the range and a tenth of
    // its top.
    qRange.setSkewForCentre(0.5303301f);
}

void QXVNimbrelDelayEffects::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    diffuser.prepare(newSampleRate, newBlockSize);
    shifter.prepare(newSampleRate, newBlockSize);
    vibrato.prepare(newSampleRate, newBlockSize);
    chorus.prepare(newSampleRate, newBlockSize);
    phaser.prepare(newSampleRate, newBlockSize);
    flanger.prepare(newSampleRate, newBlockSize);
    flanger.line.clearAndRewind();
    mix.prepare(newSampleRate, newBlockSize);
    mix.mixMode = QXVDryWet::linear;
    mix.setMix(1.0f, true);
    // At least one sample is allocated, even for a block size below 1.
    mix.dryBuffer.setSize(2, std::max(1, static_cast<int>(newBlockSize)), false, false, false);
    mix.dryBuffer.clear();
    phaserMemoryLeft = 0.0f;
    phaserMemoryRight = 0.0f;
}

//==============================================================================
void QXVNimbrelDelayEffects::update(int newMode, float depth, float rate, float width, int newRouting,
                                    int blockLength) noexcept
{
    // A mode change runs the reset of every mode, the one being left and the one being entered
    // included, before the new one is set up.
    if (newMode != mode)
        resetAllModes();
    mode = std::clamp(newMode, 0, numModes - 1);
    depthValue = depth;
    rateValue = rate;
    widthValue = width;
    routing = newRouting;
    // Without smoothing the depth has to arrive at once, because processSample() reads it through
    // the parameter.
    if (smoothingEnabled)
        parameters[0].setTargetValue(depth);
    else
        parameters[0].setValueAndTarget(depth);
    updateMode(blockLength);
}

void QXVNimbrelDelayEffects::updateMode(int n) noexcept
{
    const float d = depthValue;
    const float r = rateValue;
    const float w = widthValue;
    const float rate = sampleRate;
    switch (mode)
    {
    case wobble:
    {
        // Faster modulation gets a smaller excursion, through the factor 1 - 0.75 a below.
        const float a = modulationRateNorm(r);
        for (auto& lfo : vibrato.lfos)
        {
            lfo.frequency = static_cast<double>(r);
            lfo.phaseOffset = 0.0;
            lfo.shape = 0.0f;
            lfo.randomize = 0.5f * d;
            lfo.level = 1.0f;
            lfo.fadeActive = false;
            lfo.fadeGain = 1.0f;
            lfo.singleShapeType = QXVMorphingLFO::sine;
        }
        // The excursion is in samples and grows with the square of the depth: at d = 1, a = 0 and
        // 48 kHz it is 0.75 x 0.1 x 48000 = 3600.
        const float excursion = 0.75f * d * d * (1.0f - 0.75f * a) * 0.1f * rate;
        const float valueA = vibrato.lfos[0].advance(static_cast<double>(n)) * excursion;
        const float valueB = vibrato.lfos[1].advance(static_cast<double>(n)) * excursion;
        const float together = (valueA + valueB) * inverseSqrt2;
        // At width 0 both channels follow the same sum of the two modulators; at width 1 each
        // follows its own. The factor 1/sqrt 2 keeps the sum of two independent modulators at a
        // similar strength.
        const float targets[2] = {w * valueA + (1.0f - w) * together, (1.0f - w) * together + w * valueB};
        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (smoothingEnabled)
                vibrato.parameters[ch].setTargetValue(targets[ch]);
            else
                vibrato.parameters[ch].setValueAndTarget(targets[ch]);
        }
        break;
    }
    case diffusion:
        // Width serves as the dry/wet balance in this mode.
        mix.setMix(w, !smoothingEnabled);
        // The size runs from 0.01 s at depth 0 to 2 s at depth 1, the diffuser's stated maximum.
        // Larger sizes get less modulation: with r = 1 its depth falls from 1 to 0.2.
        diffuser.setParameters(1.99f * d + 0.01f, (1.0f - 0.8f * d) * r * r, 0.75f * r * r + 0.05f, n, false);
        break;
    case chorusMode:
        chorus.setParameters(0.75f * d + 0.25f, 0.25f * r, w, 2.0f * d / 3.0f, false, n);
        break;
    case phaserMode:
    {
        phaserActiveStages = phaserStagesInUse;
        // The channels run up to a quarter of a period apart, at width 1.
        const float offsets[2] = {-w / 8.0f, w / 8.0f};
        // More depth lowers the proportion from 0.5 towards 0.333 and with it q.
        const float q = qRange.convertFrom0to1(std::clamp(0.5f - 0.167f * d, 0.0f, 1.0f));
        lastResonance = q;
        if (smoothingEnabled)
            phaser.parameters[0].setTargetValue(0.99f * d);
        else
            phaser.parameters[0].setValueAndTarget(0.99f * d);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float v = blockValue(phaser.oscillators[ch], offsets[ch], r, n);
            // Half of the sweep remains at depth 0.
            const float m = v * (0.5f + 0.5f * d) * 0.5f;
            const float p = std::clamp(m * 0.25f * 0.9092835f + 0.5907165f, 0.0f, 1.0f);
            // An exponential map from 20 Hz at p = 0 to 22000 Hz at p = 1. With the oscillator at
            // 0, p = 0.5907 gives about 1300 Hz.
            const float f = (std::pow(1000.0f, p) - 1.0f) / 999.0f * 21980.0f + 20.0f;
            lastPhaserPositions[ch] = p;
            lastPhaserFrequencies[ch] = f;
            auto& stages = ch == 0 ? phaser.leftStages : phaser.rightStages;
            for (int s = 0; s < phaserActiveStages; ++s)
            {
                auto& stage = stages[static_cast<size_t>(s)];
                // The cutoff may not pass half the rate the stage itself runs at, which can lie
                // below the top of the map.
                const float cutoff = std::clamp(f, 1.0f, 0.5f * stage.sampleRate);
                stage.setParameters(QXVIIRType::allPass, cutoff, q, !stage.smoothingEnabled);
            }
        }
        break;
    }
    case flangerMode:
    {
        const float k = 0.2f * d + 0.4f;
        const float offsets[2] = {-w / 8.0f, w / 8.0f};
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float v = blockValue(flanger.oscillators[ch], offsets[ch], r, n);
            const float p = std::clamp(v * k * 0.5f + 0.50396115f, 0.0f, 1.0f);
            // The same curve, ending at 20000 Hz. With the oscillator at 0 it gives about 650 Hz.
            const float f = (std::pow(1000.0f, p) - 1.0f) / 999.0f * 19980.0f + 20.0f;
            lastCombFrequencies[ch] = f;
            // The parameter holds a delay in seconds, the period of the comb frequency: 650 Hz
            // becomes about 1.54 ms, and the lowest frequency, 20 Hz, gives 50 ms.
            if (flanger.smoothingEnabled)
                flanger.parameters[ch].setTargetValue(1.0f / f);
            else
                flanger.parameters[ch].setValueAndTarget(1.0f / f);
        }
        if (flanger.smoothingEnabled)
            flanger.parameters[2].setTargetValue(0.875f * d);
        else
            flanger.parameters[2].setValueAndTarget(0.875f * d);
        break;
    }
    case frequencyShift:
        shifter.setParameters(r, r, w / 8.0f, -w / 8.0f, false);
        break;
    default:
        break;
    }
}

//==============================================================================
float QXVNimbrelDelayEffects::readLine(const QXVStereoDelayLine& line, int channel, float position) noexcept
{
    const int n = line.getLength();
    // A NaN or infinity must not get further: the loop below would never end for minus infinity,
    // and converting either to int is undefined.
    if (!std::isfinite(position))
        position = 0.0f;
    // Callers pass write index minus delay, which falls below zero once the delay reaches back
    // past the wrap. With n = 100, -2.25 becomes 97.75, a blend of 0.25 of sample 97 and 0.75 of
    // sample 98.
    while (position < 0.0f)
        position += static_cast<float>(n);
    const auto k = static_cast<int>(position);
    const float f = position - static_cast<float>(k);
    // Adding n to a tiny negative position can round to n itself, so the first index needs the
    // modulo as well.
    const int a = k % n;
    const int b = (k + 1) % n;
    return (1.0f - f) * line.sample(channel, a) + f * line.sample(channel, b);
}

void QXVNimbrelDelayEffects::processSample(float& left, float& right) noexcept
{
    // Stepped in every mode, so the smoothing keeps running even where d is not used.
    const float d = parameters[0].getNextValue();
    switch (mode)
    {
    case wobble:
    {
        const float dL = vibrato.parameters[0].getNextValue();
        const float dR = vibrato.parameters[1].getNextValue();
        auto& line = vibrato.line;
        // Writing before reading lets a delay of 0 return the present sample; the index moves on
        // only after both reads.
        line.writeFrame(left, right);
        const auto w = static_cast<float>(line.getWriteIndex());
        left = readLine(line, 0, w - dL);
        right = readLine(line, 1, w - dR);
        line.advance();
        break;
    }
    case diffusion:
    {
        float dL = left, dR = right;
        diffuser.processSample(dL, dR);
        dL *= 2.0f;
        dR *= 2.0f;
        // The diffused signal goes in first and the untouched input second; the result comes back
        // in dL and dR.
        mix.process(dL, dR, left, right);
        left = dL;
        right = dR;
        break;
    }
    case chorusMode:
    {
        float cL = left, cR = right;
        chorus.processSample(cL, cR);
        // g runs from 0.333 to 0.667. With the doubled wet part, depth 0 gives both shares about
        // 0.67, while depth 1 gives 0.33 dry and 1.33 wet.
        const float g = 0.334f * d + 0.333f;
        left = left * (1.0f - g) + 2.0f * cL * g;
        right = right * (1.0f - g) + 2.0f * cR * g;
        break;
    }
    case phaserMode:
    {
        const float e = phaser.parameters[0].getNextValue();
        // The memories hold the previous sample's result, so the feedback loop has one sample of
        // delay and can be computed directly.
        float xL = phaserMemoryLeft * e + left;
        float xR = phaserMemoryRight * e + right;
        for (int s = 0; s < phaserActiveStages; ++s)
        {
            xL = phaser.leftStages[static_cast<size_t>(s)].processSample(xL);
            xR = phaser.rightStages[static_cast<size_t>(s)].processSample(xR);
        }
        // Averaging the input with the all-pass chain makes the notches: the two cancel where the
        // chain turns the phase by half a period.
        const float oL = (left + xL) * 0.5f;
        const float oR = (right + xR) * 0.5f;
        // The feedback is taken mostly from the chain, with a quarter from the finished output.
        phaserMemoryLeft = 0.25f * oL + 0.75f * xL;
        phaserMemoryRight = 0.25f * oR + 0.75f * xR;
        left = oL;
        right = oR;
        break;
    }
    case flangerMode:
    {
        const float tL = flanger.parameters[0].getNextValue();
        const float tR = flanger.parameters[1].getNextValue();
        const float h = flanger.parameters[2].getNextValue();
        auto& line = flanger.line;
        const auto i = static_cast<float>(line.getWriteIndex());
        // Here the read precedes the write, because the written frame contains the feedback from
        // this reading. The delay stays behind the write index: at 48 kHz the shortest, 1/20000 s,
        // is 2.4 samples.
        const float readL = readLine(line, 0, i - tL * flanger.sampleRate);
        const float readR = readLine(line, 1, i - tR * flanger.sampleRate);
        line.writeFrame(left + h * readL, right + h * readR);
        line.advance();
        left = (left + readL) * 0.5f;
        right = (right + readR) * 0.5f;
        break;
    }
    case frequencyShift:
    {
        shifter.advanceParameters();
        float sL = left, sR = right;
        shifter.processSample(sL, sR);
        // The blend takes the depth of the current block, not the smoothed d.
        left = (1.0f - depthValue) * left + depthValue * sL;
        right = (1.0f - depthValue) * right + depthValue * sR;
        break;
    }
    default:
        break;
    }
}

//==============================================================================
void QXVNimbrelDelayEffects::syncPhases(double position) noexcept
{
    switch (mode)
    {
    case wobble:
        for (auto& lfo : vibrato.lfos)
        {
            if (!(lfo.frequency > 0.0) || !(vibrato.sampleRate > 0.0f))
            {
                // A stopped modulator rests at 0.75, the same offset that a running one gets at
                // position 0.
                lfo.phase = QXVOptimizedSineOsc::wrapPhase(0.75);
                continue;
            }
            const double period = static_cast<double>(vibrato.sampleRate) / lfo.frequency;
            const double c = std::fmod(position, period) / period;
            lfo.phase = QXVOptimizedSineOsc::wrapPhase(c - std::floor(c) + 0.75);
        }
        break;
    case chorusMode:
        for (auto& oscillator : chorus.oscillators)
            oscillator.phase = oscillatorPhase(position, chorus.sampleRate, oscillator.frequency);
        break;
    case phaserMode:
        for (auto& oscillator : phaser.oscillators)
            oscillator.phase = oscillatorPhase(position, phaser.sampleRate, oscillator.frequency);
        break;
    case flangerMode:
        for (auto& oscillator : flanger.oscillators)
            oscillator.phase = oscillatorPhase(position, flanger.sampleRate, oscillator.frequency);
        break;
    case frequencyShift:
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float f = shifter.frequency[ch];
            if (!(std::abs(f) > 0.0f))
            {
                shifter.phase[ch] = 0.0f;
                continue;
            }
            const double period = static_cast<double>(shifter.sampleRate) / static_cast<double>(f);
            // Unlike the other modes the fraction is not lifted into 0 to 1: a negative frequency
            // gives a phase between -1 and 0.
            shifter.phase[ch] = static_cast<float>(std::fmod(position, period) / period);
        }
        break;
    default:
        break;
    }
}

void QXVNimbrelDelayEffects::resetMode(int which) noexcept
{
    switch (which)
    {
    case wobble:
        vibrato.line.clear();
        for (auto& lfo : vibrato.lfos)
            lfo.retrigger();
        break;
    case diffusion:
        diffuser.reset();
        break;
    case chorusMode:
        chorus.reset();
        break;
    case phaserMode:
        // Only the stages in use are reset. Marking their coefficients dirty asks for a fresh
        // calculation instead of carrying on with the old ones.
        for (int s = 0; s < phaserActiveStages; ++s)
            for (auto* stages : {&phaser.leftStages, &phaser.rightStages})
            {
                auto& stage = (*stages)[static_cast<size_t>(s)];
                stage.reset();
                stage.coefficientsDirty = true;
            }
        break;
    case flangerMode:
        flanger.line.clear();
        break;
    case frequencyShift:
        shifter.resetState();
        break;
    default:
        break;
    }
}

void QXVNimbrelDelayEffects::resetAllModes() noexcept
{
    // Runs through the mode numbers in order; a number without a case in resetMode() does nothing.
    for (int m = 0; m < numModes; ++m)
        resetMode(m);
}
