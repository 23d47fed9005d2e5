#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVStereoDelayLine.h"

#include <functional>

// A stereo delay of up to 24 s with smoothed times. Parameters: 0 left and
// 1 right delay time in seconds, 2 a value its owner reads itself (the
// feedback amount). The line keeps 24 s at the running rate, allocated by
// prepare as zero pages; clearing it costs O(1) (written-since-clear rule).
// Audio thread, but prepare.
class QXVSimpleDelay : public QXVDSPBase<3>
{
public:
    static constexpr float maxSeconds = 24.0f;

    // Base steps (ramps of timeSmoothingSeconds when that is set); the line
    // sized to (int)(rate x 24) + 1 frames and emptied; times 0.01 s and
    // parameter 2 at 0, at once; last outputs 0.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Times limited to [1 / rate, 24] s (NaN gives one sample); each parameter
    // set at once when `immediate` or with smoothing off, else ramped.
    void setParameters(float leftSeconds, float rightSeconds, float third, bool immediate) noexcept;

    // Writes the pair and produces the delayed pair in lastLeft and lastRight.
    void process(float left, float right) noexcept;

    // Empties the line in O(1), zeroes the last outputs and lets the ramps land on their targets.
    void reset() noexcept;

    // Ramp length of all three parameters in seconds; 0 keeps the base length.
    // Takes effect now (values kept) and at every prepare.
    void setTimeSmoothingSeconds(float seconds) noexcept;

    bool interpolate = false;
    int bufferLength = 1;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    float timeSmoothingSeconds = 0.0f;
    QXVStereoDelayLine line;
    // The owner's processing of the returning signal (left, right in place).
    std::function<void(float&, float&)> feedback;

private:
    float limitTime(float seconds) const noexcept;
    float readSide(int channel, float seconds) const noexcept;
    void applyTimeSmoothing() noexcept;
};
