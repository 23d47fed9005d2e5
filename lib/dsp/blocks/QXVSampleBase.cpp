/*
 * Blends two neighbouring frames of each channel, at a position of its own per channel, and turns
 * away an empty sample first, because the index rule needs at least one frame to divide by or
 * clamp to.
 */
#include "QXVSampleBase.h"

#include <cmath>

namespace
{
// Linear interpolation of one channel at a position, with the index rule of the read.
float readChannel(const float* samples, std::int64_t length, double position, bool wrap) noexcept
{
    if (!std::isfinite(position))
        return 0.0f;
    // Floor, not truncation, keeps the fraction within 0..1 below zero too: -0.25 gives frame -1
    // and fraction 0.75.
    const double below = std::floor(position);
    const auto fraction = static_cast<float>(position - below);
    auto first = static_cast<std::int64_t>(below);
    auto second = first + 1;
    auto place = [length, wrap](std::int64_t index) noexcept
    {
        if (wrap)
        {
            if (index >= 0 && index < length)
                return index;
            // The remainder keeps the sign of the index, so a negative one is moved up: with
            // length 100, index -1 becomes 99.
            const auto remainder = index % length;
            return remainder < 0 ? remainder + length : remainder;
        }
        return index < 0 ? std::int64_t{0} : (index >= length ? length - 1 : index);
    };
    first = place(first);
    second = place(second);
    return (1.0f - fraction) * samples[first] + fraction * samples[second];
}
} // namespace

void QXVSampleBase::readInterpolated(double leftPosition, double rightPosition, float& left, float& right,
                                     bool wrap) const noexcept
{
    if (lengthInFrames <= 0)
    {
        left = 0.0f;
        right = 0.0f;
        return;
    }
    left = readChannel(leftChannel, lengthInFrames, leftPosition, wrap);
    right = readChannel(rightChannel, lengthInFrames, rightPosition, wrap);
}
