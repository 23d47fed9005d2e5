#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The arpeggiator's rhythm: a cyclic list of step lengths and a list of gate
// lengths beside it, in samples, built from a base step time and one of 29
// rhythm patterns (0 "Classic" with swing, 1..24 fixed factor lists, 25..28
// exponential curves). Fixed storage; build allocates nothing and is safe on
// the audio thread. Every step lasts 1 to 2^30 samples, whatever the inputs.
class QXVArpRhythm
{
public:
    static constexpr int maxSteps = 16;
    static constexpr int lastPattern = 28;
    static constexpr std::int32_t longestStep = 1 << 30;

    // Rebuilds both lists. patternMode is limited to 0..28; swing (pattern 0,
    // the panel's 0..2) is used as it is and curve (25..28) limited to
    // -10..10, non-finite values read as 0 and 1; start rotates the factor
    // list of patterns 1..28.
    void build(float stepSeconds, double sampleRate, float noteLength, int patternMode, float swing,
               float curve, int start) noexcept;

    int size() const noexcept { return count; }
    std::int32_t stepLength(int i) const noexcept { return stepLengths[static_cast<std::size_t>(i)]; }
    std::int32_t gateLength(int i) const noexcept { return gateLengths[static_cast<std::size_t>(i)]; }
    // The factors of the last exponential pattern built.
    const std::array<double, maxSteps>& exponentialFactors() const noexcept { return expFactors; }
    // How often the exponential factors were computed (the cache missed).
    int exponentialBuilds() const noexcept { return expBuilds; }

private:
    void buildExponential(int pattern, float curve) noexcept;

    std::array<std::int32_t, maxSteps> stepLengths{};
    std::array<std::int32_t, maxSteps> gateLengths{};
    int count = 0;

    std::array<double, maxSteps> expFactors{};
    int expPattern = 29;
    int expCount = maxSteps;
    float expCurve = -1000.0f;
    int expBuilt = 0;
    int expBuilds = 0;
};
