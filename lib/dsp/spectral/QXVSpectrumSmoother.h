#pragma once

#include <vector>

// Smooths a magnitude spectrum across neighbouring bins over windows whose
// width is given in semitones: each value becomes the upper median (mode 0),
// the mean (mode 1) or a triangular-weighted mean (mode 2) of its window, all
// read from a copy of the input. Its owner builds the windows and sizes the
// copies when it is prepared; process then allocates nothing.
class QXVSpectrumSmoother
{
public:
    struct Window
    {
        int first = 0;
        int count = 0;
    };

    // Off the audio thread: room for spectra of up to `maxBins` bins.
    void reserve(int maxBins);
    // One window per bin of an FFT of `size` points (size / 2 + 1 bins): bin 0
    // covers itself; bin i covers lo..hi with hi = min(size / 2, round(i x
    // 2^(width / 24))) and lo = max(1, 2i - hi); with width 0 every bin covers
    // itself. Allocates nothing within the reserved bin count.
    void buildWindows(double newSampleRate, int size, float newWidth) noexcept;

    // In place over the first `count` values (windows cut at the array's end);
    // does nothing when the width is 0 or no windows are built. An empty window
    // leaves its value as it is; a mode other than 0, 1, 2 leaves them all.
    void process(float* values, int count) noexcept;

    std::vector<float> scratch;     // the median's partial sort
    std::vector<float> inputCopy;   // the values as they were passed in
    std::vector<double> prefixSums; // running sums of the copy for the mean
    std::vector<Window> windows;
    int mode = 0;
    double sampleRate = 0.0;
    int fftSize = 0;
    float width = 0.0f;
    bool ready = false;
};
