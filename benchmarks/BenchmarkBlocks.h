#pragma once

// The stereo block that the effect benchmarks feed their nodes.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace tessaly::bench
{
// A stereo block of a sine and noise that every iteration starts from.
struct SourceBlock
{
    explicit SourceBlock(int size = 512) : source(2, size), work(2, size)
    {
        juce::Random random(7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < size; ++i)
                source.setSample(c, i, 0.3f * std::sin(0.03f * i + c) + 0.05f * (random.nextFloat() - 0.5f));
    }
    void refill() { work.makeCopyOf(source, true); }

    juce::AudioBuffer<float> source;
    juce::AudioBuffer<float> work;
};
} // namespace tessaly::bench
