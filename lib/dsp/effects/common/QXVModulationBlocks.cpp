/*
 * Sets the three modulation blocks to a known starting state for a sample rate and block size.
 * Each prepare runs the base class first, then its own lines, filters and oscillators, and gives
 * the parameters their starting values.
 */
#include "QXVModulationBlocks.h"

#include <cmath>

void QXVSimpleFlanger::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<3>::prepare(newSampleRate, newBlockSize);
    // At 48 kHz this is 2400 + 1 = 2401 frames; the extra frame makes up for the truncation and
    // keeps the length at 1 or more for small rates.
    line.allocate(static_cast<int>(0.05f * newSampleRate) + 1);
    for (auto& oscillator : oscillators)
        oscillator.prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(0.001f);
    parameters[1].setValueAndTarget(0.001f);
    parameters[2].setValueAndTarget(0.0f);
}

void QXVSimplePhaser::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    for (auto& stage : leftStages)
        stage.prepare(newSampleRate, newBlockSize);
    for (auto& stage : rightStages)
        stage.prepare(newSampleRate, newBlockSize);
    for (auto& oscillator : oscillators)
        oscillator.prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(0.0f);
}

void QXVVibrato::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<2>::prepare(newSampleRate, newBlockSize);
    // At 48 kHz, 4800 x 1.4142135 truncates to 6788, so the line gets 6789 frames.
    line.allocate(static_cast<int>(0.1f * newSampleRate * 1.4142135f) + 1);
    for (auto& lfo : lfos)
    {
        lfo.prepare(newSampleRate, newBlockSize);
        lfo.singleShapeMode = true;
        lfo.singleShapeType = QXVMorphingLFO::sine;
        lfo.shape = 0.0f;
        lfo.frequency = 1.0;
        lfo.phaseOffset = 0.0;
        lfo.level = 1.0f;
        lfo.fadeCounter = 0;
        lfo.fadeGain = 1.0f;
    }
    // The glide in samples, 4800 at 48 kHz; a negative rate gives 0 rather than a negative ramp
    // length.
    const int rampLength = std::max(0, static_cast<int>(std::floor(newSampleRate * 0.1f)));
    for (auto& parameter : parameters)
    {
        parameter.prepare(rampLength);
        parameter.setValueAndTarget(0.0f);
    }
    line.clearAndRewind();
    // Retriggered last, once rate, shape, frequency and offset are all in place.
    for (auto& lfo : lfos)
        lfo.retrigger();
}
