#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The phase- and amplitude-modulation lanes of an oscillator core (wavetable,
// granular, sample, smart sub): per unison voice its latest output, which other
// oscillators read as their modulator, and the modulator the voice hands it
// before each sample. Audio thread only.
class QXVFMAMBase
{
public:
    static constexpr int numLanes = 16;

    virtual ~QXVFMAMBase() = default;

    // Sets all four lane arrays to 0.
    virtual void clearModulation() noexcept
    {
        voiceOutput.fill(0.0f);
        voiceOutputRight.fill(0.0f);
        modInputLeft.fill(0.0f);
        modInputRight.fill(0.0f);
    }

    // Takes the other core's flavour and its four lane arrays (a legato hand-over).
    void copyModulationFrom(const QXVFMAMBase& other) noexcept
    {
        modFlavour = other.modFlavour;
        voiceOutput = other.voiceOutput;
        voiceOutputRight = other.voiceOutputRight;
        modInputLeft = other.modInputLeft;
        modInputRight = other.modInputRight;
    }

    // Hands another source's lanes to the input for the next sample: lanes
    // 0..15 of both sides, those from sourceCount on set to 0. An odd source
    // count feeding an even target count is aligned: with more target voices
    // lane sourceCount repeats the last one, with fewer the lanes rotate left by
    // one. An inactive source gives zero lanes. Always the other flavour (0).
    void setModulationLanes(const float* sourceLeft, const float* sourceRight, int targetCount,
                            int sourceCount, bool sourceActive) noexcept;

    // The modulator of voice k: the mean of its two input lanes.
    float modulatorValue(int k) const noexcept
    {
        return (modInputLeft[static_cast<std::size_t>(k)] + modInputRight[static_cast<std::size_t>(k)]) *
               0.5f;
    }

    // 1: the input is the oscillator's own output (feedback); any other value the other flavour.
    std::uint8_t modFlavour = 0;
    std::array<float, numLanes> voiceOutput{};
    std::array<float, numLanes> voiceOutputRight{};
    std::array<float, numLanes> modInputLeft{};
    std::array<float, numLanes> modInputRight{};
};

// Amplitude modulation of `sample` in place by the modulator value m at amount
// a, the rule every oscillator core shares. Odd flavour: a gain of
// min(1, (1 - a) + a |S(2 pi m + pi / 2)|); even flavour: a gain of
// min(1, clamp(2a, 0, 1) |m| + (1 - a)), and above a = 0.5 a second stage of the
// same shape driven by the result, with h = (2 (a - 0.5))^3. S is the rational
// fast sine of JUCE's DSP module.
void applyAmplitudeModulation(int modFlavour, float& sample, float m, float a) noexcept;
