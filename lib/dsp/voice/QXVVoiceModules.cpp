/*
 * Implements five modules of a voice: granular, smart sub and sampler sources, a filter and the
 * output gain. The voice's calls for rate, ramp length, note start, parameters and pitch are
 * passed on to the oscillator, filter and gain stages inside, with pitch as a note number or, for
 * the smart sub, in Hz. A module can also follow on from another of its class: copyStateFrom takes
 * over running state, and captureSettingsFrom reads the other's current stage values into
 * capturedSettings. Both leave the module untouched when sameClass yields null.
 */
#include "QXVVoiceModules.h"

#include <cmath>

namespace
{
// In mono legato play a note continues the sound unless it retriggers.
bool startsAfresh(const QXVVoiceNoteOnState& state) noexcept
{
    // The retrigger flag counts only when monoMode and legatoActive are both set; in every other
    // case the answer is true.
    return state.monoMode && state.legatoActive ? state.retrigger : true;
}
} // namespace

//==============================================================================
void QXVGranularVoiceModule::setRampLength(int numSamples) noexcept
{
    setRampLengthOf(level, numSamples);
}

void QXVGranularVoiceModule::prepare(float sampleRate, float blockSize)
{
    oscillator.prepare(sampleRate, blockSize);
    oscillator.granularGain.prepare(sampleRate, blockSize);
    level.prepare(sampleRate, blockSize);
}

void QXVGranularVoiceModule::onNoteStart(const QXVVoiceNoteOnState& state) noexcept
{
    oscillator.noteStart(startsAfresh(state));
}

void QXVGranularVoiceModule::setParameters(const QXVGranularModuleSettings& settings, bool jump) noexcept
{
    oscillator.setParameters(settings, jump);
    oscillator.granularGain.setGain(settings.granularGain, jump);
    level.setGain(settings.level, jump);
}

void QXVGranularVoiceModule::setPitch(float pitch, int) noexcept
{
    // Written straight into the oscillator with no comparison or change flag, unlike the smart
    // sub's setPitch.
    oscillator.pitchNote = pitch;
}

void QXVGranularVoiceModule::copyStateFrom(QXVNoteVoiceModule* other) noexcept
{
    if (auto* source = sameClass<QXVGranularVoiceModule>(other))
        oscillator.copyRunningStateFrom(source->oscillator);
}

void QXVGranularVoiceModule::captureSettingsFrom(QXVNoteVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVGranularVoiceModule>(other);
    if (source == nullptr)
        return;
    source->oscillator.captureSettings(capturedSettings);
    // Written after the oscillator's capture, so the gain stage's current value stands whatever
    // captureSettings stored.
    capturedSettings.level = source->level.parameters[0].getCurrentValue();
}

//==============================================================================
void QXVSmartSubVoiceModule::setRampLength(int numSamples) noexcept
{
    setRampLengthOf(oscillator, numSamples);
    setRampLengthOf(level, numSamples);
}

void QXVSmartSubVoiceModule::prepare(float sampleRate, float blockSize)
{
    oscillator.prepare(sampleRate, blockSize);
    level.prepare(sampleRate, blockSize);
    // The length depends on the sample rate, so it has to be worked out again on each prepare.
    fade.fadeLength = QXVVoiceFadeGroup::lengthFor(sampleRate);
}

// The nearest note decides how many octaves to move, while the frequency itself is only halved or
// doubled, so its detuning survives. With low 36 and high 48, 55 Hz is note 33, one step up gives
// 45, and 110 Hz is returned.
float QXVSmartSubVoiceModule::foldIntoRange(float frequency, int low, int high) noexcept
{
    // The negated test also catches NaN. Zero, negative and non-finite frequencies have no usable
    // note number, so they come back unchanged, as does any frequency when the range is empty.
    if (!(std::isfinite(frequency) && frequency > 0.0f) || high <= low)
        return frequency;
    int note = static_cast<int>(std::round(12.0f * std::log2(frequency / 440.0f) + 69.0f));
    while (note >= high)
    {
        note -= 12;
        frequency *= 0.5f;
    }
    // This loop runs last, so low is the bound that holds if the range is narrower than an octave:
    // with 60 to 65, note 70 drops to 58 and returns to 70.
    while (note < low)
    {
        note += 12;
        frequency *= 2.0f;
    }
    return frequency;
}

int QXVSmartSubVoiceModule::foldNoteIntoRange(int note, int low, int high) noexcept
{
    if (high <= low)
        return note;
    // The extra 1 is there because high itself is outside the range: with high 48, note 48 drops
    // one octave to 36, and note 84 drops 36 / 12 + 1 = 4 octaves, also to 36.
    if (note >= high)
        note -= 12 * ((note - high) / 12 + 1);
    // Adding 11 rounds the octave count up. With low 36, note 35 gives 12 / 12 = 1 and becomes 47;
    // note 24 gives 23 / 12 = 1 and lands exactly on 36.
    if (note < low)
        note += 12 * ((low - note + 11) / 12);
    return note;
}

