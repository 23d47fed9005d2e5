#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVLevelDetector.h"

// The output limiter of the effects and the synthesizer: a slow per-channel
// compressor, then a static soft clipper, between a +0.5 dB and a -0.5 dB trim.
// Mode 1 limits at 0 dB with a 6 dB knee, mode 2 compresses 4:1 above 12 dB
// with a 12 dB knee and clips more gently; any other mode passes the signal
// untouched. A non-finite sample leaves as 0: this is the last stage before the host.
// Audio thread only, inside the owner's lock.
class QXVSoftClipLimiter : public QXVDSPBase<0>
{
public:
    QXVSoftClipLimiter() noexcept;

    // Base steps; the detectors take the rate and restart from silence.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Once per block, before process: the mode's constants and, when their
    // step counts changed, the detectors' coefficients.
    void setMode(int newMode) noexcept;

    void process(float* left, float* right, int numSamples) noexcept;

    // The compressor step for one stereo pair.
    void compressSample(float& left, float& right) noexcept;

    // The static curve, dB in to dB out.
    float computeOutputLevel(float levelDecibels) const noexcept;

    int mode = 2;
    QXVLevelDetector leftDetector;
    QXVLevelDetector rightDetector;
    float threshold = 0.0f;
    float ratio = 1.0f;
    float halfKnee = 0.0f;
    float kneeLower = 0.0f;
    float kneeUpper = 0.0f;
    float slope = 0.0f;
    float levelLeft = 0.0f;
    float levelRight = 0.0f;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

// The limiter's trims and clipper without its compressor (stateless), for the
// compressor and distortion effects. Modes other than 1 and 2 do nothing.
void applyLimiterModeTrim(float* left, float* right, int numSamples, int mode) noexcept;
