/*
 * Sets up and resets the state of a time stretcher around its phase vocoder. The constructor fixes
 * the largest time ratio and the window of the first stretch type, prepare sizes the buffers for a
 * rate and channel count, and reset returns speed and pitch to 1 while leaving the channel layout
 * alone.
 */
#include "QXVTimeStretcher.h"

#include <cmath>

QXVTimeStretcher::QXVTimeStretcher()
{
    vocoder.setMaxTimeRatio(64.001 * 8.001);
    const auto& initial = QXVPhaseVocoderDoneRight::stretchTypes[0];
    vocoder.setWindowParameters(initial.windowSeconds, initial.overlap, initial.zeroPadShift);
}

bool QXVTimeStretcher::prepare(double sampleRate, int channels)
{
    channelMode = channels > 1 ? 2 : 1;
    channelSteps = {1, 1};
    channelCount = channels;
    resamplerSteps = {1, 1};
    readPositions = {};
    interpolationPairs = {};
    pitchRatio = 1.0;
    resamplerReady = true;
    const int span = static_cast<int>(std::floor(1.0 * maxPitchRatio + 1.0)) + 3;
    vocoder.resamplingSpan = span;
    vocoder.resamplingSpanCopy = span;
    // When the vocoder cannot be prepared, the input buffer is not sized and reset does not run.
    if (!vocoder.prepareFor(sampleRate, channels))
        return false;
    resamplerInput.setSize(channels, span);
    resamplerInput.isClear = false;
    resamplerInput.clear();
    reset();
    return true;
}

void QXVTimeStretcher::reset() noexcept
{
    vocoder.reset();
    readPositions = {};
    interpolationPairs = {};
    pitchRatio = 1.0;
    appliedSpeed = 1.0;
    appliedPitch = 1.0;
    rampValues[0] = rampValues[1] = rampValues[2] = 1.0;
    rampActive = false;
    position = 0;
    speedChanged = false;
    pitchChanged = false;
    fresh = true;
    positionError = 0.0;
    speedHistory.fill(1.0);
    frameTimeRatio = 1.0;
    blendedRatio = 1.0;
    blendActive = false;
}

void QXVTimeStretcher::setStretchType(int type) noexcept
{
    if (type < 0 || type >= QXVPhaseVocoderDoneRight::numStretchTypes)
        return;
    const auto& t = QXVPhaseVocoderDoneRight::stretchTypes[type];
    vocoder.setWindowParameters(t.windowSeconds, t.overlap, t.zeroPadShift);
    // The running state is cleared only if the vocoder reports a selected configuration; otherwise
    // playback state stays as it was.
    if (vocoder.selectPreparedConfiguration())
        reset();
}
