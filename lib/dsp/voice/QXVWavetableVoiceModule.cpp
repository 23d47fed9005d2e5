/*
 * Passes a voice's calls on to a wavetable oscillator and its level and pan stages. Note starts,
 * pitch and running state concern the oscillator alone. To follow on from another such module,
 * copyStateFrom takes its running state and captureSettingsFrom its current values; both do
 * nothing when sameClass yields null.
 */
#include "QXVWavetableVoiceModule.h"

void QXVWavetableVoiceModule::setRampLength(int numSamples) noexcept
{
    setRampLengthOf(oscillator, numSamples);
    setRampLengthOf(level, numSamples);
    setRampLengthOf(pan, numSamples);
}

void QXVWavetableVoiceModule::prepare(float sampleRate, float blockSize)
{
    oscillator.prepare(sampleRate, blockSize);
    level.prepare(sampleRate, blockSize);
    pan.prepare(sampleRate, blockSize);
}

void QXVWavetableVoiceModule::onNoteStart(const QXVVoiceNoteOnState& state) noexcept
{
    // Follows startsFresh directly, without weighing the mono and legato flags.
    oscillator.noteStart(state.startsFresh);
}

void QXVWavetableVoiceModule::setParameters(const QXVWavetableModuleSettings& settings, bool jump) noexcept
{
    oscillator.setTargets(settings, jump);
    level.setGain(settings.level, jump);
    pan.setPan(settings.pan, jump);
}

void QXVWavetableVoiceModule::setPitch(float pitch, int) noexcept
{
    // Exact comparison: a NaN counts as new.
    if (!(pitch == oscillator.getBaseFrequency()))
        oscillator.setBaseFrequency(pitch);
}

void QXVWavetableVoiceModule::copyStateFrom(QXVHzVoiceModule* other) noexcept
{
    if (auto* source = sameClass<QXVWavetableVoiceModule>(other))
        oscillator.copyRunningStateFrom(source->oscillator);
}

void QXVWavetableVoiceModule::captureSettingsFrom(QXVHzVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVWavetableVoiceModule>(other);
    if (source == nullptr)
        return;
    source->oscillator.captureSettings(capturedSettings);
    // Level and pan come after the oscillator's capture, so the stages' current values are what
    // the record ends up holding.
    capturedSettings.level = source->level.parameters[0].getCurrentValue();
    capturedSettings.pan = source->pan.parameters[0].getCurrentValue();
}
