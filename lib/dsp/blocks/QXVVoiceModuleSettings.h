#pragma once

#include "QXVSampleBase.h"

#include <cstdint>
#include <memory>

// The settings records of a voice's granular, smart sub, sampler and output
// gain modules, fields in the order the voice fills them. Plain values, copied
// whole; the two sample pointers share ownership of the sample they play.

struct QXVGranularModuleSettings
{
    float level = 0.0f; // dB
    float constant = 1.0f;
    float pan = 0.0f;
    float pitchOffset = 0.0f; // semitones
    float rate = 0.0f;
    float rateRandom = 0.0f;
    float size = 0.0f;
    float sizeRandom = 0.0f;
    float span = 0.0f;
    float spanRandom = 0.0f;
    float stereoOffset = 0.0f;
    float stereoOffsetRandom = 0.0f;
    float pitchRandom = 0.0f;
    float fineTuneRandom = 0.0f;
    float panRandom = 0.0f;
    float levelRandom = 0.0f;
    float windowShape = 0.0f;
    float windowShapeRandom = 0.0f;
    float windowSkew = 0.0f;
    float windowSkewRandom = 0.0f;
    int layersPerTick = 1;
    float layerConstant = 0.25f;
    int layerMode = 0;
    float position = 0.0f;
    float spray = 0.0f;
    float startPhase = 0.0f;
    float endPhase = 1.0f;
    float speed = 1.0f;
    bool freeRunning = true;
    bool firstGrainRectangular = false;
    int playbackMode = 0;
    int grainDirectionMode = 0;
    bool rateAsNote = false;
    bool rateSynced = false;
    bool stereoOffsetSynced = false;
    bool bipolarSpan = false;
    double tempo = 120.0;
    int sampleRootNote = 60;
    std::shared_ptr<QXVSampleBase> sample;
    bool reverse = false;
    float granularGain = 0.0f; // dB
    float modAmount = 0.0f;
    int modType = 0;
    float filterCutoff = 20000.0f; // Hz
    int filterMode = 0;
};

struct QXVSmartSubModuleSettings
{
    float level = 0.0f; // dB
    float constant = 1.0f;
    float spare = 0.0f;
    float modAmount = 0.0f;
    float startPhase = 0.0f;
    float subGainDb = 0.0f;
    float detuneModRate = 0.0f;
    float punchAmount = 0.0f;
    float punchDecay = 0.1f;
    float drive = 0.0f;
    float width = 0.0f;
    float detuneAmount = 0.0f;
    float spectrum = 0.0f;
    std::int32_t subRangeWrapNote = 36;
    float partialsGainDb = 0.0f;
    bool subRangeActive = false;
    std::int32_t numPartials = 4;
    float pitchOffset = 0.0f; // semitones
    std::int32_t modType = 0;
    std::int32_t spectrumMode = 1;
    std::int32_t driveType = 0;
    std::int32_t configType = 0;
};

// The sampler's settings apart from its sample: a plain record that can
// cross threads bytewise (the display voice's mailbox).
struct QXVSamplerPlainSettings
{
    float level = 0.0f; // dB
    float constant = 1.0f;
    float pan = 0.0f;
    float pitchRatio = 1.0f;
    int playbackMode = 0;
    bool reverse = false;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float crossfade = 0.0f;
    float startPhaseSpray = 0.0f;
    float startPhase = 0.0f;
    float endPhase = 1.0f;
    float loopStartPhase = 0.0f;
    bool syncStandardAndLoopPhases = false;
    int sampleRootNote = 60;
    float samplerGain = 0.0f; // dB
    int filterMode = 0;
    float filterCutoff = 20000.0f; // Hz
    int warpMode = 0;
    float modAmount = 0.0f;
    int modType = 0;
    std::uint64_t unisonCount = 1;
    float unisonDetune = 0.0f;
    float unisonWidth = 0.0f;
    int flexSourceBpm = 120;
    float flexRatio = 1.0f;
    int flexProcessingMode = 0;
};

struct QXVSamplerModuleSettings : QXVSamplerPlainSettings
{
    std::shared_ptr<QXVSampleBase> sample;
};

struct QXVGainModuleSettings
{
    float gain = 0.0f; // dB
    float constant = 1.0f;
    float spare = 0.0f;
};
