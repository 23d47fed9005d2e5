#pragma once

#include "dsp/QXVWavetableOscillator.h"

// The wavetable source of a voice around its oscillator.
struct QXVWavetableVoiceModule
{
    explicit QXVWavetableVoiceModule(bool isDisplayVoice) noexcept : oscillator(isDisplayVoice) {}

    QXVWavetableOscillator oscillator;
};