void QXVSmartSubVoiceModule::onNoteStart(const QXVVoiceNoteOnState& state) noexcept
{
    // The two pitches are folded separately, so their order can change: with a range of 36 to 48,
    // notes 47 and 49 become 47 and 37.
    if (oscillator.settings.subRangeActive)
    {
        pitchStart = foldIntoRange(pitchStart, oscillator.rangeLow, oscillator.rangeHigh);
        pitchTarget = foldIntoRange(pitchTarget, oscillator.rangeLow, oscillator.rangeHigh);
    }
    oscillator.noteStart(state);
    // Set without a comparison, so a repeat of the same note is flagged too, which setPitch alone
    // would not do.
    oscillator.changed = true;
    // A running fade is completed at once; an idle one stays idle.
    if (fade.fadeActive)
    {
        fade.fadeCounter = fade.fadeLength;
        // Both flags end up set, which tells a completed fade from an idle one, where both are
        // clear.
        fade.fadeActive = fade.fadeDone = true;
    }
    else
    {
        fade.fadeActive = fade.fadeDone = false;
    }
}

void QXVSmartSubVoiceModule::setParameters(const QXVSmartSubModuleSettings& settings, bool jump) noexcept
{
    oscillator.setParameters(settings, jump);
    level.setGain(settings.level, jump);
}

void QXVSmartSubVoiceModule::setPitch(float pitch, int midiNote) noexcept
{
    // Only the note number is folded here; the frequency is used as passed. The fold comes before
    // the comparison because noteNumber holds the folded note, and an unfolded one could look new
    // on every call.
    if (oscillator.settings.subRangeActive)
        midiNote = foldNoteIntoRange(midiNote, oscillator.rangeLow, oscillator.rangeHigh);
    // Written as a negated equality so that a NaN pitch counts as a change.
    if (!(pitch == oscillator.noteFrequency) || midiNote != oscillator.noteNumber)
    {
        oscillator.noteFrequency = pitch;
        oscillator.noteNumber = midiNote;
        oscillator.changed = true;
    }
}

void QXVSmartSubVoiceModule::copyStateFrom(QXVHzVoiceModule* other) noexcept
{
    if (auto* source = sameClass<QXVSmartSubVoiceModule>(other))
        oscillator.copyRunningStateFrom(source->oscillator);
}

void QXVSmartSubVoiceModule::captureSettingsFrom(QXVHzVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVSmartSubVoiceModule>(other);
    if (source == nullptr)
        return;
    source->oscillator.captureSettings(capturedSettings);
    capturedSettings.level = source->level.parameters[0].getCurrentValue();
}

//==============================================================================
void QXVSamplerVoiceModule::setRampLength(int numSamples) noexcept
{
    setRampLengthOf(oscillator, numSamples);
    setRampLengthOf(level, numSamples);
    setRampLengthOf(pan, numSamples);
}

void QXVSamplerVoiceModule::prepare(float sampleRate, float blockSize)
{
    oscillator.prepare(sampleRate, blockSize);
    level.prepare(sampleRate, blockSize);
    pan.prepare(sampleRate, blockSize);
}

void QXVSamplerVoiceModule::onNoteStart(const QXVVoiceNoteOnState& state) noexcept
{
    const bool fresh = startsAfresh(state);
    oscillator.noteOn(fresh, fresh);
}

void QXVSamplerVoiceModule::setParameters(const QXVSamplerModuleSettings& settings, bool jump) noexcept
{
    oscillator.setParameters(settings, jump);
    oscillator.innerGain.setGain(settings.samplerGain, jump);
    level.setGain(settings.level, jump);
    pan.setPan(settings.pan, jump);
}

void QXVSamplerVoiceModule::setPitch(float pitch, int) noexcept
{
    oscillator.setPitch(pitch);
}

void QXVSamplerVoiceModule::copyStateFrom(QXVNoteVoiceModule* other) noexcept
{
    if (auto* source = sameClass<QXVSamplerVoiceModule>(other))
        oscillator.copyRunningStateFrom(source->oscillator);
}

void QXVSamplerVoiceModule::captureSettingsFrom(QXVNoteVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVSamplerVoiceModule>(other);
    if (source == nullptr)
        return;
    source->oscillator.captureSettings(capturedSettings);
    // These three fields follow captureSettings so that the stages' current values win; modAmount
    // is read from the oscillator's first parameter.
    capturedSettings.level = source->level.parameters[0].getCurrentValue();
    capturedSettings.pan = source->pan.parameters[0].getCurrentValue();
    capturedSettings.modAmount = source->oscillator.parameters[0].getCurrentValue();
}

//==============================================================================
void QXVDorrelFilterVoiceModule::setRampLength(int numSamples) noexcept
{
    setRampLengthOf(filter, numSamples);
    setRampLengthOf(dryWet, numSamples);
}

void QXVDorrelFilterVoiceModule::prepare(float sampleRate, float blockSize)
{
    filter.prepare(sampleRate, blockSize);
    dryWet.prepare(sampleRate, blockSize);
}

