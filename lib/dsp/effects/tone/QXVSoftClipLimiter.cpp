/*
 * Runs a stereo block through an input trim, a compressor, a static clip and an output trim.
 * setMode loads the curve constants that compressSample reads through computeOutputLevel, and
 * derives the detector steps from the detectors' own sample rate, so it has to follow prepare.
 * applyLimiterModeTrim uses the same trim and clip helpers but touches no detector state.
 */
#include "QXVSoftClipLimiter.h"

#include "dsp/blocks/QXVShapingFunctions.h"

#include <algorithm>

namespace
{
constexpr float inputTrim = 1.0592537f;  // +0.5 dB
constexpr float outputTrim = 0.9440609f; // -0.5 dB
constexpr float floorDecibels = -100.0f;

bool isLimiterMode(int mode) noexcept
{
    return mode == 1 || mode == 2;
}

// The input trim, with a non-finite sample turned into silence.
void trimIn(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::isfinite(samples[i]) ? samples[i] * inputTrim : 0.0f;
}

// Mode 1: the clamped soft clip; mode 2: the same after a gentle cubic and quintic lift.
void clipAndTrimOut(float* samples, int numSamples, int mode) noexcept
{
    if (mode == 1)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = QXVShaping::clampedSoftClip(samples[i]) * outputTrim;
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float v = samples[i];
        const float v2 = v * v;
        // The lift grows with level: v = 0.1 enters the clip as about 0.1003, v = 1 as about
        // 1.521.
        samples[i] = QXVShaping::clampedSoftClip(v * (1.0f + v2 * (0.31755f + 0.2033f * v2))) * outputTrim;
    }
}

float levelOf(float envelope) noexcept
{
    // The floor keeps silence finite: log10(0) is minus infinity, and compressSample would then
    // subtract infinity from infinity and get a NaN gain.
    return envelope > 0.0f ? std::max(20.0f * std::log10(envelope), floorDecibels) : floorDecibels;
}
} // namespace

QXVSoftClipLimiter::QXVSoftClipLimiter() noexcept
{
    for (auto* detector : {&leftDetector, &rightDetector})
    {
        detector->coefficientNumerator = -2.0f;
        detector->mode = 3;
    }
}

void QXVSoftClipLimiter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    leftDetector.restart(newSampleRate);
    rightDetector.restart(newSampleRate);
}

void QXVSoftClipLimiter::setMode(int newMode) noexcept
{
    mode = newMode;
    if (!isLimiterMode(newMode))
        return;

    const bool limit = newMode == 1;
    const float attackSeconds = limit ? 0.1f : 0.2f;
    const float releaseSeconds = 0.025f;
    threshold = limit ? -0.0f : 12.0f;
    ratio = limit ? 10000000.0f : 4.0f;
    // Output change per dB of overshoot, less the dB itself: 1/4 - 1 = -0.75 in mode 2, almost -1
    // in mode 1.
    slope = 1.0f / ratio - 1.0f;
    halfKnee = limit ? 6.0f : 12.0f;
    kneeLower = limit ? -6.0f : 0.0f;
    kneeUpper = limit ? 6.0f : 24.0f;

    for (auto* detector : {&leftDetector, &rightDetector})
    {
        detector->mode = 0;
        detector->setSteps(attackSeconds * detector->sampleRate, releaseSeconds * detector->sampleRate);
    }
}

float QXVSoftClipLimiter::computeOutputLevel(float a) const noexcept
{
    if (halfKnee > 0.0f && kneeLower <= a && a <= kneeUpper)
    {
        // The quadratic joins both straight parts without a jump. In mode 2, 24 dB in gives 24 -
        // 0.75 * 576 / 48 = 15 dB, the same as 12 + 12 / 4 from the line above the knee, and 0 dB
        // stays 0.
        const float over = a - threshold + halfKnee;
        return a + slope * over * over / (4.0f * halfKnee);
    }
    if (a > kneeUpper)
        return threshold + (a - threshold) / ratio;
    return a;
}

void QXVSoftClipLimiter::compressSample(float& left, float& right) noexcept
{
    levelLeft = levelOf(leftDetector.processSample(left));
    levelRight = levelOf(rightDetector.processSample(right));
    // The difference in dB becomes a linear factor. Left and right are not linked, so a peak in
    // one channel leaves the other's gain alone.
    gainLeft = std::pow(10.0f, 0.05f * (computeOutputLevel(levelLeft) - levelLeft));
    gainRight = std::pow(10.0f, 0.05f * (computeOutputLevel(levelRight) - levelRight));
    left *= gainLeft;
    right *= gainRight;
}

void QXVSoftClipLimiter::process(float* left, float* right, int numSamples) noexcept
{
    if (!isLimiterMode(mode) || numSamples <= 0)
        return;
    trimIn(left, numSamples);
    trimIn(right, numSamples);
    for (int i = 0; i < numSamples; ++i)
        compressSample(left[i], right[i]);
    clipAndTrimOut(left, numSamples, mode);
    clipAndTrimOut(right, numSamples, mode);
}

void applyLimiterModeTrim(float* left, float* right, int numSamples, int mode) noexcept
{
    if (!isLimiterMode(mode) || numSamples <= 0)
        return;
    trimIn(left, numSamples);
    trimIn(right, numSamples);
    clipAndTrimOut(left, numSamples, mode);
    clipAndTrimOut(right, numSamples, mode);
}
