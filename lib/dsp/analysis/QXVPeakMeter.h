#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

// A windowed stereo peak meter, run once per block: it publishes the largest
// absolute sample of the last window (a whole number of blocks, at least one).
// prepare allocates (never on the audio thread); process does not.
class QXVPeakMeter
{
public:
    explicit QXVPeakMeter(float windowSeconds) noexcept : windowSeconds(windowSeconds) {}

    // Without a positive rate and block size the histories stay as they are.
    void prepare(float sampleRate, float blockSize);
    // Channel 0, and channel 1 when there is one.
    void process(const juce::AudioBuffer<float>& buffer) noexcept;

    float windowSeconds;
    std::uint64_t writeIndex = 0;
    std::array<float, 2> peaks{};
    std::array<std::vector<float>, 2> histories;
};
