#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A smoothed gain set in dB and applied as a linear factor; over its bottom
// 12 dB the factor also fades linearly to silence (-48 dB full, -60 dB silent).
// Parameter 0: the gain in dB, linear ramp. Audio thread only.
class QXVGain : public QXVDSPBase<1>
{
public:
    // Ramps to `decibels` (or sets it at once when `immediate` or with smoothing
    // off); non-finite values are ignored. The change is heard from the next
    // processing call.
    void setGain(float decibels, bool immediate) noexcept;

    // One sample of the per-sample path on a stereo pair.
    void processSample(float& left, float& right) noexcept
    {
        const float decibels = parameters[0].getNextValue();
        // Also true for an unordered pair, so a NaN never sticks.
        if (!(decibels == lastDecibels))
            updateLinearGain(decibels);
        isRamping = parameters[0].isSmoothing();
        left *= linearGain;
        right *= linearGain;
    }
    // For a block: while the gain does not ramp, takes up its value as the
    // per-sample path's next call would and gives true; linearGain is then the
    // factor of every sample of the block. False (nothing changed) while it ramps.
    bool settleForBlock() noexcept
    {
        if (parameters[0].isSmoothing())
            return false;
        const float decibels = parameters[0].getNextValue();
        if (!(decibels == lastDecibels))
            updateLinearGain(decibels);
        isRamping = false;
        return true;
    }
    // Channels 0 and 1 (channel 0 only for a mono buffer); other channels are left alone.
    void process(juce::AudioBuffer<float>& buffer) noexcept;
    void processStereo(float* left, float* right, int numSamples) noexcept;
    // The factor of the next sample, without applying it.
    float getNextGainValue() noexcept;
    // The factor a settled gain of `decibels` applies, under this gain's fade (any thread).
    float linearFor(float decibels) const noexcept;

    float lastDecibels = 0.0f;
    float linearGain = 1.0f;
    float minimumDecibels = -60.0f;
    float maximumDecibels = 12.0f;
    float fadeStartDecibels = -48.0f;
    bool isRamping = false;

private:
    void updateLinearGain(float decibels) noexcept;
};
