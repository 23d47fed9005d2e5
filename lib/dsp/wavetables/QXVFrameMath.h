#pragma once

#include <algorithm>

// Passes over the samples of a wavetable frame that both frame warps use.
namespace QXVFrameMath
{
// The largest sample magnitude: the larger of the maximum and the magnitude of the minimum.
inline float peak(const float* x, int count) noexcept
{
    float high = x[0];
    float low = x[0];
    for (int i = 1; i < count; ++i)
    {
        high = std::max(high, x[i]);
        low = std::min(low, x[i]);
    }
    return std::max(high, -low);
}

// Subtracts the mean (the sum, added up in double, times -1 / count).
inline void removeMean(float* x, int count) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += x[i];
    const auto offset = static_cast<float>(sum * (-1.0 / count));
    for (int i = 0; i < count; ++i)
        x[i] += offset;
}
} // namespace QXVFrameMath
