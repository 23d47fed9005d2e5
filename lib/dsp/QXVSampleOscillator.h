#pragma once

#include "dsp/QXVDSPBase.h"
#include "dsp/QXVFMAMBase.h"
#include "dsp/QXVGain.h"
#include "dsp/QXVIIRFilter.h"
#include "dsp/QXVMultiFilter.h"
#include "dsp/QXVSamplePlayhead.h"
#include "dsp/QXVVoiceModuleSettings.h"

#include <array>

// The sample oscillator of a voice: what its voice module stores, hands over
// and captures. Its playback, unison and flex path come with the oscillator's
// own processing; until then it plays nothing. Audio thread only.
class QXVSampleOscillator : public QXVDSPBase<1>, public QXVFMAMBase
{
public:
    static constexpr int maxUnisonVoices = 16;

    void prepare(float newSampleRate, float newBlockSize) override
    {
        QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
        filter.prepare(newSampleRate, newBlockSize);
        innerGain.prepare(newSampleRate, newBlockSize);
    }

    // The record becomes the stored settings (the sample shared).
    void setTargets(const QXVSamplerModuleSettings& record, bool) noexcept { settings = record; }
    void copyRunningStateFrom(QXVSampleOscillator&) noexcept {}
    // The settings that reproduce the present sound, apart from the module's level and pan.
    void captureSettings(QXVSamplerModuleSettings& record) const noexcept { record = settings; }
    // The note-on of the playheads and the flex path.
    void noteStart(bool, bool) noexcept {}
    // The pitch update: the note the sample plays at.
    void setPitchNote(float note) noexcept { pitchNote = note; }

    QXVSamplerModuleSettings settings;
    std::array<QXVSamplePlayhead, maxUnisonVoices> playheads{};
    QXVMultiFilter<0, QXVIIRFilter> filter;
    QXVGain innerGain;
    float pitchNote = 60.0f;
};
