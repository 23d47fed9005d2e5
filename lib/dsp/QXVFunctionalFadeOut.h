#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A linear output fade. fadingOut alone ramps down; fadingIn alone holds
// silence for delaySamples and then ramps up; both set means muted.
class QXVFunctionalFadeOut
{
public:
    void prepare(float newSampleRate, int newBlockSize);
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    bool isMuted() const noexcept { return fadingIn && fadingOut; }
    int getRampSamples() const noexcept;

    bool fadingIn = false;
    bool fadingOut = false;
    bool finished = false;
    int position = 0;
    float fadeSeconds = 0.04f;
    float sampleRate = 44100.0f;
    int delaySamples = 0;

private:
    float halfSampleRate = 22050.0f;
    int blockSize = 0;
    bool prepared = false;
};
