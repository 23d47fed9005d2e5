/*
 * Steps a play head through its sample region and supplies the gains that hide the loop seam and
 * the region's ends. advance moves the position and updates the pass, loop and direction flags;
 * the two gain methods read that state without changing it, so they describe the place where the
 * last advance or reset left the head. setMode changes the rule but not the position, and the next
 * advance applies it.
 */
#include "QXVSamplePlayhead.h"

#include <algorithm>
#include <cmath>

bool QXVSamplePlayhead::advance(double increment) noexcept
{
    const auto end = static_cast<double>(endSample);
    const auto loopStart = static_cast<double>(loopStartSample);
    const auto length = static_cast<double>(loopLength);

    double x = position;
    if (isReversed != 0)
    {
        if (position > end)
            x = end - 1.0;
    }
    else
    {
        // Before the first wrap the head may still be in the lead-in ahead of the loop, so the
        // lower bound is startSample; afterwards it is the loop start.
        const auto lowerBound = hasLooped != 0 ? loopStart : static_cast<double>(startSample);
        if (position < lowerBound)
            x = lowerBound;
    }

    if (mode == oneShot)
    {
        position = x + increment;
        if (position >= end - 1.0)
        {
            // With end 100, position 98.5 and increment 1, the sum 99.5 is held at 99; later calls
            // end here too.
            position = end - 1.0;
            return false;
        }
        return true;
    }

    if (mode == loop)
    {
        const double y = x + increment;
        if (y < end)
        {
            position = y;
            return true;
        }
        isFirstPass = 0;
        hasLooped = 1;
        // fmod keeps the overshoot, even one of several loop lengths: loop 10 to 20, x 19.5 and
        // increment 1 give 10.5.
        position = loopStart + std::fmod(x - loopStart + increment, length);
        return true;
    }

    // Ping-pong on the unfolded cycle of 2L: u in [0, L) is the forward position
    // S + u, u in [L, 2L) the backward position S + 2L - 1 - u.
    const double cycle = 2.0 * length;
    double u = 0.0;
    if (isReversed == 0)
    {
        const double y = x + increment;
        if (y < end)
        {
            position = y;
            return true;
        }
        hasBouncedAtEnd = 1;
        isFirstPass = 0;
        hasLooped = 1;
        // Loop 10 to 20, x 19.5, increment 1: u is 10.5, past L, so the head turns back at 10 +
        // (19 - 10.5) = 18.5.
        u = std::fmod(x - loopStart + increment, cycle);
    }
    else
    {
        const double y = x - increment;
        if (y >= loopStart)
        {
            position = y;
            return true;
        }
        // The backward formula solved for u, plus the increment: x 10.2 and increment 2 give 20.8,
        // wrapped to 0.8, so the head turns forward at 10.8.
        u = std::fmod(loopStart - x + (cycle - 1.0) + increment, cycle);
    }
    if (u < length)
    {
        isReversed = 0;
        position = loopStart + u;
    }
    else
    {
        isReversed = 1;
        position = loopStart + (cycle - 1.0 - u);
    }
    return true;
}

void QXVSamplePlayhead::getFadeGains(QXVLoopFadeGains& gains, double readPosition) const noexcept
{
    gains = QXVLoopFadeGains{};
    if (mode == oneShot || crossfadeLength == 0)
        return;

    if (mode == loop)
    {
        if (isReversed != 0)
            return;
        const auto seamStart = static_cast<double>(endSample - crossfadeLength);
        if (position < seamStart)
            return;
        gains.active = 1;
        // One loop length earlier, the partner reaches the loop start just as the main read
        // reaches the end, so the wrap continues what the partner was playing.
        gains.partnerPosition = readPosition - static_cast<double>(loopLength);
        const float t = std::clamp(
            static_cast<float>(position - seamStart) / static_cast<float>(crossfadeLength), 0.0f, 1.0f);
        // Halfway through the seam both gains are 0.75; at its end the partner has 1 and the main
        // read 0.
        gains.partnerGain = (2.0f - t) * t;
        gains.mainGain = 1.0f - t * t;
        return;
    }

    if (mode != pingPong)
        return;
    // Half the loop at most, so the ramps at the two turns cannot overlap.
    const std::int32_t dip = std::min(loopLength / 2, crossfadeLength);
    if (dip <= 0)
        return;
    double turn = 0.0;
    double fadeBegin = 0.0;
    if (position >= static_cast<double>(endSample - dip))
    {
        turn = endSample;
        fadeBegin = endSample - dip;
    }
    else if (position <= static_cast<double>(loopStartSample + dip) && hasBouncedAtEnd != 0)
    {
        // The first pass crosses the loop start without turning, so this dip waits for a bounce at
        // the end.
        turn = loopStartSample;
        fadeBegin = loopStartSample + dip;
    }
    else
    {
        return;
    }
    gains.active = 1;
    gains.fadeOnly = 1;
    gains.partnerPosition = readPosition;
    gains.partnerGain = 1.0f;
    // At the loop start both differences are negative and the quotient positive: start 400, dip
    // 100, position 425 gives 1 - 0.75 = 0.25.
    gains.mainGain = std::clamp(
        1.0f - static_cast<float>(position - fadeBegin) / static_cast<float>(turn - fadeBegin), 0.0f, 1.0f);
}

float QXVSamplePlayhead::getFadeInOutGain() const noexcept
{
    float fadeOut = 1.0f;
    if (fadeOutLength != 0 && mode != loop && mode != pingPong)
    {
        const auto length = static_cast<float>(fadeOutLength);
        if (isReversed == 0 && position > static_cast<double>(endSample - fadeOutLength))
            fadeOut = std::clamp(static_cast<float>(endSample - position) / length, 0.0f, 1.0f);
        else if (isReversed != 0 && position < static_cast<double>(startSample + fadeOutLength))
            fadeOut = std::clamp(static_cast<float>(position - startSample) / length, 0.0f, 1.0f);
    }
    float fadeIn = 1.0f;
    if (fadeInLength != 0 && isFirstPass != 0)
    {
        const auto length = static_cast<float>(fadeInLength);
        if (isReversed == 0 && position < static_cast<double>(startSample + fadeInLength))
            fadeIn = std::clamp(static_cast<float>(position - startSample) / length, 0.0f, 1.0f);
        else if (isReversed != 0 && position > static_cast<double>(endSample - fadeInLength))
            fadeIn = std::clamp(static_cast<float>(endSample - position) / length, 0.0f, 1.0f);
    }
    return fadeOut * fadeIn;
}

void QXVSamplePlayhead::reset() noexcept
{
    position = startSample;
    isFirstPass = 1;
    hasLooped = 0;
    hasBouncedAtEnd = 0;
    isReversed = 0;
}

void QXVSamplePlayhead::setMode(std::int32_t newMode) noexcept
{
    mode = newMode;
    if (newMode == pingPong)
        return;
    isReversed = 0;
    if (newMode == loop)
    {
        // The partner read begins crossfadeLength frames before the loop start, so a longer seam
        // would read ahead of frame 0.
        crossfadeLength = std::min(loopStartSample, crossfadeLength);
        return;
    }
    hasBouncedAtEnd = 0;
    crossfadeLength = 0;
    isFirstPass = 1;
    hasLooped = 0;
}
