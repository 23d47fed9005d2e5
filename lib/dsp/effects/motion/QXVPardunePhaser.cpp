/*
 * Prepares the phaser's stages, filters and LFOs for a sample rate and places the LFOs by song
 * position, which needs the rate that prepare stored.
 */
#include "QXVPardunePhaser.h"

#include "dsp/modulators/QXVHostPositionSync.h"

void QXVPardunePhaser::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    // Just below half the rate: 23995.2 Hz at 48000 Hz.
    maxFrequency = 0.4999f * newSampleRate;
    for (auto& stage : leftStages)
        stage.prepare(newSampleRate, newBlockSize);
    for (auto& stage : rightStages)
        stage.prepare(newSampleRate, newBlockSize);
    for (auto& lfo : lfos)
        lfo.prepare(newSampleRate, newBlockSize);
    for (auto& filter : filters)
        filter.prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(0.0f);
}

void QXVPardunePhaser::syncLFOPhasesToPosition(double position) noexcept
{
    // Each LFO is placed from its own rate, so set the frequencies first.
    for (auto& lfo : lfos)
        lfo.phase = QXVHostPositionSync::lfoPhase(position, sampleRate / lfo.frequency,
                                                  lfo.playbackMode == QXVMorphingLFO::oneShot);
}
