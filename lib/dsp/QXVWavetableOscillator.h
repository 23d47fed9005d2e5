#pragma once

#include "dsp/QXVDSPBase.h"
#include "dsp/QXVWavetable.h"

#include <memory>

// One wavetable oscillator of a voice around its playing core: the frames it
// plays (shared with the other voices) and how often it rebuilds its playing
// table. What it plays comes with the oscillator's own processing; this block
// holds what the synth node sets on it.
class QXVWavetableOscillator : public QXVDSPBase<7>
{
public:
    // The display voice's oscillators capture their spectra for the editor.
    explicit QXVWavetableOscillator(bool captureMagnitudes)
        : capturesMagnitudes(captureMagnitudes), wavetable(captureMagnitudes)
    {
    }

    // Also computes the rebuild interval at the new rate, which the core
    // crossfades over; the band limit follows the host's rate (hostRate, or
    // this rate while that is not positive).
    void prepare(float newSampleRate, float newBlockSize) override;

    // Samples between table rebuilds at 44.1 kHz (256 by default; 1 rebuilds
    // every sample). Once prepared, the interval in use follows at once.
    void setFrameUpdateInterval(int samplesAt44k) noexcept;
    int getFrameUpdateInterval() const noexcept { return frameUpdateInterval; }
    // The interval at the prepared rate; -1 before the first prepare.
    int getUpdateIntervalSamples() const noexcept { return updateIntervalSamples; }

    // The frames to play (null: none, the oscillator is silent); the core
    // rebuilds its table from them. Under the synth node's lock once it renders.
    void setFrames(std::shared_ptr<const QXVRawWavetableFrames> frames) noexcept
    {
        wavetable.setFrames(std::move(frames));
    }
    const std::shared_ptr<const QXVRawWavetableFrames>& getFrames() const noexcept
    {
        return wavetable.getFrames();
    }

    const bool capturesMagnitudes;
    QXVWavetable wavetable;
    // The host's rate, which the band limit refers to (the voice sets it when the graph runs oversampled).
    float hostRate = 0.0f;
    bool intervalChanged = false;

private:
    int computeInterval(float rate) const noexcept;

    int frameUpdateInterval = 256;
    int updateIntervalSamples = -1;
};
