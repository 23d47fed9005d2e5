#pragma once

#include <atomic>
#include <vector>

// The capture of a node's output for the editor's oscilloscope: a ring of the
// latest captureLength samples per channel, 2048 at 44.1 kHz (scaled with the
// rate). The editor's views read it; the node writes it in its block.
class QXVOscilloscope
{
public:
    static constexpr int captureLengthAt44k = 2048;

    // Sizes the ring for the rate (allocates; not on the audio thread).
    void prepare(double sampleRate);

    // Audio thread: appends the block while captureActive is set; nothing
    // before the first prepare.
    void pushSamples(bool captureActive, const float* left, const float* right, int numSamples) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getCaptureLength() const noexcept { return static_cast<int>(leftRing.size()); }
    // Samples written since the last prepare.
    long long getNumCaptured() const noexcept { return captured.load(std::memory_order_acquire); }
    // Sample `age` back from the newest (0 the newest) of a channel, 0 past the ring.
    float getSample(int channel, int age) const noexcept;

    // Multiplier of the displayed level.
    float displayGain = 1.0f;

private:
    double sampleRate = 0.0;
    std::vector<float> leftRing, rightRing;
    std::atomic<long long> captured{0};
};