float QXVDorrelFilterVoiceModule::keyTrackedCutoff(float note, float offset) noexcept
{
    // Note 69 is 440 Hz, and 12 semitones double it: note 60 with offset 9 gives 440 Hz, with
    // offset 21 gives 880 Hz.
    return 440.0f * std::pow(2.0f, (note + offset - 69.0f) / 12.0f);
}

void QXVDorrelFilterVoiceModule::onNoteStart(const QXVVoiceNoteOnState& state) noexcept
{
    // A continuing note keeps the filter's memory and the last sample pair; clearing them in
    // mid-sound would make a jump in the signal.
    if (!state.startsFresh)
        return;
    filter.reset();
    lastLeft = lastRight = 0.0f;
}

void QXVDorrelFilterVoiceModule::setParameters(const QXVDorrelFilterSettings& settings, bool jump) noexcept
{
    // A copy is changed because the cutoff field switches meaning below, from a semitone offset to
    // Hz.
    auto applied = settings;
    if (applied.keyTrack)
    {
        // Captured settings hold an offset measured from the keyNote that captureSettingsFrom
        // stored, so the note in the settings must not replace it here.
        if (jump && !useCapturedSettings)
            keyNote = applied.note;
        applied.cutoff = keyTrackedCutoff(keyNote, applied.cutoff);
    }
    filter.updateSettings(applied, jump);
    dryWet.setMix(settings.dryWet, jump);
    if (jump)
        lastJumpMix = settings.dryWet;
}

void QXVDorrelFilterVoiceModule::setPitch(float pitch, int) noexcept
{
    // Only stored: a key-tracked cutoff follows at the next setParameters, where the Hz value is
    // computed.
    keyNote = pitch;
}

void QXVDorrelFilterVoiceModule::copyStateFrom(QXVNoteVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVDorrelFilterVoiceModule>(other);
    if (source == nullptr)
        return;
    filter.copyStateFrom(source->filter);
    lastLeft = source->lastLeft;
    lastRight = source->lastRight;
}

void QXVDorrelFilterVoiceModule::captureSettingsFrom(QXVNoteVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVDorrelFilterVoiceModule>(other);
    if (source == nullptr)
        return;
    // The whole record is copied first for the fields that have no stage value, then the five
    // below are overwritten with current values. The parameter indices must match the filter's own
    // order.
    capturedSettings = source->filter.settings;
    capturedSettings.dryWet = source->dryWet.parameters[0].getCurrentValue();
    capturedSettings.cutoff = source->filter.parameters[0].getCurrentValue();
    capturedSettings.resonance = source->filter.parameters[1].getCurrentValue();
    capturedSettings.spread = source->filter.parameters[2].getCurrentValue();
    capturedSettings.morph = source->filter.parameters[3].getCurrentValue();
    // Has to precede the conversion below, which measures from this note: 880 Hz with key note 60
    // is stored as 81 - 60 = 21, and keyTrackedCutoff turns that back into 880 Hz.
    keyNote = source->keyNote;
    // The smoothed cutoff is in Hz; a key-tracked record holds an offset from the
    // key note, so the capture stores the offset that gives the same Hz.
    if (capturedSettings.keyTrack && capturedSettings.cutoff > 0.0f)
        capturedSettings.cutoff = 12.0f * std::log2(capturedSettings.cutoff / 440.0f) + 69.0f - keyNote;
}

//==============================================================================
void QXVGainVoiceModule::setRampLength(int numSamples) noexcept
{
    setRampLengthOf(outputGain, numSamples);
}

void QXVGainVoiceModule::prepare(float sampleRate, float blockSize)
{
    outputGain.prepare(sampleRate, blockSize);
    fade.fadeLength = QXVVoiceFadeGroup::lengthFor(sampleRate);
    ampLevel = 0.0f;
    ampReading.numSamples = 1;
    ampReading.followerLeft = ampReading.followerRight = 0.0f;
}

void QXVGainVoiceModule::onNoteStart(const QXVVoiceNoteOnState& state) noexcept
{
    // A continuing note keeps ampLevel, so the level carries on from where it was.
    if (state.startsFresh)
        ampLevel = 0.0f;
    // Cleared on every note start, fresh or not; a running fade is dropped here, not completed as
    // in the smart sub.
    fade.fadeDone = fade.fadeActive = false;
}

void QXVGainVoiceModule::setParameters(const QXVGainModuleSettings& settings, bool jump) noexcept
{
    outputGain.setGain(settings.gain, jump);
}

void QXVGainVoiceModule::copyStateFrom(QXVNoteVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVGainVoiceModule>(other);
    if (source == nullptr)
        return;
    // The level and the gain stage's state are taken over together; the fade stays this module's
    // own.
    ampLevel = source->ampLevel;
    takeOverGainState(outputGain, source->outputGain);
}

void QXVGainVoiceModule::captureSettingsFrom(QXVNoteVoiceModule* other) noexcept
{
    auto* source = sameClass<QXVGainVoiceModule>(other);
    if (source == nullptr)
        return;
    capturedSettings.gain = source->outputGain.parameters[0].getCurrentValue();
    // setParameters reads only the gain, so the other two fields get fixed values, not the
    // source's.
    capturedSettings.constant = 1.0f;
    capturedSettings.spare = 0.0f;
}
