#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Three random levels, one per cycle (previous, present, next), in a fixed
// ring: moving on drops the first and appends a new one without allocating.
class QXVLevelRing
{
public:
    float operator[](std::int64_t index) const noexcept
    {
        return values[static_cast<size_t>((start + static_cast<int>(index)) % size)];
    }
    // Drops the first level and appends `level` at the end.
    void push(float level) noexcept
    {
        values[static_cast<size_t>(start)] = level;
        start = (start + 1) % size;
    }
    void set(int index, float level) noexcept { values[static_cast<size_t>((start + index) % size)] = level; }

private:
    static constexpr int size = 3;
    std::array<float, size> values{};
    int start = 0;
};

// The synthesizer's low-frequency oscillator, unipolar (0..1). One shape
// control morphs sine -> triangle -> ramp -> square in three crossfaded pairs;
// randomize replaces each cycle's fixed levels by random ones that join up from
// cycle to cycle. Loop or one-shot, with a fade after a retrigger and a level
// that scales or (negative) inverts. Owners set the members directly.
// Audio thread only, inside the owner's lock; displays evaluate shapes on their own copies.
class QXVMorphingLFO : public QXVDSPBase<0>
{
public:
    enum ShapeType
    {
        sine = 0,
        triangle = 1,
        ramp = 2,
        square = 3
    };

    enum PlaybackMode
    {
        loop = 0,
        oneShot = 1
    };

    QXVMorphingLFO() = default;

    // Base steps; the four level rings get three new random levels each.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Moves the phase on by `numSamples` and returns the output (0..1).
    float advance(double numSamples) noexcept;

    // Phase 0, a fade from its start, and the random levels move on.
    void retrigger() noexcept;

    // Takes over another LFO's random levels and segment (not its phase or settings).
    void copyStateFrom(const QXVMorphingLFO& other) noexcept;

    // The shape functions, also used by the displays. Positions are in cycles.
    float evaluateSingleShape(float position, int shapeType, float randomAmount) const noexcept;
    float sineShape(float position, float randomAmount) const noexcept;
    float triangleShape(float position, float randomAmount) const noexcept;
    // The shape at a position as advance evaluates it (the picked shape or
    // the morph), without moving anything.
    float evaluateShape(float position) const noexcept
    {
        return singleShapeMode ? evaluateSingleShape(position, singleShapeType, randomize) : morph(position);
    }

    // Drops the oldest random levels and draws new ones (an owner that lets two LFOs part ways).
    void rotateRandomValues() noexcept { _rotateRandomValues(); }

    // For tests: a reproducible random source.
    void setRandomSeed(juce::int64 seed) noexcept { random.setSeed(seed); }

    int randomValuesChanged = 0;
    double phase = 0.0;
    float lastShapeValue = 0.5f;
    double frequency = 1.0;
    double phaseOffset = 0.0;
    float shape = 0.0f;
    float randomize = 0.0f;
    float level = 1.0f;
    int fadeLength = 0;
    bool fadeActive = false;
    bool fadeOut = false;
    int fadeCounter = 0;
    float fadeGain = 1.0f;
    bool singleShapeMode = false;
    int singleShapeType = sine;
    juce::Random random;
    std::int64_t segment = 0;
    QXVLevelRing nextLevelsA, nextLevelsB, previousLevelsA, previousLevelsB;
    int playbackMode = loop;

    // The largest random level.
    static constexpr float maxLevel = 0.9999999f;

private:
    void _rotateRandomValues() noexcept;
    float nextRandomLevel() noexcept;
    float fractionalPart(float position) const noexcept;
    float rampShape(float fraction, float randomAmount) const noexcept;
    float squareShape(float fraction, float randomAmount) const noexcept;
    float morph(float position) const noexcept;
};
