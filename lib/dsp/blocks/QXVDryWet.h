#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A smoothed mix of a processed (wet) and an unprocessed (dry) stereo pair,
// and the buffer in which the owner keeps the block's dry signal.
// Parameter 0: the mix, 0 dry only .. 1 wet only, linear ramp. Audio thread only.
class QXVDryWet : public QXVDSPBase<1>
{
public:
    enum MixMode
    {
        linear = 0,
        quadratic = 1,
        equalPower = 2
    };

    // Base steps, then the dry buffer becomes 2 channels of one block, silent.
    // Allocates: never on the audio thread.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Ramps to `mix` (at once when `immediate` or with smoothing off), limited to
    // 0..1; a non-finite mix is ignored. `immediate` also sets lastMix.
    void setMix(float mix, bool immediate) noexcept;

    // Mixes one stereo sample into the wet pair. Modes other than 0..2 leave it.
    void process(float& wetLeft, float& wetRight, float dryLeft, float dryRight) noexcept;

    juce::AudioBuffer<float> dryBuffer;
    int mixMode = linear;
    float lastMix = 0.0f;
};
