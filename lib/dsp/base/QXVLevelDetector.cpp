/*
 * Follows the level of a signal with separate attack and release and maps it to a control value
 * from 0 to 1. The follower turns its times in seconds into detector steps, one step per block, so
 * times, sample rate and block length together fix the coefficients, and a change to one of them
 * has to reach updateCoefficients. The detector carries envelope and peak from call to call, and
 * shape lets them fall to exactly 0, the state stepSilence tests for.
 */
#include "QXVLevelDetector.h"

#include <algorithm>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr float shapingCeiling = 1.6e-5f;
} // namespace

float QXVLevelDetector::shape(float value) noexcept
{
    if (value < smallestNormal)
        return 0.0f;
    // 8e-6 is scaled by about 0.5 to 4e-6, while at the ceiling the factor is nearly 1, so the
    // curve joins the unchanged range without a jump.
    if (value <= shapingCeiling)
        return value * ((value - smallestNormal) * 0.9999999f / shapingCeiling);
    return value;
}

float QXVLevelDetector::coefficientFor(float steps) const noexcept
{
    // With a numerator of -1, 100 steps give exp(-0.01), about 0.99, and after those 100 steps
    // some 37 % of the distance is left. A coefficient of 0 makes the level jump straight to its
    // input.
    return steps > 0.0f ? std::exp(coefficientNumerator / steps) : 0.0f;
}

void QXVLevelDetector::setSteps(float attack, float release) noexcept
{
    if (!(attack == attackSteps))
    {
        attackSteps = attack;
        attackCoefficient = coefficientFor(attack);
    }
    if (!(release == releaseSteps))
    {
        releaseSteps = release;
        releaseCoefficient = coefficientFor(release);
    }
}

float QXVLevelDetector::processSample(float magnitude) noexcept
{
    const float x = std::isfinite(magnitude) ? std::abs(magnitude) : 0.0f;
    switch (mode)
    {
    case 0:
    case 1:
    {
        const float c = x > envelope ? attackCoefficient : releaseCoefficient;
        envelope = x + c * (envelope - x);
        break;
    }
    case 2:
        // The peak takes a louder input at once, so the attack acts in the envelope's smoothing
        // below.
        peak = shape(std::max(releaseCoefficient * peak, x));
        envelope = attackCoefficient * envelope + (1.0f - attackCoefficient) * peak;
        break;
    case 3:
        // Here the peak falls towards the input instead of towards 0: from 1 with input 0.5 and
        // coefficient 0.9 it goes to 0.95, where mode 2 gives 0.9.
        peak = shape(std::max(releaseCoefficient * peak + (1.0f - releaseCoefficient) * x, x));
        envelope = attackCoefficient * envelope + (1.0f - attackCoefficient) * peak;
        break;
    default:
        break;
    }
    envelope = shape(envelope);
    return envelope;
}

//==============================================================================
void QXVEnvelopeFollowerCore::prepare(float sampleRate) noexcept
{
    detector.sampleRate = sampleRate;
    updateCoefficients();
}

void QXVEnvelopeFollowerCore::updateCoefficients() noexcept
{
    const auto rate = detector.sampleRate;
    const auto divisor = static_cast<float>(rateDivisor);
    // 0.1 s at 48000 Hz in blocks of 480 samples is 10 steps.
    const float attack = attackSeconds / divisor * rate;
    const float releaseTime = detector.mode == 1 ? releaseSeconds + attackSeconds : releaseSeconds;
    const float release = releaseTime / divisor * rate;
    detector.setSteps(attack, release);
}

void QXVEnvelopeFollowerCore::setTimes(float attack, float release, float newLevel) noexcept
{
    attackSeconds = attack;
    releaseSeconds = release;
    level = newLevel;
    detector.mode = 2;
    updateCoefficients();
}

float QXVEnvelopeFollowerCore::setRateDivisor(float left, float right, int blockLength) noexcept
{
    // An empty block takes no step.
    if (blockLength > 0)
    {
        if (blockLength != rateDivisor)
        {
            rateDivisor = blockLength;
            detector.mode = 2;
            updateCoefficients();
        }
        inputLeft = left;
        inputRight = right;
        output = detector.processSample(std::abs(left) >= std::abs(right) ? left : right);
    }
    return controlValue();
}

float QXVEnvelopeFollowerCore::stepSilence(int blockLength) noexcept
{
    if (blockLength <= 0 || !(output == 0.0f && detector.peak == 0.0f && detector.envelope == 0.0f))
        return setRateDivisor(0.0f, 0.0f, blockLength);
    inputLeft = 0.0f;
    inputRight = 0.0f;
    return controlValue();
}

float QXVEnvelopeFollowerCore::controlValue() const noexcept
{
    // A negative level is lifted by its own size, at most 1: at -0.5 an output of 0 gives 0.5 and
    // an output of 1 gives 0.
    const float o = level >= 0.0f ? output * level : output * level - std::max(level, -1.0f);
    return std::clamp(o, 0.0f, 1.0f);
}
