/*
 * Consumes its arguments through ignoreUnused, so neither frame nor fadeWindow changes.
 */
#include "QXVTimeWarp.h"

void applyTimeWarp(QXVFrameFadeWindow& fadeWindow, juce::AudioBuffer<float>& frame, int mode, float amount,
                   float fade) noexcept
{
    juce::ignoreUnused(fadeWindow, frame, mode, amount, fade);
}
