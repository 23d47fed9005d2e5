#pragma once

// Wavetables of exact single cycles that tests install in place of the
// product's built-in table (the default wavetable file's frames, which are not
// these exact shapes), so that what they measure does not hang on that file.

#include "dsp/wavetables/QXVRawWavetableFrames.h"

#include <cmath>
#include <memory>

namespace tessaly::test
{
enum class CycleShape
{
    ramp,   // 2x - 1
    square, // the sign of the sine, 0 where it crosses zero
    sine    // sin(2 pi x)
};

// One cycle of 2048 samples of `shape`, positive half first.
inline juce::AudioBuffer<float> exactCycle(CycleShape shape)
{
    constexpr int n = QXVRawWavetableFrames::frameSize;
    juce::AudioBuffer<float> frame(1, n);
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double>(i) / n;
        const double square = i == 0 || 2 * i == n ? 0.0 : (2 * i < n ? 1.0 : -1.0);
        const double value = shape == CycleShape::ramp     ? 2.0 * x - 1.0
                             : shape == CycleShape::square ? square
                                                           : std::sin(2.0 * 3.14159265358979323846 * x);
        frame.setSample(0, i, static_cast<float>(value));
    }
    return frame;
}

// Three frames: the ramp, the square and the sine.
inline std::shared_ptr<const QXVRawWavetableFrames> rampSquareSineFrames()
{
    auto table = std::make_shared<QXVRawWavetableFrames>();
    table->name = "Ramp Square Sine";
    for (const auto shape : {CycleShape::ramp, CycleShape::square, CycleShape::sine})
        table->frames.push_back(exactCycle(shape));
    return table;
}

// One frame: the sine, whose block peaks hold still at any pitch.
inline std::shared_ptr<const QXVRawWavetableFrames> sineFrames()
{
    auto table = std::make_shared<QXVRawWavetableFrames>();
    table->name = "Sine";
    table->frames.push_back(exactCycle(CycleShape::sine));
    return table;
}
} // namespace tessaly::test
