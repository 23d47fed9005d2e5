#pragma once

#include "dsp/base/QXVDSPBase.h"

#include <array>

// One period of sin(2 pi i / 2048) for i = 0..2048, the last entry exactly 0,
// built at load. The table oscillators read it with linear interpolation.
namespace QXVSineTable
{
inline constexpr int size = 2048;
extern const std::array<float, size + 1> table;

// The table at `cycles` (raised by whole cycles while negative): entries i and
// i + 1 (modulo 2048) interpolated linearly, i the integer part of 2048 x cycles.
float read(double cycles) noexcept;
// The same reading of another one-period table of the same size.
float read(const std::array<float, size + 1>& values, double cycles) noexcept;
} // namespace QXVSineTable

// A table-lookup sine oscillator: phase in cycles (kept in [0, 1)), a phase
// offset and a frequency in Hz. Audio thread; no library sine per sample.
class QXVOptimizedSineOsc : public QXVDSPBase<0>
{
public:
    static constexpr double maxPhase = 0.9999999999999998;

    // The bipolar value at the present phase plus offset, `extraCycles` further on.
    float valueAt(double extraCycles = 0.0) const noexcept
    {
        return QXVSineTable::read(*table, phase + static_cast<double>(phaseOffset) + extraCycles);
    }
    // 0.5 + 0.5 x the value: 0..1.
    float unipolarAt(double extraCycles = 0.0) const noexcept { return 0.5f + 0.5f * valueAt(extraCycles); }

    // Moves the phase on by numSamples at `frequency` and keeps its fractional part.
    void advance(double numSamples) noexcept;

    // The value at the present phase, then one sample on.
    float next() noexcept
    {
        const float v = valueAt();
        advance(1.0);
        return v;
    }

    // The fractional part of `cycles`, limited to [0, maxPhase]; 0 for a value that is not finite.
    static double wrapPhase(double cycles) noexcept;

    // The one-period table read (the sine unless an owner points it elsewhere).
    const std::array<float, QXVSineTable::size + 1>* table = &QXVSineTable::table;
    double phase = 0.0;
    float phaseOffset = 0.0f;
    float frequency = 440.0f;
};
