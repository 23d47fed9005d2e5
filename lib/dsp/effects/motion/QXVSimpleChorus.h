#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/effects/common/QXVStereoDelayLine.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"

#include <array>
#include <cstdint>

// A four-voice stereo chorus: each voice a stereo line of 75 ms read at a
// delay of 5 to 70 ms that two table sine oscillators (a quarter cycle apart
// within each, left and right offset) sweep once per block; the delay times
// glide over 10 ms ramps of their own. Parameter 0: the feedback (linear).
// Audio thread, but prepare.
class QXVSimpleChorus : public QXVDSPBase<1>
{
public:
    static constexpr int numVoices = 4;
    static constexpr float shortestDelay = 0.005f;
    static constexpr float depthRange = 0.065f;

    struct Voice
    {
        QXVStereoDelayLine line;
        QXVSmoothedParameter leftTime;
        QXVSmoothedParameter rightTime;
        float modulationLeft = 0.0f;
        float modulationRight = 0.0f;
        float lastLeft = 0.0f;
        float lastRight = 0.0f;
    };

    QXVSimpleChorus();

    // Base steps, feedback 0, lines of (int)(0.075 x rate) + 1 frames, delay
    // times 5 ms at once (ramps of floor(rate x 0.01)), oscillators prepared, reset.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Once per block before its samples: depth 0..1, rate in Hz, spread 0..1,
    // feedback, the rotated sum and the block's length (the oscillators move on by it).
    void setParameters(float depth, float rateHz, float newSpread, float feedback, bool rotated,
                       int blockLength) noexcept;

    void processSample(float& left, float& right) noexcept;

    // Empties the lines (O(1)), zeroes the voices' last outputs and the write position.
    void reset() noexcept;

    std::int64_t voiceCount = 0;
    float spread = 0.0f;
    float rate = 0.0f;
    std::array<Voice, numVoices> voices;
    int bufferLength = 1;
    std::array<QXVOptimizedSineOsc, 2> oscillators;
    bool rotatedSum = false;
    float outputGain = 1.0f;
    bool quietSum = false;

private:
    float readVoice(const Voice& voice, int channel, float seconds) const noexcept;
};
