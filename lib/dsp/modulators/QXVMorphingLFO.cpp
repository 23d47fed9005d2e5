/*
 * Turns a phase counted in cycles into an output of 0..1. advance moves the phase, picks which
 * cycle's random levels apply (segment), evaluates the single shape or the morph, then applies
 * level and fade. The shape functions are const and read the four level rings at that segment, so
 * the segment has to be set before them. The rings move on when a looping phase wraps, on a
 * retrigger or at an owner's request.
 */
#include "QXVMorphingLFO.h"

#include "constants/QXVDspUnitConstants.h"
#include "dsp/blocks/QXVShapingFunctions.h"

#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float oneThird = 0.33333334f;
constexpr float twoThirds = 0.6666667f;

float lerp(float from, float to, float weight) noexcept
{
    return from + (to - from) * weight;
}

// The parabolic sine mapped to 0..1 with its trough at x = -pi.
float raisedParabolicSine(float cycles) noexcept
{
    return 0.5f - 0.5f * QXVShaping::parabolicSine(twoPi * cycles - pi);
}
} // namespace

void QXVMorphingLFO::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    for (int position = 0; position < 3; ++position)
        for (auto* ring : {&nextLevelsA, &nextLevelsB, &previousLevelsA, &previousLevelsB})
            ring->set(position, nextRandomLevel());
}

float QXVMorphingLFO::nextRandomLevel() noexcept
{
    return std::min(random.nextFloat(), maxLevel);
}

void QXVMorphingLFO::_rotateRandomValues() noexcept
{
    // The next rings are read before they take new levels. Afterwards previous[2] equals next[1],
    // so once this has run twice each cycle starts at the level where the one before it ended.
    previousLevelsA.push(nextLevelsA[2]);
    previousLevelsB.push(nextLevelsB[2]);
    nextLevelsA.push(nextRandomLevel());
    nextLevelsB.push(nextRandomLevel());
    randomValuesChanged = 1;
}

void QXVMorphingLFO::retrigger() noexcept
{
    // The fade gain keeps its value here; the next advance with a positive fadeLength works it out
    // again.
    fadeActive = true;
    fadeCounter = 0;
    phase = 0.0;
    _rotateRandomValues();
}

void QXVMorphingLFO::copyStateFrom(const QXVMorphingLFO& other) noexcept
{
    segment = other.segment;
    previousLevelsA = other.previousLevelsA;
    previousLevelsB = other.previousLevelsB;
    nextLevelsA = other.nextLevelsA;
    nextLevelsB = other.nextLevelsB;
    randomValuesChanged = 0;
}

float QXVMorphingLFO::fractionalPart(float position) const noexcept
{
    // floor also wraps negative positions: -0.25 gives 0.75. A position of 2.0 gives 0 in a loop
    // but 1 in one-shot mode, where a whole cycle means the end. The limit below catches tiny
    // negative positions whose fraction rounds up to 1.
    const float fraction = position - std::floor(position);
    if (playbackMode == oneShot)
        return (fraction == 0.0f && position != 0.0f) ? 1.0f : fraction;
    return juce::jlimit(0.0f, 0.9999999f, fraction);
}

float QXVMorphingLFO::sineShape(float position, float randomAmount) const noexcept
{
    const float f = fractionalPart(position);
    const float s = QXVRaisedSine::lookup(f);
    if (randomAmount == 0.0f)
        return s;

    // A quarter cycle back, wrapped so that the angle stays within -pi..pi: f = 0.5 gives 0.25.
    float q = f + 0.75f;
    if (q > 1.0f)
        q -= 1.0f;
    const float c = raisedParabolicSine(q);
    const bool secondHalf = f > 0.5f;
    // f = 0.25 gives g = 0.75, a quarter of previous B plus three quarters of previous A; f = 0.75
    // gives g = 0.25, three quarters of next B plus a quarter of next A.
    const float g = secondHalf ? f - 0.5f : f + 0.5f;
    const float u = secondHalf ? nextLevelsB[segment] : previousLevelsB[segment];
    const float v = secondHalf ? nextLevelsA[segment] : previousLevelsA[segment];
    const float m = ((1.0f - s) * previousLevelsA[segment] + s * nextLevelsA[segment]) * c +
                    (1.0f - c) * ((1.0f - g) * u + g * v);
    return (1.0f - randomAmount) * s + randomAmount * raisedParabolicSine(m);
}

float QXVMorphingLFO::triangleShape(float position, float randomAmount) const noexcept
{
    // The plain triangle starts at 0.5, peaks at f = 0.25 and reaches 0 at f = 0.75. The random
    // line runs through previous A, previous B, next B and next A at the same corners.
    const float f = fractionalPart(position);
    float t = 0.0f;
    float line = 0.0f;
    if (f < 0.25f)
    {
        t = 2.0f * f + 0.5f;
        line = lerp(previousLevelsA[segment], previousLevelsB[segment], 4.0f * f);
    }
    else if (f < 0.75f)
    {
        t = 1.0f - 2.0f * (f - 0.25f);
        line = lerp(previousLevelsB[segment], nextLevelsB[segment], 2.0f * (f - 0.25f));
    }
    else
    {
        t = 2.0f * (f - 0.75f);
        line = lerp(nextLevelsB[segment], nextLevelsA[segment], 4.0f * (f - 0.75f));
    }
    return randomAmount * line + (1.0f - randomAmount) * t;
}

