#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <limits>

// One linear ramp per voice (the pool voices and the display voice), each
// behaving like juce::SmoothedValue<float> in linear mode, with a counter of
// the samples each voice was advanced by. Fixed storage: nothing allocates.
class QXVPerVoiceSmoother
{
public:
    static constexpr int maxVoices = 41;

    struct Ramp
    {
        float value = 0.0f;
        float target = 0.0f;
        int stepsLeft = 0;
        float step = 0.0f;
        int length = 0;
    };

    double sampleRate = 44100.0;

    // The voices in use; the ones beyond n, and the ones that come back, start from zero.
    void setNumVoices(int n) noexcept
    {
        n = juce::jlimit(0, maxVoices, n);
        for (int v = n; v < maxVoices; ++v)
        {
            ramps[static_cast<size_t>(v)] = Ramp{};
            elapsed[static_cast<size_t>(v)] = 0;
        }
        numVoices = n;
    }
    int getNumVoices() const noexcept { return numVoices; }

    // Ramp length in samples for the voice's later targets (0 or less: jumps).
    void setRampLength(int voice, int samples) noexcept
    {
        if (isVoice(voice))
            ramps[static_cast<size_t>(voice)].length = samples;
    }

    // Value and target of the voice's ramp set to `value`, no steps left.
    void jumpTo(int voice, float value) noexcept
    {
        if (!isVoice(voice))
            return;
        auto& ramp = ramps[static_cast<size_t>(voice)];
        ramp.value = ramp.target = value;
        ramp.stepsLeft = 0;
    }

    // Counts numSamples, starts a new ramp when the target moved, advances it
    // by numSamples and returns the value held to 0..1. 0 for a voice outside.
    float setTargetAndAdvance(int voice, float target, int numSamples) noexcept
    {
        if (!isVoice(voice))
            return 0.0f;
        auto& ramp = ramps[static_cast<size_t>(voice)];
        elapsed[static_cast<size_t>(voice)] += numSamples;
        if (!approximatelyEqual(target, ramp.target))
        {
            if (ramp.length <= 0)
            {
                ramp.value = ramp.target = target;
                ramp.stepsLeft = 0;
            }
            else
            {
                ramp.target = target;
                ramp.stepsLeft = ramp.length;
                ramp.step = (target - ramp.value) / static_cast<float>(ramp.length);
            }
        }
        if (numSamples < ramp.stepsLeft)
        {
            ramp.value += static_cast<float>(numSamples) * ramp.step;
            ramp.stepsLeft -= numSamples;
        }
        else
        {
            ramp.value = ramp.target;
            ramp.stepsLeft = 0;
        }
        return juce::jlimit(0.0f, 1.0f, ramp.value);
    }

    const Ramp& rampOf(int voice) const noexcept
    {
        return ramps[static_cast<size_t>(juce::jlimit(0, maxVoices - 1, voice))];
    }
    int elapsedSamples(int voice) const noexcept
    {
        return isVoice(voice) ? elapsed[static_cast<size_t>(voice)] : 0;
    }
    void resetElapsed(int voice) noexcept
    {
        if (isVoice(voice))
            elapsed[static_cast<size_t>(voice)] = 0;
    }

private:
    bool isVoice(int voice) const noexcept { return voice >= 0 && voice < numVoices; }

    static bool approximatelyEqual(float a, float b) noexcept
    {
        const float difference = std::abs(a - b);
        if (difference < std::numeric_limits<float>::min())
            return true;
        return difference <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
    }

    std::array<Ramp, maxVoices> ramps{};
    std::array<int, maxVoices> elapsed{};
    int numVoices = 0;
};
