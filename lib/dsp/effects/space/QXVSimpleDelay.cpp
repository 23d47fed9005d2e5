/*
 * Delays a stereo signal by a separate time per side, reading back from a circular line. The
 * setters limit the times and hand them to the base class's ramps; process then steps both time
 * ramps, writes a frame, reads each side behind the write index and moves the index on. Parameter
 * 2 is only stored and reset here, so its owner has to step it. prepare must run before process,
 * because it gives the line its length.
 */
#include "QXVSimpleDelay.h"

#include <algorithm>
#include <cmath>

void QXVSimpleDelay::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<3>::prepare(newSampleRate, newBlockSize);
    applyTimeSmoothing();
    // Counted in double and capped at 2.0e9, so the cast and the added frame stay inside an int.
    // At 48000 Hz this gives 1152000 + 1 frames; the extra one lets a full 24 s delay reach back
    // without landing on the frame just written.
    const double frames =
        std::isfinite(newSampleRate) ? std::max(0.0, static_cast<double>(newSampleRate) * 24.0) : 0.0;
    bufferLength = static_cast<int>(std::min(frames, 2.0e9)) + 1;
    line.allocate(bufferLength);
    bufferLength = line.getLength();
    parameters[0].setValueAndTarget(0.01f);
    parameters[1].setValueAndTarget(0.01f);
    parameters[2].setValueAndTarget(0.0f);
    lastLeft = 0.0f;
    lastRight = 0.0f;
}

void QXVSimpleDelay::applyTimeSmoothing() noexcept
{
    // Written as a negated test so that a NaN put straight into the public field also keeps the
    // base ramp length.
    if (!(timeSmoothingSeconds > 0.0f))
        return;
    // For example, 0.05 s at 48000 Hz gives ramps of 2400 samples. The clamp comes before the
    // cast, since casting a double beyond int range is undefined.
    const double samples = std::floor(static_cast<double>(sampleRate) * timeSmoothingSeconds);
    const int length = std::isfinite(samples) ? static_cast<int>(std::clamp(samples, 0.0, 1.0e9)) : 0;
    for (auto& parameter : parameters)
    {
        parameter.linearRamp.length = length;
        parameter.multiplicativeRamp.length = length;
    }
}

void QXVSimpleDelay::setTimeSmoothingSeconds(float seconds) noexcept
{
    timeSmoothingSeconds = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    applyTimeSmoothing();
}

float QXVSimpleDelay::limitTime(float seconds) const noexcept
{
    const float shortest = sampleRate > 0.0f ? 1.0f / sampleRate : 0.0f;
    if (!(seconds >= shortest)) // NaN included
        return shortest;
    return std::min(seconds, maxSeconds);
}

void QXVSimpleDelay::setParameters(float leftSeconds, float rightSeconds, float third,
                                   bool immediate) noexcept
{
    const float values[3] = {limitTime(leftSeconds), limitTime(rightSeconds), third};
    for (size_t i = 0; i < 3; ++i)
    {
        if (immediate || !smoothingEnabled)
            parameters[i].setValueAndTarget(values[i]);
        else
            parameters[i].setTargetValue(values[i]);
    }
}

float QXVSimpleDelay::readSide(int channel, float seconds) const noexcept
{
    const int length = bufferLength;
    const int w = line.getWriteIndex();
    if (interpolate)
    {
        // At least one frame back, so the frame just written gets no weight. With a length of 100,
        // w = 2 and a delay of 3.25 frames, the position is -1.25, wraps to 98.75, and the result
        // is frame 98 plus 0.75 of the step to frame 99.
        double position = w - std::max(1.0, static_cast<double>(seconds) * sampleRate);
        while (position < 0.0)
            position += length;
        const int i = static_cast<int>(position);
        const auto t = static_cast<float>(position - i);
        const int next = i + 1 < length ? i + 1 : 0;
        // Adding the length to a tiny negative position can round to exactly the length; the
        // modulo then turns that index into 0.
        const float a = line.sample(channel, i % length);
        const float b = line.sample(channel, next);
        return a + (b - a) * t;
    }
    // nearbyint rounds halves to even by default; the small offset tips them upwards, so 2.5
    // frames become 3 and not 2.
    const double rounded = std::nearbyint(static_cast<double>(seconds) * sampleRate + 1.5e-8);
    // The inner test keeps the upper bound at 1 or more even for a line of one frame, as
    // std::clamp needs ordered bounds.
    const int d =
        static_cast<int>(std::clamp(rounded, 1.0, static_cast<double>(length - 1 > 0 ? length - 1 : 1)));
    int index = w - d;
    while (index < 0)
        index += length;
    return line.sample(channel, index);
}

void QXVSimpleDelay::process(float left, float right) noexcept
{
    const float tL = parameters[0].getNextValue();
    const float tR = parameters[1].getNextValue();
    // Both reads count back from the write index, so advance has to come last. The ramps move one
    // step per call, which ties process to exactly one call per sample.
    line.writeFrame(left, right);
    lastLeft = readSide(0, tL);
    lastRight = readSide(1, tR);
    line.advance();
}

void QXVSimpleDelay::reset() noexcept
{
    line.clear();
    lastLeft = 0.0f;
    lastRight = 0.0f;
    for (auto& parameter : parameters)
        parameter.setValueAndTarget(parameter.getTargetValue());
}
