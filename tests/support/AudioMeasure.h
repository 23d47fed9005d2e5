#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Measurements of captured audio.
namespace tessaly::test::measure
{
inline size_t clampEnd(const std::vector<float>& signal, size_t end)
{
    return std::min(end, signal.size());
}

// Index of the largest absolute sample in [begin, end); -1 when the range is empty.
inline long indexOfPeak(const std::vector<float>& signal, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clampEnd(signal, end);
    long best = -1;
    float bestValue = -1.0f;
    for (size_t i = begin; i < end; ++i)
        if (std::abs(signal[i]) > bestValue)
        {
            bestValue = std::abs(signal[i]);
            best = static_cast<long>(i);
        }
    return best;
}

inline float peak(const std::vector<float>& signal, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = clampEnd(signal, end);
    float result = 0.0f;
    for (size_t i = begin; i < end; ++i)
        result = std::max(result, std::abs(signal[i]));
    return result;
}

// First index at or after `begin` whose absolute value is above `threshold`; -1 when none.
inline long firstIndexAbove(const std::vector<float>& signal, float threshold, size_t begin = 0)
{
    for (size_t i = begin; i < signal.size(); ++i)
        if (std::abs(signal[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

inline double rms(const std::vector<float>& signal, size_t begin, size_t end)
{
    end = clampEnd(signal, end);
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(signal[i]) * signal[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

// Amplitude of the component at `frequency` in [begin, end) (Goertzel over a
// Hann window, normalised so that a sine of amplitude a measures a).
inline double toneAmplitude(const std::vector<float>& signal, size_t begin, size_t end, double frequency,
                            double sampleRate)
{
    end = clampEnd(signal, end);
    const size_t n = end - begin;
    if (end <= begin)
        return 0.0;
    const double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double window =
            0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += window;
        const double s0 = static_cast<double>(signal[begin + i]) * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / windowSum;
}

inline double toDecibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1.0e-12));
}
} // namespace tessaly::test::measure
