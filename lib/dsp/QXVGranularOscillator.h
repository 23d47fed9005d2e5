#pragma once

#include "dsp/QXVDSPBase.h"
#include "dsp/QXVFMAMBase.h"
#include "dsp/QXVGain.h"
#include "dsp/QXVIIRFilter.h"
#include "dsp/QXVMultiFilter.h"
#include "dsp/QXVSamplePlayhead.h"
#include "dsp/QXVVoiceModuleSettings.h"
#include "dsp/QXVVoiceNoteOnState.h"

#include <juce_core/juce_core.h>

#include <array>

// The granular oscillator of a voice: what its voice module stores, hands over
// and captures. Its grains and their rendering come with the oscillator's own
// processing; until then it plays nothing. Audio thread only.
class QXVGranularOscillator : public QXVDSPBase<0>, public QXVFMAMBase
{
public:
    static constexpr int maxLayers = 8;

    QXVGranularOscillator() { random.setSeedRandomly(); }

    // Stores the rate and block size (the grains stay as they are) and prepares the filter.
    void prepare(float newSampleRate, float newBlockSize) override
    {
        QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
        filter.prepare(newSampleRate, newBlockSize);
    }

    // The record becomes the stored settings (the sample shared).
    void setTargets(const QXVGranularModuleSettings& record, bool) noexcept { settings = record; }
    // The running state of another oscillator (a voice continuing its sound).
    void copyRunningStateFrom(const QXVGranularOscillator&) noexcept {}
    // The settings that reproduce the present sound, apart from the module's level.
    void captureSettings(QXVGranularModuleSettings& record) const noexcept { record = settings; }
    void noteStart(bool) noexcept {}
    // Ends every grain (the voice's note was cleared).
    void resetGrains() noexcept {}

    QXVGranularModuleSettings settings;
    QXVMultiFilter<0, QXVIIRFilter> filter;
    QXVGain granularGain;
    QXVSamplePlayhead playhead;
    juce::Random random;
    int layers = 1;
    int layerMode = 0;
    std::array<float, maxLayers> layerOffset{};
    float layerCompensation = 1.0f;
    int samplesSinceTick = 0;
    int tickCounter = 0;
    float scanOffset = 0.0f;
    bool firstGrain = true;
    bool filterBypassed = true;
    float pitchNote = 60.0f;
};
