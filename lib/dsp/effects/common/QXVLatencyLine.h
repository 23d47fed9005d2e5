#pragma once

#include <vector>

// A stereo delay of a fixed whole number of samples, which lines a path up
// with one that has a latency (an oversampler's): each sample pair written
// comes back that many samples later. A delay of 0 passes the pair.
// Threads: setDelay off the audio thread (it allocates); the rest on it.
class QXVLatencyLine
{
public:
    // Room for the delay; emptied and rewound. Negative delays read as 0.
    void setDelay(int samples);
    int getDelay() const noexcept { return delay; }

    // Delays the pair in place.
    void process(float* left, float* right, int numSamples) noexcept;
    // Silence in the line (the write position kept).
    void clear() noexcept;

private:
    std::vector<float> line; // two channels of delay + 1 frames
    int delay = 0;
    int writeIndex = 0;
};
