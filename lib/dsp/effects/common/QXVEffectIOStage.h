#pragma once

#include "dsp/base/QXVGain.h"
#include "dsp/blocks/QXVDryWet.h"
#include "dsp/effects/tone/QXVSoftClipLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

// What an effect sets on its input/output stage once per block.
struct QXVEffectIOSettings
{
    float mix = 1.0f;                // dry/wet target, 0..1
    float inputGainDecibels = 0.0f;  // input gain target
    float outputGainDecibels = 0.0f; // output gain target
    bool midSide = false;            // code the pair as mid and side around the effect
    bool inputGainAfterDryCopy = false;
    int limiterMode = 2; // handed to the limiter (1 or 2; others pass)
};

// An effect's input and output stage: input gain, a copy of the dry signal,
// dry/wet, output gain, optional mid/side coding and the output limiter.
// Per block: setParameters, processInput, the effect on the buffer, processOutput.
// Audio thread only (prepare off it); the stage assumes two channels.
class QXVEffectIOStage
{
public:
    // Allocates the dry buffer (2 x block size): never on the audio thread.
    void prepare(float sampleRate, float blockSize);

    void setParameters(const QXVEffectIOSettings& newSettings, bool immediate) noexcept;

    // Mid/side coding, the input gain and the dry copy, in the settings' order.
    void processInput(juce::AudioBuffer<float>& buffer) noexcept;
    // The dry/wet mix with the dry copy, the output gain, mid/side decoding and
    // the limiter; with mixAfterOutput the output gain, decoding and limiter act
    // on the wet signal alone and the dry copy (decoded too) is mixed in last.
    void processOutput(juce::AudioBuffer<float>& buffer) noexcept;

    QXVDryWet dryWet;
    QXVGain inputGain;
    QXVGain outputGain;
    QXVSoftClipLimiter limiter;
    QXVEffectIOSettings settings; // the last settings (its limiterMode unused)
    int limiterMode = 2;
    bool mixAfterOutput = false;
};
