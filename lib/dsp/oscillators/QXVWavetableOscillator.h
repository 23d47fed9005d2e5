#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/blocks/QXVUnison.h"
#include "dsp/oscillators/QXVWavetableModuleSettings.h"
#include "dsp/wavetables/QXVWavetable.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// One wavetable oscillator of a voice: seven smoothed settings, up to 16
// detuned unison voices and the playing core (QXVWavetable) that rebuilds and
// reads the table. Per sample it turns the note frequency and pitch into phase
// increments, permits a table rebuild once per update interval (256 samples at
// 44.1 kHz), hands the render state to the core and moves every voice's phase
// on in double precision.
//
// Threads: the pool voices' oscillators run on the audio thread only; the
// display voice's on the message thread, and their tables are also read from
// the drawing thread, so their rebuilds hold the frame lock. prepare runs off the audio thread (it
// makes the FFT at the first call); everything else allocates and locks nothing.
class QXVWavetableOscillator : public QXVDSPBase<7>
{
public:
    static constexpr int maxVoices = QXVWavetableRenderState::maxVoices;

    // Indexes of the seven smoothed settings in `parameters`.
    enum Parameter : int
    {
        pitchParameter = 0,
        positionParameter,
        timeWarpParameter,
        spectralWarpParameter,
        secondWarpParameter,
        modAmountParameter,
        startPhaseParameter
    };

    // The display voice's oscillators capture their spectra for the editor.
    explicit QXVWavetableOscillator(bool captureMagnitudes);

    // Off the audio thread: rate and ramps, the update interval at this rate
    // (which the core crossfades over) and the core. The band limit follows the
    // host's rate (hostRate, or this rate while that is not positive). The
    // settings keep their present values.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Takes a block's settings: they ramp, or jump with immediate set (or with
    // smoothing off). A new unison count, detune or spread recomputes the increments.
    void setTargets(const QXVWavetableModuleSettings& settings, bool immediate) noexcept;

    // One sample. One unison voice: both outputs are set to it; several: each
    // voice's weighted sample is added to them (the caller clears them first).
    // Unprepared or without frames nothing happens, outputs and state untouched.
    void processSample(float& left, float& right) noexcept;

    // The block path. prepareSettledBlock takes what the next per-sample step
    // would take first (settled values, pitch, the core's change test) and says
    // whether nothing then moves per sample: no setting ramps, no unison width
    // glide, no modulation amount, no rebuild due and no crossfade under way.
    // Only then may renderSettledBlock render n samples (outputs set, as
    // processSample gives them for one voice; the weighted sums for several),
    // with the same arithmetic as n calls of processSample.
    bool prepareSettledBlock() noexcept;
    void renderSettledBlock(float* left, float* right, int n) noexcept;

    // More than four unison voices render eight lanes to a vector where the
    // processor runs AVX2 (chosen at run time), four otherwise; both give the
    // same samples. Process-wide: a test disallows the wider kernel to check the other.
    static void allowWideUnisonKernel(bool allowed) noexcept;
    static bool wideUnisonKernelRuns() noexcept;

    // Samples between table rebuilds at 44.1 kHz (256 by default; 1 rebuilds
    // every sample). Once prepared the interval in use follows at once.
    void setUpdateInterval44k(int samplesAt44k) noexcept;
    int getUpdateInterval44k() const noexcept { return updateInterval44k; }
    // Older names of the two above.
    void setFrameUpdateInterval(int samplesAt44k) noexcept { setUpdateInterval44k(samplesAt44k); }
    int getFrameUpdateInterval() const noexcept { return updateInterval44k; }
    // The interval at the prepared rate; -1 before the first prepare.
    int getUpdateIntervalSamples() const noexcept { return updateIntervalSamples; }

    // The note frequency in Hz (voiceState.baseFrequency); a new value raises pitchDirty.
    void setBaseFrequency(float hz) noexcept;
    float getBaseFrequency() const noexcept { return voiceState.baseFrequency; }

    // A note starts. startsFresh (no sound taken over): every unison voice gets
    // a random start phase frac((u - 0.5) x phaseRandom) from `random`, the core
    // forgets its previous table (the first table does not fade in) and its
    // modulation lanes are cleared. Always: a rebuild is permitted at the next
    // sample and the frequency is recomputed.
    void noteStart(bool startsFresh) noexcept;

    // Legato hand-over: takes the other oscillator's running state (unison
    // phases, the core's cached frequency, its playing table and modulation lanes).
    void copyRunningStateFrom(const QXVWavetableOscillator& other) noexcept;

    // Fills `captured` with what reproduces this oscillator's present sound: the
    // last settings with the seven smoothed settings at their present values.
    // Level and pan are the module's; they are left as they are.
    void captureSettings(QXVWavetableModuleSettings& captured) const noexcept;

    // The frames to play (null: none, the oscillator is silent), shared between voices.
    void setFrames(std::shared_ptr<const QXVRawWavetableFrames> frames) noexcept
    {
        wavetable.setFrames(std::move(frames));
    }
    const std::shared_ptr<const QXVRawWavetableFrames>& getFrames() const noexcept
    {
        return wavetable.getFrames();
    }

    // The modulation input for the next sample, from another source's lanes (see QXVFMAMBase).
    void setModulationLanes(const float* sourceLeft, const float* sourceRight, int targetCount,
                            int sourceCount, bool sourceActive) noexcept
    {
        wavetable.setModulationLanes(sourceLeft, sourceRight, targetCount, sourceCount, sourceActive);
    }

    const bool capturesMagnitudes;
    // Recompute the frequency and increments at the next sample.
    bool pitchDirty = false;
    QXVUnison unison;
    QXVWavetable wavetable;
    // What the core reads each sample: frequency, baseFrequency, the smoothed
    // values, and per unison voice phases, read phases, gains and increments.
    QXVWavetableRenderState voiceState;
    // The settings of the last setTargets.
    QXVWavetableModuleSettings lastSettings;
    // The host's rate, which the band limit refers to; not positive: the processing rate.
    float hostRate = 0.0f;
    // Samples into the present update interval; 0 permits a rebuild at the next sample.
    int updateCounter = 0;
    // Set whenever the interval in use may have changed.
    bool intervalChanged = false;
    // None of the seven smoothed settings moves and the render state holds
    // their values: the per-sample step skips them.
    bool settingsSettled = false;
    // The start-phase generator of this oscillator.
    juce::Random random;

private:
    int computeInterval(float rate) const noexcept;
    void updateIncrements() noexcept;

    int updateInterval44k = 256;
    int updateIntervalSamples = -1;
};
