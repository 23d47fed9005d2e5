#pragma once

#include "dsp/base/QXVGain.h"
#include "dsp/base/QXVPan.h"
#include "dsp/oscillators/QXVWavetableModuleSettings.h"
#include "dsp/oscillators/QXVWavetableOscillator.h"
#include "dsp/voice/QXVVoiceModuleBase.h"

// A wavetable source of a voice around its oscillator, with its level and pan
// stages. Pitch: Hz.
class QXVWavetableVoiceModule final : public QXVHzVoiceModuleOf<QXVWavetableModuleSettings>
{
public:
    // The display voice's oscillators capture their spectra for the editor.
    explicit QXVWavetableVoiceModule(bool isDisplayVoice) : oscillator(isDisplayVoice) {}

    void setRampLength(int numSamples) noexcept override;
    void prepare(float sampleRate, float blockSize) override;
    void onNoteStart(const QXVVoiceNoteOnState& state) noexcept override;
    void setParameters(const QXVWavetableModuleSettings& settings, bool jump) noexcept override;
    void setPitch(float pitch, int midiNote) noexcept override;
    void copyStateFrom(QXVHzVoiceModule* other) noexcept override;
    void captureSettingsFrom(QXVHzVoiceModule* other) noexcept override;
    const QXVWavetableModuleSettings& getCapturedSettings() const noexcept override
    {
        return capturedSettings;
    }

    QXVWavetableOscillator oscillator;
    QXVGain level;
    QXVPan pan;
    QXVWavetableModuleSettings capturedSettings;
};
