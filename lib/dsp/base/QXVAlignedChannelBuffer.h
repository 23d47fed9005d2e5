#pragma once

#include "dsp/base/QXVAlignedAllocator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One or two channels of floats in one 64-byte-aligned block, each channel
// starting on a 64-float boundary when there are two, seen through a JUCE
// buffer that refers to the block. Sizing allocates: never on the audio thread.
class QXVAlignedChannelBuffer
{
public:
    static constexpr int maxChannels = 2;

    // Nothing happens when the buffer already has this shape. More than two
    // channels are held to two; existing samples stay where they were.
    void setSize(int channels, int samples);

    // Floats between the starts of two channels.
    int getStride() const noexcept { return stride; }
    const QXVAlignedFloatVector& getStorage() const noexcept { return storage; }

    int numSamples = 0;
    int numChannels = 0;
    juce::AudioBuffer<float> buffer;

private:
    QXVAlignedFloatVector storage;
    std::array<float*, maxChannels> channelPointers{};
    int stride = 0;
};
