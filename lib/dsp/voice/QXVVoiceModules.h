#pragma once

#include "dsp/base/QXVGain.h"
#include "dsp/base/QXVPan.h"
#include "dsp/blocks/QXVDryWet.h"
#include "dsp/blocks/QXVVoiceModuleSettings.h"
#include "dsp/filters/QXVDorrelFilter.h"
#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/oscillators/QXVGranularOscillator.h"
#include "dsp/oscillators/QXVSmartSubOsc.h"
#include "dsp/samples/QXVSampleOscillator.h"
#include "dsp/voice/QXVVoiceModuleBase.h"

// The granular source of a voice. Pitch: a note number.
class QXVGranularVoiceModule final : public QXVNoteVoiceModuleOf<QXVGranularModuleSettings>
{
public:
    void setRampLength(int numSamples) noexcept override;
    void prepare(float sampleRate, float blockSize) override;
    void onNoteStart(const QXVVoiceNoteOnState& state) noexcept override;
    void setParameters(const QXVGranularModuleSettings& settings, bool jump) noexcept override;
    void setPitch(float pitch, int midiNote) noexcept override;
    void copyStateFrom(QXVNoteVoiceModule* other) noexcept override;
    void captureSettingsFrom(QXVNoteVoiceModule* other) noexcept override;
    const QXVGranularModuleSettings& getCapturedSettings() const noexcept override
    {
        return capturedSettings;
    }

    QXVGranularOscillator oscillator;
    QXVGain level;
    QXVGranularModuleSettings capturedSettings;
};

// The smart sub source of a voice. Pitch: Hz, folded into the sub range when that is on.
class QXVSmartSubVoiceModule final : public QXVHzVoiceModuleOf<QXVSmartSubModuleSettings>
{
public:
    void setRampLength(int numSamples) noexcept override;
    void prepare(float sampleRate, float blockSize) override;
    void onNoteStart(const QXVVoiceNoteOnState& state) noexcept override;
    void setParameters(const QXVSmartSubModuleSettings& settings, bool jump) noexcept override;
    void setPitch(float pitch, int midiNote) noexcept override;
    void copyStateFrom(QXVHzVoiceModule* other) noexcept override;
    void captureSettingsFrom(QXVHzVoiceModule* other) noexcept override;
    const QXVSmartSubModuleSettings& getCapturedSettings() const noexcept override
    {
        return capturedSettings;
    }

    // A frequency (Hz) into [low, high) by octaves.
    static float foldIntoRange(float frequency, int low, int high) noexcept;
    // A note into [low, high) by octaves.
    static int foldNoteIntoRange(int note, int low, int high) noexcept;

    QXVSmartSubOsc oscillator;
    QXVGain level;
    QXVVoiceFadeGroup fade;
    QXVSmartSubModuleSettings capturedSettings;
};

// The sampler source of a voice. Pitch: a note number.
class QXVSamplerVoiceModule final : public QXVNoteVoiceModuleOf<QXVSamplerModuleSettings>
{
public:
    void setRampLength(int numSamples) noexcept override;
    void prepare(float sampleRate, float blockSize) override;
    void onNoteStart(const QXVVoiceNoteOnState& state) noexcept override;
    void setParameters(const QXVSamplerModuleSettings& settings, bool jump) noexcept override;
    void setPitch(float pitch, int midiNote) noexcept override;
    void copyStateFrom(QXVNoteVoiceModule* other) noexcept override;
    void captureSettingsFrom(QXVNoteVoiceModule* other) noexcept override;
    const QXVSamplerModuleSettings& getCapturedSettings() const noexcept override { return capturedSettings; }

    QXVSampleOscillator oscillator;
    QXVGain level;
    QXVPan pan;
    QXVSamplerModuleSettings capturedSettings;
};

// One voice filter: the multi-model filter with its dry/wet mix (the dry/wet
// stage keeps the block's dry copy). Pitch: the note that key tracking follows.
class QXVDorrelFilterVoiceModule final : public QXVNoteVoiceModuleOf<QXVDorrelFilterSettings>
{
public:
    QXVDorrelFilterVoiceModule() { capturedSettings.cutoff = 650.0f; }

    void setRampLength(int numSamples) noexcept override;
    void prepare(float sampleRate, float blockSize) override;
    void onNoteStart(const QXVVoiceNoteOnState& state) noexcept override;
    void setParameters(const QXVDorrelFilterSettings& settings, bool jump) noexcept override;
    void setPitch(float pitch, int midiNote) noexcept override;
    void copyStateFrom(QXVNoteVoiceModule* other) noexcept override;
    void captureSettingsFrom(QXVNoteVoiceModule* other) noexcept override;
    const QXVDorrelFilterSettings& getCapturedSettings() const noexcept override { return capturedSettings; }

    // Hz of a key-tracked cutoff: an offset in semitones from the note.
    static float keyTrackedCutoff(float note, float offset) noexcept;

    QXVDorrelFilter filter;
    QXVDryWet dryWet;
    float lastJumpMix = 1.0f;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    QXVDorrelFilterSettings capturedSettings;
    float keyNote = 60.0f;
};

// The voice's output gain and its steal fade. Takes no pitch.
class QXVGainVoiceModule final : public QXVNoteVoiceModuleOf<QXVGainModuleSettings>
{
public:
    void setRampLength(int numSamples) noexcept override;
    void prepare(float sampleRate, float blockSize) override;
    void onNoteStart(const QXVVoiceNoteOnState& state) noexcept override;
    void setParameters(const QXVGainModuleSettings& settings, bool jump) noexcept override;
    void setPitch(float, int) noexcept override {}
    void copyStateFrom(QXVNoteVoiceModule* other) noexcept override;
    void captureSettingsFrom(QXVNoteVoiceModule* other) noexcept override;
    const QXVGainModuleSettings& getCapturedSettings() const noexcept override { return capturedSettings; }

    QXVGain outputGain;
    QXVVoiceFadeGroup fade;
    QXVGainModuleSettings capturedSettings;
    float ampLevel = 0.0f;
    QXVNoteLevelModulationInfo ampReading;
};