float QXVMorphingLFO::rampShape(float fraction, float randomAmount) const noexcept
{
    // Falls from 1 to 0. The random part scales the height by 1 - 0.875 A B: levels of 0.5 and 0.5
    // give 0.78125.
    const float t = 1.0f - fraction;
    if (randomAmount > 0.0f)
        return (1.0f - randomAmount) * t +
               (nextLevelsA[segment] * nextLevelsB[segment] * -0.875f + 1.0f) * t * randomAmount;
    return t;
}

float QXVMorphingLFO::squareShape(float fraction, float randomAmount) const noexcept
{
    const bool firstHalf = fraction <= 0.5f;
    if (randomAmount > 0.0f)
        return firstHalf ? randomAmount * nextLevelsA[segment] + (1.0f - randomAmount)
                         : randomAmount * nextLevelsB[segment];
    return firstHalf ? 1.0f : 0.0f;
}

float QXVMorphingLFO::evaluateSingleShape(float position, int shapeType, float randomAmount) const noexcept
{
    switch (shapeType)
    {
    case sine:
        return sineShape(position, randomAmount);
    case triangle:
        return triangleShape(position, randomAmount);
    case ramp:
        return rampShape(fractionalPart(position), randomAmount);
    case square:
        return squareShape(fractionalPart(position), randomAmount);
    default:
        return 0.0f;
    }
}

float QXVMorphingLFO::morph(float position) const noexcept
{
    const float s = shape;
    const float r = randomize;
    if (s < oneThird)
    {
        // A shape of 0.1 gives w = 0.3, so 0.7 sine plus 0.3 triangle. At the ends of a pair one
        // shape alone is evaluated.
        const float w = 3.0f * s;
        if (w <= 0.0f)
            return sineShape(position, r);
        if (w >= 1.0f)
            return triangleShape(position, r);
        return sineShape(position, r) * (1.0f - w) + triangleShape(position, r) * w;
    }
    const float f = fractionalPart(position);
    if (s < twoThirds)
    {
        const float w = (s - oneThird) * 3.0f;
        if (w <= 0.0f)
            return triangleShape(position, r);
        if (w >= 1.0f)
            return rampShape(f, r);
        return rampShape(f, r) * w + triangleShape(position, r) * (1.0f - w);
    }
    const float w = (s - twoThirds) * 3.0f;
    if (w <= 0.0f)
        return rampShape(f, r);
    if (w >= 1.0f)
        return squareShape(f, r);
    return rampShape(f, r) * (1.0f - w) + squareShape(f, r) * w;
}

float QXVMorphingLFO::advance(double numSamples) noexcept
{
    // 2 Hz at 48000 Hz over 240 samples adds 0.01 cycle.
    phase += frequency / static_cast<double>(sampleRate) * numSamples;
    if (playbackMode == oneShot)
    {
        if (phase > 1.0)
            phase = 1.0;
    }
    else if (phase > 1.0)
    {
        // However many cycles the step covered, the levels move on once.
        phase = juce::jlimit(0.0, 0.9999999999999998, phase - std::floor(phase));
        _rotateRandomValues();
    }

    const auto position = static_cast<float>(phase + phaseOffset);
    // The offset can push the position out of the present cycle: phase 0.9 plus 0.25 is 1.15, so
    // the next cycle's levels apply at fraction 0.15. Exactly 1 still belongs to the present
    // cycle, where a one-shot ends.
    segment = position < 0.0f ? 0 : (position <= 1.0f ? 1 : 2);
    const float v =
        singleShapeMode ? evaluateSingleShape(position, singleShapeType, randomize) : morph(position);
    lastShapeValue = v;

    if (fadeActive && fadeLength > 0)
    {
        fadeCounter += static_cast<int>(std::lround(numSamples));
        float g = static_cast<float>(fadeCounter) / static_cast<float>(fadeLength);
        if (fadeOut)
            g = 1.0f - g;
        fadeGain = g < 0.0f ? 0.0f : std::min(g, 1.0f);
    }
    // Ends a finished fade, and at once one of length 0. fadeGain keeps its last value, so a
    // completed fade-out holds the output at 0.
    if (fadeCounter >= fadeLength)
    {
        fadeCounter = 0;
        fadeActive = false;
    }

    // A negative level flips the shape and lifts it back above 0: v = 0.25 at level -0.5 gives
    // -0.125 + 0.5 = 0.375.
    const float o = level >= 0.0f ? v * level : v * level - std::max(level, -1.0f);
    return juce::jlimit(0.0f, 1.0f, o) * fadeGain;
}
